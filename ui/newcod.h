// The New dialog: picks plug-in files and says for each how many robots of
// that kind to create, in which colour, with how much energy, and whether
// they are energy sources. The roster logic lives in TRoster; this window
// supplies its controls and passes the events on.
#pragma once

#include <QDialog>

#include "plugin/mind_host.h"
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
    TNewDialog(quarvex::TWorld& world, quarvex::TMindHost& minds, quarvex::TMessages& messages,
               const QString& folder, QWidget* parent);

    const quarvex::TRoster& roster() const { return roster_; }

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

private:
    bool battleRefused_ = false;
    quarvex::TWorld& world_;
    quarvex::TMindHost& minds_;
    quarvex::TMessages& messages_;
    quarvex::TRoster roster_;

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
