/*
 * Turns what the user types, or what a scenario holds, into roster entries, and the roster into a
 * battle in the world. Events go from the controls through the slots to roster_, which reads and
 * writes the controls through the TRosterDialog functions. placeScenario takes the same road
 * without the user: it points typing_ at an entry, so that the file getters answer from it instead
 * of the list, and calls the roster's handlers itself. Both ways end in place(), which fills the
 * arena and notes whether a host failed.
 */
#include "ui/newcod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <ctime>

#include "setup/colours.h"
#include "setup/populate.h"
#include "ui/file_list_box.h"
#include "ui/fixed_window.h"
#include "ui/layout_font.h"
#include "ui/roster_scenario.h"

namespace {

// The given size is a minimum: a place of 37 by 13 with a size hint of 45 by 16 gives a label of
// 45 by 16, its top left corner unmoved.
QLabel* makeLabel(const char* name, const QString& text, const QRect& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // The layout's sizes fit its original bitmap font; the label sizes
    // itself to its text, as it did there, so another font cuts nothing off.
    label->setGeometry(QRect(place.topLeft(), place.size().expandedTo(label->sizeHint())));
    return label;
}

}  // namespace

// roster_ gets counted_ instead of messages_, which is how placeScenario notices a refusal. It
// also gets this dialog before any control exists, so its constructor must not call the getters or
// setters.
TNewDialog::TNewDialog(quarvex::TWorld& world, quarvex::TMindHost& minds, quarvex::TMessages& messages,
                       const QString& folder, QWidget* parent)
    : QDialog(parent, quarvex::ui::kFixedWindowFlags), world_(world), minds_(minds), messages_(messages),
      counted_(messages), roster_(*this, counted_, world) {
    setObjectName(QStringLiteral("NewDialog"));
    setWindowTitle(QStringLiteral("New"));
    setFont(quarvex::ui::layoutFont());
    quarvex::ui::fixWindow(*this, {362, 180});
    move(265, 198);

    Label1 = makeLabel("Label1", QStringLiteral("Numero"), {184, 24, 37, 13}, this);
    Label2 = makeLabel("Label2", QStringLiteral("Colore"), {184, 56, 30, 13}, this);
    Label3 = makeLabel("Label3", QStringLiteral("Energia"), {184, 88, 36, 13}, this);

    // Created in tab order.
    DllList = new TFileListBox(folder, QStringLiteral("*.so"), this);
    DllList->setObjectName(QStringLiteral("DllList"));
    DllList->setGeometry(8, 16, 145, 89);

    numedit = new QLineEdit(this);
    numedit->setObjectName(QStringLiteral("numedit"));
    numedit->setGeometry(232, 16, 121, 21);

    nrgedit = new QLineEdit(this);
    nrgedit->setObjectName(QStringLiteral("nrgedit"));
    nrgedit->setGeometry(232, 80, 121, 21);

    ComboColor = new QComboBox(this);
    ComboColor->setObjectName(QStringLiteral("ComboColor"));
    ComboColor->setGeometry(232, 48, 121, 21);
    ComboColor->setEditable(true);
    ComboColor->setInsertPolicy(QComboBox::NoInsert);
    ComboColor->setCompleter(nullptr);  // what is typed is stored as typed
    for (const quarvex::TColourName& colour : quarvex::kColours) ComboColor->addItem(QString::fromLatin1(colour.name));
    // A combo box selects the first item added to it when empty; without this and the next line
    // the dialog would open with a colour already filled in.
    ComboColor->setCurrentIndex(-1);
    ComboColor->setEditText(QString());

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(136, 144, 75, 25);
    OKButton->setAutoDefault(false);
    OKButton->setDefault(true);  // Enter presses it from any control

    srccheckbox = new QCheckBox(QStringLiteral("Sorgente di energia"), this);
    srccheckbox->setObjectName(QStringLiteral("srccheckbox"));
    srccheckbox->setGeometry(232, 120, 121, 17);
    srccheckbox->resize(srccheckbox->size().expandedTo(srccheckbox->sizeHint()));

    enableEditing(false);
    // The fields in the order they are shown, not created.
    setTabOrder(DllList, numedit);
    // nrgedit was created before ComboColor, and each call moves its second widget right behind
    // its first, so the chain has to be built front to back.
    setTabOrder(numedit, ComboColor);
    setTabOrder(ComboColor, nrgedit);
    setTabOrder(nrgedit, srccheckbox);
    setTabOrder(srccheckbox, OKButton);

    // Change events come from the user or from outside this class; the
    // roster's own writes go through the setters, which block them.
    connect(DllList, &TFileListBox::itemChosen, this, &TNewDialog::DllListClick);
    connect(numedit, &QLineEdit::textChanged, this, &TNewDialog::numeditChange);
    connect(nrgedit, &QLineEdit::textChanged, this, &TNewDialog::nrgeditChange);
    connect(ComboColor, &QComboBox::currentTextChanged, this, &TNewDialog::ComboColorChange);
    connect(srccheckbox, &QCheckBox::toggled, this, &TNewDialog::srccheckboxClick);
    connect(OKButton, &QPushButton::clicked, this, &TNewDialog::OKButtonClick);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, &TNewDialog::saveScenario);
}

// Only the file's path and name are switched by typing_. The other getters read the controls in
// both cases, since placeScenario writes an entry's values into them.
std::string TNewDialog::currentFileName() const { return typing_ ? typing_->dllpath : DllList->fileName(); }
std::string TNewDialog::selectedItemText() const { return typing_ ? typing_->dllname : DllList->kindName(); }
std::string TNewDialog::numText() const { return numedit->text().toStdString(); }
std::string TNewDialog::nrgText() const { return nrgedit->text().toStdString(); }
// In an editable box this is the text of the edit line, so a text that matches no listed colour is
// returned as well.
std::string TNewDialog::colourText() const { return ComboColor->currentText().toStdString(); }
bool TNewDialog::sourceChecked() const { return srccheckbox->isChecked(); }

// The signals stay blocked until the function returns, so numeditChange does not run. A caller
// that wants the roster to take the new value must call the handler itself, as placeScenario does;
// the same holds for the three setters below.
void TNewDialog::setNumText(const std::string& text) {
    const QSignalBlocker block(numedit);
    numedit->setText(QString::fromStdString(text));
}

void TNewDialog::setNrgText(const std::string& text) {
    const QSignalBlocker block(nrgedit);
    nrgedit->setText(QString::fromStdString(text));
}

void TNewDialog::setColourText(const std::string& text) {
    const QSignalBlocker block(ComboColor);
    ComboColor->setEditText(QString::fromStdString(text));
}

void TNewDialog::setSourceChecked(bool checked) {
    const QSignalBlocker block(srccheckbox);
    srccheckbox->setChecked(checked);
}

// The list and the OK button are left out, so a file can still be picked while the fields are
// disabled.
void TNewDialog::enableEditing(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(numedit), static_cast<QWidget*>(ComboColor),
                       static_cast<QWidget*>(nrgedit), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(srccheckbox)})
        w->setEnabled(enabled);
}

void TNewDialog::DllListClick() { roster_.DllListClick(); }
void TNewDialog::numeditChange() { roster_.numeditChange(); }
void TNewDialog::nrgeditChange() { roster_.nrgeditChange(); }
void TNewDialog::ComboColorChange() { roster_.ComboColorChange(); }
void TNewDialog::srccheckboxClick() { roster_.srccheckboxClick(); }

// The result of place() is not used: the dialog closes even when nothing was placed. The seed
// counts whole seconds, so two calls within the same second get the same one.
void TNewDialog::OKButtonClick() {
    place(unsigned(std::time(nullptr)));
    close();
    // The arena just filled takes the keys next (Ctrl+D, Ctrl+L, ...): not
    // every window manager hands the focus back to the dialog's owner.
    if (QWidget* owner = parentWidget()) owner->window()->activateWindow();
}

// True only when the arena was populated and no host failed. With a populated arena and a failed
// host it returns false, yet the fields are disabled and placed() is emitted.
bool TNewDialog::place(unsigned seed) {
    const bool populated =
        quarvex::populateArena(world_, roster_.head(), minds_, messages_, quarvex::clientSize(world_).width, seed);
    // Stands before the early return so that battleRefused_ speaks of this call even when nothing
    // was populated.
    battleRefused_ = !minds_.takeHostFailures().empty();
    if (!populated) return false;
    enableEditing(false);
    // battleRefused_ is already set here, so a slot called directly by this signal can ask for it.
    emit placed();
    return !battleRefused_;
}

bool TNewDialog::placeScenario(const quarvex::TScenario& scenario) {
    // A refusal is recognised by its message: with 2 shown before and 3 after an entry, that entry
    // was refused and the loop ends. Entries handled earlier are not taken back.
    const int shownBefore = counted_.count;
    for (const quarvex::TScenarioEntry& entry : scenario.roster) {
        // Set before DllListClick, so that the roster finds this entry's file and not the one
        // marked in the list.
        typing_ = &entry;
        roster_.DllListClick();
        // In the order a user fills the dialog in; only a change raises
        // the handler, as typing does.
        if (numedit->text().toStdString() != entry.numtext) {
            // The setter is silent, so the handler runs once for a change and not at all for an
            // equal text. Texts are compared, not numbers: "05" over "5" counts as a change.
            setNumText(entry.numtext);
            roster_.numeditChange();
        }
        if (ComboColor->currentText().toStdString() != entry.coltext) {
            setColourText(entry.coltext);
            roster_.ComboColorChange();
        }
        if (nrgedit->text().toStdString() != entry.nrgtext) {
            setNrgText(entry.nrgtext);
            roster_.nrgeditChange();
        }
        if (srccheckbox->isChecked() != entry.source) {
            setSourceChecked(entry.source);
            roster_.srccheckboxClick();
        }
        // The pointer leads into the caller's scenario. Left set, it would outlive that scenario
        // and hide the user's later picks in the list.
        typing_ = nullptr;
        // The dialog said why it refused the entry: nothing is placed.
        if (counted_.count != shownBefore) return false;
    }
    // A given seed of 0 is used as it is; only a missing one is replaced by the time. An empty
    // scenario roster comes straight here and places what roster_ already holds.
    return place(scenario.seed ? *scenario.seed : unsigned(std::time(nullptr)));
}

// Takes the arena's present size, not one remembered from a loaded scenario, and hands over no
// seed.
std::string TNewDialog::saveScenarioTo(const std::string& path) const {
    const quarvex::TSize size = quarvex::clientSize(world_);
    return quarvex::ui::saveRosterScenario(path, roster_.head(), size.width, size.height);
}

void TNewDialog::saveScenario() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salva scenario"),
                                                      DllList->directory() + QStringLiteral("/scenario.json"),
                                                      QStringLiteral("Scenario (*.json)"));
    // An empty path means the user cancelled.
    if (path.isEmpty()) return;
    // File names go out in the encoding the system uses for them, unlike the UTF-8 texts of the
    // fields.
    const std::string error = saveScenarioTo(QFile::encodeName(path).toStdString());
    if (!error.empty()) messages_.showMessage(error, "Salva scenario");
}

// Also runs when the window system shows a minimised dialog again, not only on opening.
void TNewDialog::showEvent(QShowEvent* event) {
    // A mind built while the program runs is listed the next time.
    DllList->reread();
    QDialog::showEvent(event);
}
