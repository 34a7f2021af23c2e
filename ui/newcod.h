// The New dialog: picks plug-in files and says for each how many robots of
// that kind to create, in which colour, with how much energy, and whether
// they are energy sources. The roster logic lives in TRoster; this window
// supplies its controls and passes the events on.
#pragma once

#include <QDialog>

#include "plugin/mind_host.h"
#include "runner/scenario.h"
#include "setup/roster.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFileListBox;

class TNewDialog : public QDialog, public quarvex::TRosterDialog {
    Q_OBJECT
public:
    // The placement grid follows the arena's width in the world; `folder` is
    // where the plug-in files are listed from.
    TNewDialog(quarvex::TWorld& world, quarvex::TMindHost& minds, quarvex::TMessages& messages, const QString& folder,
               QWidget* parent);

    const quarvex::TRoster& roster() const { return roster_; }

    // Fills the roster with the scenario's entries, each as if picked and
    // typed in, showing what the dialog would refuse, and places the
    // battle with the scenario's seed (the time when it has none). Returns
    // whether a battle was placed.
    bool placeScenario(const quarvex::TScenario& scenario);
    // Ctrl+S: asks where, and saves the roster as a scenario file.
    void saveScenario();
    // Saves without asking; returns an error message, empty on success.
    std::string saveScenarioTo(const std::string& path) const;

    // TRosterDialog
    std::string currentFileName() const override;
    std::string selectedItemText() const override;
    std::string numText() const override;
    std::string nrgText() const override;
    std::string colourText() const override;
    bool sourceChecked() const override;
    void setNumText(const std::string& text) override;
    void setNrgText(const std::string& text) override;
    void setColourText(const std::string& text) override;
    void setSourceChecked(bool checked) override;
    void enableEditing(bool enabled) override;

    void DllListClick();
    void numeditChange();
    void nrgeditChange();
    void ComboColorChange();
    void srccheckboxClick();
    void OKButtonClick();

    // The last population's host could not run one of its libraries (the
    // message box has said why): that battle must not start.
    bool battleRefused() const { return battleRefused_; }

signals:
    // OK placed a new battle in the world.
    void placed();

protected:
    // Each opening lists the folder afresh.
    void showEvent(QShowEvent* event) override;

private:
    bool battleRefused_ = false;
    quarvex::TWorld& world_;
    quarvex::TMindHost& minds_;
    quarvex::TMessages& messages_;
    // The roster's messages, counted on their way to the user.
    struct TCountedMessages : quarvex::TMessages {
        explicit TCountedMessages(quarvex::TMessages& to) : to(to) {}
        void showMessage(const std::string& text, const std::string& caption) override {
            ++count;
            to.showMessage(text, caption);
        }
        quarvex::TMessages& to;
        int count = 0;
    } counted_;
    quarvex::TRoster roster_;
    // While a scenario is typed in: the entry the list "selects".
    const quarvex::TScenarioEntry* typing_ = nullptr;
    bool place(unsigned seed);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    TFileListBox* DllList;
    QLineEdit* numedit;
    QLineEdit* nrgedit;
    QComboBox* ComboColor;
    QPushButton* OKButton;
    QCheckBox* srccheckbox;
};
