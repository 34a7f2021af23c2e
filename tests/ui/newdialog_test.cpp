// The New dialog driven like a user: file list, edits, colour box, check box
// and OK, with the messages recorded instead of shown.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <system_error>

#include "recorder.h"
#include "ui/classform.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

using Message = TMessageRecorder::Message;

// Qt Test calls init before and cleanup after each test function and each data row, so a test
// starts with a new folder, a new main form and an empty message list. The helpers ask form for
// its dialog on every call, so they still work after a test puts another TInitForm in form. The
// usual path is open, pick a file, type into the boxes, then read the roster through entry, or
// press OK and read form->world().
class NewDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutAtStart();
    void firstSelection();
    void reselectionAndNewFile();
    void invalidNumbers_data();
    void invalidNumbers();
    void limitEmptiesTheEntriesPastIt();
    void limitOnTheEntryBeingEdited();
    void colourTypedByHandIsKept();
    void nothingToCreate();
    void okPopulatesTheArena();
    void notAPlugin();
    void selectionEmptiesARunningArena();
    void firstArrowChoosesTheMarkedFile_data();
    void firstArrowChoosesTheMarkedFile();
    void undecodableNameIsListedAndLoads();
    void controlCharactersInNamesAreListedEscaped();

private:
    void open() { form->NewButtonClick(); }
    void pick(const QString& name);
    // The keys arrive one by one, so the dialog reacts to prefixes too: "150" passes through "1"
    // and "15". This matters in the tests that count messages.
    void type(QLineEdit* edit, const QString& text) {
        edit->clear();  // as selecting all and typing over it
        QTest::keyClicks(edit, text);
    }
    // The controls are looked up by type and object name, so these strings have to match the names
    // the dialog gives them; findChild returns null otherwise.
    QLineEdit* numedit() { return dialog()->findChild<QLineEdit*>(QStringLiteral("numedit")); }
    QLineEdit* nrgedit() { return dialog()->findChild<QLineEdit*>(QStringLiteral("nrgedit")); }
    QComboBox* combo() { return dialog()->findChild<QComboBox*>(QStringLiteral("ComboColor")); }
    QCheckBox* source() { return dialog()->findChild<QCheckBox*>(QStringLiteral("srccheckbox")); }
    TFileListBox* list() { return dialog()->findChild<TFileListBox*>(QStringLiteral("DllList")); }
    TNewDialog* dialog() { return form->newDialog(); }
    const quarvex::TInventario* entry(int index);
    // toStdString gives UTF-8, which is enough for the ASCII names used with it;
    // undecodableNameIsListedAndLoads builds its path from raw bytes instead.
    std::string path(const QString& name) { return (folder->path() + '/' + name).toStdString(); }

    // Declared before form and therefore destroyed after it, since the form records into this
    // object.
    TMessageRecorder messages;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<TInitForm> form;
};

void NewDialogTest::init() {
    // The recorder lives as long as the test object, so without this a message from an earlier
    // test would spoil the counts.
    messages.messages.clear();
    folder = std::make_unique<QTemporaryDir>();
    // Written out of order and with one capital, so that layoutAtStart can tell a sort that
    // ignores case, with "Zeta.so" last, from a plain byte order, which would put it first.
    for (const char* name : {"b.so", "a.so", "Zeta.so", "c.so"}) QVERIFY(writeJunk(*folder, QLatin1String(name)));
    // Neither the text file nor the directory ending in .so may appear in the list; layoutAtStart
    // compares the whole list.
    QVERIFY(writeJunk(*folder, QStringLiteral("notes.txt")));
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("folder.so")));
    QVERIFY(copyGrellox(*folder, QStringLiteral("grellox.so")));
    // The same plug-in under a second name counts as a second kind, which okPopulatesTheArena
    // relies on.
    QVERIFY(copyGrellox(*folder, QStringLiteral("grellox2.so")));
    form = std::make_unique<TInitForm>(messages, folder->path());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void NewDialogTest::cleanup() {
    // The form goes first, while the folder it was given still exists; QTemporaryDir deletes the
    // directory when it is destroyed.
    form.reset();
    folder.reset();
}

// Matches the text as the list shows it, so an escaped name must be passed escaped, and it must
// occur exactly once. A failed check returns from pick alone, and the calling test then runs on.
void NewDialogTest::pick(const QString& name) {
    const auto items = list()->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(name));
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list box itself.
    const QRect r = list()->visualItemRect(items.first());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
}

// Walks the linked list from its head, in the order the files were first picked and not that of
// the list box: after picking b.so and then c.so, entry(0) is b.so. An index past the tail gives
// null. The roster keeps ownership.
const quarvex::TInventario* NewDialogTest::entry(int index) {
    const quarvex::TInventario* e = dialog()->roster().head();
    for (int i = 0; i < index && e; ++i) e = e->next.get();
    return e;
}

void NewDialogTest::layoutAtStart() {
    open();
    QVERIFY(dialog()->isVisible());
    QVERIFY(!dialog()->isModal());
    QCOMPARE(dialog()->windowTitle(), QStringLiteral("New"));
    QCOMPARE(dialog()->size(), QSize(362, 180));
    QStringList names;
    for (int i = 0; i < list()->count(); ++i) names << list()->item(i)->text();
    QCOMPARE(names, QStringList({"a.so", "b.so", "c.so", "grellox.so", "grellox2.so", "Zeta.so"}));
    QCOMPARE(list()->geometry(), QRect(8, 16, 145, 89));
    // The boxes start disabled because what they hold belongs to the chosen file's entry, and no
    // file is chosen yet.
    for (QWidget* w : {static_cast<QWidget*>(numedit()), static_cast<QWidget*>(nrgedit()),
                       static_cast<QWidget*>(combo()), static_cast<QWidget*>(source())})
        QVERIFY(!w->isEnabled());
    QVERIFY(!dialog()->findChild<QLabel*>(QStringLiteral("Label1"))->isEnabled());
    // OK can be pressed with nothing chosen; nothingToCreate shows what happens then.
    QVERIFY(dialog()->findChild<QPushButton*>(QStringLiteral("OKButton"))->isEnabled());
    QStringList colours;
    for (int i = 0; i < combo()->count(); ++i) colours << combo()->itemText(i);
    QCOMPARE(colours, QStringList({"Bianco", "Giallo", "Rosso", "Marrone", "Azzurro", "Blu", "Verde", "Viola"}));
    QCOMPARE(combo()->currentText(), QString());
    // The timer goes on while the dialog is open.
    form->PlayButtonClick();
    QVERIFY(form->timer()->isActive());
}

void NewDialogTest::firstSelection() {
    open();
    pick(QStringLiteral("b.so"));
    // Choosing a file is enough to add it to the roster, before a number is typed.
    QCOMPARE(dialog()->roster().size(), 1);
    QCOMPARE(entry(0)->dllpath, path("b.so"));
    QCOMPARE(entry(0)->dllname, std::string("b.so"));
    QVERIFY(numedit()->isEnabled());
    QVERIFY(source()->isEnabled());
    QCOMPARE(numedit()->text(), QString());
    // An empty box does not count as an invalid number, so choosing a new file raises no warning.
    QVERIFY(messages.messages.empty());
}

void NewDialogTest::reselectionAndNewFile() {
    open();
    pick(QStringLiteral("a.so"));
    type(numedit(), QStringLiteral("12"));
    combo()->setCurrentIndex(combo()->findText(QStringLiteral("Rosso")));  // picked from the list
    type(nrgedit(), QStringLiteral("500"));
    // The click lands near the left edge, on the box itself; the default centre could fall beyond
    // the label's text, where QCheckBox does not react.
    QTest::mouseClick(source(), Qt::LeftButton, {}, QPoint(5, source()->height() / 2));
    QCOMPARE(entry(0)->numtext, std::string("12"));
    QCOMPARE(entry(0)->coltext, std::string("Rosso"));
    QCOMPARE(entry(0)->nrgtext, std::string("500"));
    QCOMPARE(int(entry(0)->srcflag), 1);

    pick(QStringLiteral("b.so"));  // new: empty controls, a second entry at the tail
    QCOMPARE(dialog()->roster().size(), 2);
    QCOMPARE(entry(1)->dllname, std::string("b.so"));
    QCOMPARE(numedit()->text(), QString());
    QCOMPARE(combo()->currentText(), QString());
    QCOMPARE(nrgedit()->text(), QString());
    QVERIFY(!source()->isChecked());
    QCOMPARE(entry(0)->numtext, std::string("12"));  // emptying the boxes did not touch a.so

    pick(QStringLiteral("a.so"));  // known: its values come back, no entry added
    QCOMPARE(dialog()->roster().size(), 2);
    QCOMPARE(numedit()->text(), QStringLiteral("12"));
    QCOMPARE(combo()->currentText(), QStringLiteral("Rosso"));
    QCOMPARE(nrgedit()->text(), QStringLiteral("500"));
    QVERIFY(source()->isChecked());
    // Putting "12" back into the box must not be taken as an edit of b.so, the entry that was
    // chosen just before.
    QCOMPARE(entry(1)->numtext, std::string());

    // Selecting again with the keyboard counts as a selection too.
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("b.so"));
    QCOMPARE(numedit()->text(), QString());
    QVERIFY(messages.messages.empty());
}

void NewDialogTest::invalidNumbers_data() {
    // energy chooses the box, typed goes in key by key, and kept is what the roster entry must
    // hold afterwards.
    QTest::addColumn<bool>("energy");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // "1" and "12" are accepted and stored, then "12a" is refused, so the entry stays at "12".
    QTest::newRow("number 12a") << false << "12a"
                                << "12";
    QTest::newRow("number -") << false << "-"
                              << "";
    QTest::newRow("number -1") << false << "-1"
                               << "";  // "-" refused, then "-1"
    QTest::newRow("energy 12a") << true << "12a"
                                << "12";
    QTest::newRow("energy x") << true << "x"
                              << "";
}

void NewDialogTest::invalidNumbers() {
    QFETCH(bool, energy);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    open();
    pick(QStringLiteral("a.so"));
    QLineEdit* box = energy ? nrgedit() : numedit();
    QTest::keyClicks(box, typed);
    // The number of warnings depends on the row: "-1" is refused at both keys, "12a" at its last.
    // So the test asks for at least one, and for the same text in each.
    QVERIFY(!messages.messages.empty());
    for (const Message& m : messages.messages) QCOMPARE(m, (Message{"Carattere invalido!", "Warning!"}));
    QCOMPARE(box->text(), typed);  // the box keeps what was typed
    const std::string stored = energy ? entry(0)->nrgtext : entry(0)->numtext;
    QCOMPARE(QString::fromStdString(stored), kept);  // the last valid text
}

void NewDialogTest::limitEmptiesTheEntriesPastIt() {
    open();
    pick(QStringLiteral("a.so"));
    pick(QStringLiteral("b.so"));
    type(numedit(), QStringLiteral("150"));
    pick(QStringLiteral("c.so"));
    type(numedit(), QStringLiteral("40"));
    pick(QStringLiteral("a.so"));
    QVERIFY(messages.messages.empty());
    // The others hold 150 + 40 = 190. The key "2" makes 192 and passes; "20" makes 210. Summed in
    // roster order that is 20, 170, 210, so c.so is the entry that goes past 200. It is emptied
    // along with a.so, the one being edited, while b.so keeps its 150.
    type(numedit(), QStringLiteral("20"));
    // Two entries are emptied but the user is told once; clearing the box must not raise a second
    // warning.
    QCOMPARE(int(messages.messages.size()), 1);
    QCOMPARE(messages.messages[0], (Message{"Limite superato(max 200)!", "Warning!"}));
    QCOMPARE(entry(0)->numtext, std::string());
    QCOMPARE(entry(1)->numtext, std::string("150"));
    QCOMPARE(entry(2)->numtext, std::string());
    QCOMPARE(numedit()->text(), QString());
}

void NewDialogTest::limitOnTheEntryBeingEdited() {
    open();
    pick(QStringLiteral("b.so"));
    type(numedit(), QStringLiteral("150"));
    pick(QStringLiteral("c.so"));
    // 150 + 6 passes, 150 + 60 = 210 does not. Here the edited entry is also the one past the
    // limit, so the earlier b.so is left alone.
    type(numedit(), QStringLiteral("60"));
    QCOMPARE(int(messages.messages.size()), 1);
    QCOMPARE(messages.messages[0].text, std::string("Limite superato(max 200)!"));
    QCOMPARE(entry(0)->numtext, std::string("150"));
    QCOMPARE(entry(1)->numtext, std::string());
    QCOMPARE(numedit()->text(), QString());
}

void NewDialogTest::colourTypedByHandIsKept() {
    open();
    pick(QStringLiteral("a.so"));
    // The list has "Rosso" with a capital; both the entry and the box must keep the spelling that
    // was typed.
    QTest::keyClicks(combo(), QStringLiteral("rosso"));  // not a name of the list
    QCOMPARE(entry(0)->coltext, std::string("rosso"));
    QCOMPARE(combo()->currentText(), QStringLiteral("rosso"));
}

void NewDialogTest::nothingToCreate() {
    open();
    // A value other than 0, because a successful OK sets the cycle to 0 and a reset would
    // otherwise go unnoticed.
    const int32_t cycle = form->world().cycle = 42;
    QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QCOMPARE(int(messages.messages.size()), 1);
    QCOMPARE(messages.messages[0], (Message{"Nulla da creare!", "Messaggio!"}));
    QVERIFY(!dialog()->isVisible());
    QCOMPARE(form->world().cycle, cycle);
    QCOMPARE(form->world().robots[0].colour, 0);
}

void NewDialogTest::okPopulatesTheArena() {
    open();
    // Both start away from 0 to show that OK resets the cycle but leaves the selection as it was.
    form->world().selected = 7;
    form->world().cycle = 9;
    pick(QStringLiteral("grellox.so"));
    type(numedit(), QStringLiteral("3"));
    combo()->setCurrentIndex(combo()->findText(QStringLiteral("Rosso")));
    pick(QStringLiteral("grellox2.so"));
    type(numedit(), QStringLiteral("2"));
    combo()->setCurrentIndex(combo()->findText(QStringLiteral("Blu")));
    type(nrgedit(), QStringLiteral("250"));
    QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);

    QVERIFY(messages.messages.empty());
    QVERIFY(!dialog()->isVisible());
    QVERIFY(!numedit()->isEnabled());
    const quarvex::TWorld& w = form->world();
    QCOMPARE(quarvex::robotCount(w), 5);
    QCOMPARE(w.cycle, 0);
    QCOMPARE(w.selected, 7);
    // Each kind starts a row of its own: three robots at y 30 with x going 5, 30, 55, then the two
    // of the second kind at y 80, from x 5 again.
    const float places[5][2] = {{5, 30}, {30, 30}, {55, 30}, {5, 80}, {30, 80}};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(w.robots[i].x, places[i][0]);
        QCOMPARE(w.robots[i].y, places[i][1]);
        QVERIFY(w.robots[i].lib != nullptr);  // guarded minds keep no entry in this process
    }
    // Red is the low byte of a colour, so "Rosso" is 0x0000FF and "Blu" is 0xFF0000.
    QCOMPARE(w.robots[0].colour, 0x0000FF);
    // No energy was typed for this kind, so it gets 1000; the second kind gets the 250 typed for
    // it.
    QCOMPARE(w.robots[0].energy, 1000.0f);
    QCOMPARE(w.robots[0].name, std::string("grellox.so"));
    QCOMPARE(w.robots[4].colour, 0xFF0000);
    QCOMPARE(w.robots[4].energy, 250.0f);
    QCOMPARE(w.classifica.kind[0], std::string("grellox.so"));
    QCOMPARE(w.classifica.kind[1], std::string("grellox2.so"));

    // The roster survives: opening again and confirming makes the same robots.
    open();
    QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    // Still 5 and not 10: confirming replaces the robots in the arena.
    QCOMPARE(quarvex::robotCount(form->world()), 5);
}

void NewDialogTest::notAPlugin() {
    open();
    pick(QStringLiteral("c.so"));
    type(numedit(), QStringLiteral("4"));
    pick(QStringLiteral("grellox.so"));
    type(numedit(), QStringLiteral("1"));
    QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QCOMPARE(int(messages.messages.size()), 1);
    // One message for the file, not one for each of its four robots, with the file name as the
    // title.
    QCOMPARE(messages.messages[0], (Message{"La dll su riportata non e' di tipo Quarvex!", "c.so"}));
    QCOMPARE(quarvex::robotCount(form->world()), 1);
    QCOMPARE(form->world().robots[0].name, std::string("grellox.so"));
    // The rejected file keeps its place in the ranking, so a kind's index follows the roster: c.so
    // is kind 0 although the first robot is a grellox.so.
    QCOMPARE(form->world().classifica.kind[0], std::string("c.so"));
}

void NewDialogTest::selectionEmptiesARunningArena() {
    open();
    pick(QStringLiteral("grellox.so"));
    type(numedit(), QStringLiteral("4"));
    QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QCOMPARE(quarvex::robotCount(form->world()), 4);
    form->StepButtonClick();
    QVERIFY(!form->formClass()->isVisible());

    open();
    // The file is already in the roster, yet choosing it again is enough to empty the arena,
    // without OK.
    pick(QStringLiteral("grellox.so"));
    QCOMPARE(form->world().robots[0].colour, 0);
    form->StepButtonClick();  // nothing thinks any more: the run ends
    QVERIFY(form->formClass()->isVisible());
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("robstat"))->text(), QStringLiteral("0"));
}

void NewDialogTest::firstArrowChoosesTheMarkedFile_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("Up") << int(Qt::Key_Up);
}

// At row 0 Up has nowhere to go and Down would normally move to row 1. With nothing selected yet,
// both must select row 0 instead.
void NewDialogTest::firstArrowChoosesTheMarkedFile() {
    QFETCH(int, key);
    open();
    // The list with the focus marks its first file, selected or not.
    QVERIFY(QTest::qWaitForWindowActive(dialog()));
    list()->setFocus();
    QVERIFY(list()->hasFocus());
    QCOMPARE(list()->currentRow(), 0);
    // Current and selected are separate states in a QListWidget: the row is marked, but no entry
    // exists for it yet.
    QVERIFY(list()->selectedItems().isEmpty());

    QTest::keyClick(list(), Qt::Key(key));
    QCOMPARE(list()->currentRow(), 0);
    QCOMPARE(list()->selectedItems().size(), 1);
    QCOMPARE(dialog()->roster().size(), 1);
    QCOMPARE(entry(0)->dllname, std::string("a.so"));
    QVERIFY(numedit()->isEnabled());

    // From there the arrows move as usual.
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("b.so"));
    QCOMPARE(entry(1)->dllname, std::string("b.so"));
    QTest::keyClick(list(), Qt::Key_Up);
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("a.so"));
    // Going back to a.so finds its entry again, so there is no third one.
    QCOMPARE(dialog()->roster().size(), 2);
}

void NewDialogTest::undecodableNameIsListedAndLoads() {
    // A plug-in whose name is not valid UTF-8 (Latin-1 "grellox-Ä.so").
    const QByteArray bytes("grellox-\xC4.so");
    const QByteArray folderBytes = QFile::encodeName(folder->path());
    std::error_code error;
    // The copy works on bytes because a QString cannot carry this name: the lone 0xC4 decodes to a
    // replacement character, which encodes back to different bytes. The error_code overload
    // reports failure without throwing.
    std::filesystem::copy_file(QUARVEX_GRELLOX_PATH, (folderBytes + '/' + bytes).toStdString(), error);
    QVERIFY2(!error, error.message().c_str());
    form = std::make_unique<TInitForm>(messages, folder->path());  // the list is read at start-up

    // Listed with the byte escaped, as every window shows a name; the kind
    // is called by the decoded name, as before.
    const QString decoded = QFile::decodeName(bytes);
    // Guards the premise: if the byte decoded to a real letter, the rest of the test would prove
    // nothing.
    QVERIFY(decoded.contains(QChar(QChar::ReplacementCharacter)));
    open();
    pick(QStringLiteral("grellox-\\xc4.so"));
    QVERIFY(entry(0));
    // The two fields differ on purpose: the decoded name is for showing and naming the kind, while
    // loading needs a path that matches the file on disk.
    QCOMPARE(entry(0)->dllname, decoded.toStdString());
    QCOMPARE(entry(0)->dllpath, (folderBytes + '/' + bytes).toStdString());  // the file's own bytes
    type(numedit(), QStringLiteral("2"));
    QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QVERIFY(messages.messages.empty());
    QCOMPARE(quarvex::robotCount(form->world()), 2);
    QCOMPARE(form->world().robots[0].name, decoded.toStdString());
}

// Two names that differ only in a control character are two lines that
// differ, each escaped as every window shows a name; the kind keeps the
// name the file has.
void NewDialogTest::controlCharactersInNamesAreListedEscaped() {
    const QByteArray folderBytes = QFile::encodeName(folder->path());
    // The second escape ends after 1b because i is not a hexadecimal digit.
    for (const char* name : {"ev\nil.so", "ev\x1bil.so"}) {
        std::error_code error;
        std::filesystem::copy_file(QUARVEX_GRELLOX_PATH, (folderBytes + '/' + name).toStdString(), error);
        QVERIFY2(!error, error.message().c_str());
    }
    form = std::make_unique<TInitForm>(messages, folder->path());
    open();
    QStringList shown;
    for (int i = 0; i < list()->count(); ++i) shown << list()->item(i)->text();
    QVERIFY2(shown.contains(QStringLiteral("ev\\x0ail.so")), qPrintable(shown.join(u'|')));
    QVERIFY2(shown.contains(QStringLiteral("ev\\x1bil.so")), qPrintable(shown.join(u'|')));
    // No line may hold the raw character, whichever file it stands for.
    for (const QString& line : shown)
        QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QChar(0x1b)), qPrintable(line));
    pick(QStringLiteral("ev\\x0ail.so"));
    QVERIFY(entry(0));
    QCOMPARE(entry(0)->dllname, std::string("ev\nil.so"));
}

// Supplies main with a QApplication; the .moc include is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(NewDialogTest)
#include "newdialog_test.moc"
