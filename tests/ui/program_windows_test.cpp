// The program's windows as a user meets them: the main window ends the
// program whatever else is open, a window the program shows comes back
// from minimised, the ranking's OK never touches a later battle, and the
// New dialog's keys, list and the Timer arrows.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "recorder.h"
#include "ui/classform.h"
#include "ui/file_list_box.h"
#include "ui/formstat.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

namespace {

// Gives a robot a mind that does nothing, so that showOther can place one without loading a
// plug-in.
void idleMind(void*) {}

// Names the window a data row opens next to the main one; None leaves the main window alone.
enum class Other { None, New, Status, Ranking };

}  // namespace

// Lets Other travel through the QVariant behind addColumn and QFETCH. The macro has to stand at
// global scope, after the namespace is closed.
Q_DECLARE_METATYPE(Other)

class ProgramWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void closingTheMainWindowEndsTheProgram_data();
    void closingTheMainWindowEndsTheProgram();
    void shownWindowComesBackFromMinimised_data();
    void shownWindowComesBackFromMinimised();

    void staleRankingOkLeavesTheNewBattle();
    void longKindNamesStopBeforeTheirCycle();
    void hostileKindNamesShowAsWritten();

    void tabFollowsTheFieldsTopToBottom();
    void enterPressesOk();
    void newListIsReadOnEachOpening();

    void timerArrowsRepeatWhenHeld();
    void wheelOverTheArrowsStepsTheTimer();

    void f1ShowsTheKeys();

private:
    QWidget* showOther(Other other);
    void placeBattle(const QString& file, int count);
    template <class T>
    T* child(QObject* parent, const char* name) {
        // A missing control ends the whole run through qFatal, so callers can use the result
        // without a null check.
        T* w = parent->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }

    TMessageRecorder messages;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<TInitForm> form;
};

void ProgramWindowsTest::init() {
    messages.messages.clear();
    folder = std::make_unique<QTemporaryDir>();
    // The folder holds a single plug-in, so tests may take row 0 of the list to be grellox.so.
    QVERIFY(copyGrellox(*folder, QStringLiteral("grellox.so")));
    form = std::make_unique<TInitForm>(messages, folder->path());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void ProgramWindowsTest::cleanup() {
    form.reset();
    folder.reset();
}

// Shows one of the other windows the way the program does: New from its
// button, Status by a click on a robot, the ranking at the end of a run.
QWidget* ProgramWindowsTest::showOther(Other other) {
    switch (other) {
    case Other::None: return nullptr;
    case Other::New:
        QTest::mouseClick(child<QToolButton>(form.get(), "NewButton"), Qt::LeftButton);
        return form->newDialog();
    case Other::Status: {
        quarvex::TWorld& w = form->world();
        // Takes the slot just after the robots already counted. When a test calls this twice, the
        // second call puts another robot on the same spot, and the click still opens the Status
        // window.
        quarvex::TRobot& r = w.robots[quarvex::robotCount(w)];
        r.colour = 0x00FF00;
        r.x = 200.0f;
        r.y = 200.0f;
        r.cosdir = 1.0f;
        r.energy = 1000.0f;
        r.mindfn = idleMind;
        r.name = "idle.so";
        // The click is sent to the native window at the very point where the robot was placed, and
        // Qt passes it on to whatever widget lies there.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, QPoint(200, 200));
        return form->statusForm();
    }
    case Other::Ranking:
        form->StepButtonClick();  // an empty arena: the run ends at once
        return form->formClass();
    }
    // Not reached for any enumerator, as each case returns.
    return nullptr;
}

// Expects the New dialog to be open already. No colour or energy is set, so those keep whatever
// the entry holds.
void ProgramWindowsTest::placeBattle(const QString& file, int count) {
    TNewDialog* dialog = form->newDialog();
    auto* list = child<TFileListBox>(dialog, "DllList");
    const QList<QListWidgetItem*> items = list->findItems(file, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    // setText makes one change, where typing would make one for each digit.
    child<QLineEdit>(dialog, "numedit")->setText(QString::number(count));
    QTest::mouseClick(child<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
}

void ProgramWindowsTest::closingTheMainWindowEndsTheProgram_data() {
    QTest::addColumn<Other>("other");
    QTest::newRow("alone") << Other::None;
    QTest::newRow("New open") << Other::New;
    QTest::newRow("Status open") << Other::Status;
    QTest::newRow("Classifica open") << Other::Ranking;
}

void ProgramWindowsTest::closingTheMainWindowEndsTheProgram() {
    QFETCH(Other, other);
    QWidget* window = showOther(other);
    // The "alone" row has no second window, hence the null checks here and below.
    if (window) QVERIFY(QTest::qWaitForWindowExposed(window));
    // The program's own event loop, ended by the main window's close box; a
    // loop still running after ten seconds is a program that lives on.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    // Code 7 makes the comparison with 0 fail, where a loop that never ended would hang the test.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!form->isVisible());
    if (window) QVERIFY(!window->isVisible());
    QVERIFY(!form->timer()->isActive());
}

// There is no row for None, because the test uses the window without a null check.
void ProgramWindowsTest::shownWindowComesBackFromMinimised_data() {
    QTest::addColumn<Other>("other");
    QTest::newRow("New") << Other::New;
    QTest::newRow("Status") << Other::Status;
    QTest::newRow("Classifica") << Other::Ranking;
}

void ProgramWindowsTest::shownWindowComesBackFromMinimised() {
    QFETCH(Other, other);
    QWidget* window = showOther(other);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->setWindowState(Qt::WindowMinimized);
    // Polled, as the window system may carry out the request some time later.
    QTRY_VERIFY(window->isMinimized());
    // Moves activation to the main window, so that finding the other window active further down is
    // the result of showing it again.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    // The same window must come back, not a second one.
    QVERIFY(showOther(other) == window);
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The widget and its native window each hold a state, so both are checked.
    QVERIFY(!window->windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
}

void ProgramWindowsTest::staleRankingOkLeavesTheNewBattle() {
    // A reference into the world, so the checks below see what placing the new battle writes
    // there.
    quarvex::TClassifica& ranking = form->world().classifica;
    ranking.kind[0] = "old.so";
    ranking.lastdeath[0] = 40;
    QWidget* window = showOther(Other::Ranking);
    QVERIFY(window->isVisible());
    QCOMPARE(child<QLabel>(window, "Label9")->text(), QStringLiteral("old.so"));

    // A new battle placed while the last one's ranking is still up.
    showOther(Other::New);
    // Three robots of one kind, which takes over kind 0 from "old.so" while the window still shows
    // the old name.
    placeBattle(QStringLiteral("grellox.so"), 3);
    QCOMPARE(quarvex::robotCount(form->world()), 3);
    QCOMPARE(ranking.kind[0], std::string("grellox.so"));

    // Button1 is the ranking's OK. The window showed the old battle, so it closes without emptying
    // the names of the new one.
    QTest::mouseClick(child<QPushButton>(window, "Button1"), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(ranking.kind[0], std::string("grellox.so"));

    // The new battle's own ranking, once shown, is the one its OK clears.
    form->world().classifica.lastdeath[0] = 9;
    form->formClass()->showRanking(ranking);
    QTest::mouseClick(child<QPushButton>(window, "Button1"), Qt::LeftButton);
    // This time the window showed the current battle, so OK empties the name.
    QCOMPARE(ranking.kind[0], std::string());
}

void ProgramWindowsTest::longKindNamesStopBeforeTheirCycle() {
    // A ranking of its own, with the unnamed slots empty; the world's is left out of it.
    quarvex::TClassifica ranking{};
    ranking.kind[0] = "a_very_long_plugin_name_that_never_ends_here.so";
    ranking.kind[1] = "short.so";
    // A six-digit cycle, so that the name has to make room for a wide number.
    ranking.lastdeath[0] = 123456;
    Tformclass* window = form->formClass();
    window->showRanking(ranking);
    auto* name = child<QLabel>(window, "Label9");
    auto* cycle = child<QLabel>(window, "Label17");
    QVERIFY(name->geometry().right() < cycle->geometry().left());
    // 0x2026 is the ellipsis character that ends a shortened name; the full name moves to the tool
    // tip.
    QVERIFY(name->text().endsWith(QChar(0x2026)));
    QCOMPARE(name->toolTip(), QString::fromStdString(ranking.kind[0]));
    QCOMPARE(child<QLabel>(window, "Label10")->text(), QStringLiteral("short.so"));
    // A name that fits gets no tool tip, as it would add nothing.
    QCOMPARE(child<QLabel>(window, "Label10")->toolTip(), QString());
}

// A plug-in's file name is someone else's to choose: markup, a newline or an
// escape sequence in it shows as written, escaped, and draws nothing.
void ProgramWindowsTest::hostileKindNamesShowAsWritten() {
    quarvex::TClassifica ranking{};
    ranking.kind[0] = "<b>bold</b>.so";
    // Drawn raw, the part after the newline would look like a ranking line of its own.
    ranking.kind[1] = "x\n1\xc2\xb0 forged.so";
    // ESC followed by [2J is the terminal sequence that clears the screen. The name is also long,
    // so it tests escaping together with shortening.
    ranking.kind[2] = "\x1b[2Jwipe_the_screen_and_then_some_more.so";
    Tformclass* window = form->formClass();
    window->showRanking(ranking);
    // Pairs each name label with the full escaped text expected in it; a doubled backslash stands
    // for one that is really shown.
    const struct {
        const char* label;
        const char* shown;
    } cases[] = {
        {"Label9", "<b>bold</b>.so"},
        {"Label10", "x\\x0a1\xc2\xb0 forged.so"},
        {"Label11", "\\x1b[2Jwipe_the_screen_and_then_some_more.so"},
    };
    for (const auto& c : cases) {
        auto* name = child<QLabel>(window, c.label);
        // With plain text the label cannot take the <b> in the first name for markup.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QVERIFY2(!name->text().contains(QLatin1Char('\n')) && !name->text().contains(QChar(0x1b)), c.label);
        const QString shown = QString::fromUtf8(c.shown);
        // Cut short or whole, the label begins with the escaped name.
        QString text = name->text();
        if (text.endsWith(QChar(0x2026))) {
            text.chop(1);
            QVERIFY2(shown.startsWith(text), c.label);
            // A tool tip may be drawn as rich text, so its content is read back through an HTML
            // parser before it is compared with the full name.
            QCOMPARE(QTextDocumentFragment::fromHtml(name->toolTip()).toPlainText(), shown);
        } else {
            QCOMPARE(text, shown);
        }
    }
}

void ProgramWindowsTest::tabFollowsTheFieldsTopToBottom() {
    showOther(Other::New);
    TNewDialog* dialog = form->newDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* list = child<TFileListBox>(dialog, "DllList");
    // Choosing a file enables the fields; Tab skips disabled widgets.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    auto* number = child<QLineEdit>(dialog, "numedit");
    number->setFocus();
    QTRY_VERIFY(number->hasFocus());
    const std::vector<QWidget*> order = {child<QComboBox>(dialog, "ComboColor"), child<QLineEdit>(dialog, "nrgedit"),
                                         child<QCheckBox>(dialog, "srccheckbox"),
                                         child<QPushButton>(dialog, "OKButton")};
    for (QWidget* next : order) {
        // The key goes to whatever has the focus now, so each step starts where the previous one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void ProgramWindowsTest::enterPressesOk() {
    showOther(Other::New);
    TNewDialog* dialog = form->newDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* list = child<TFileListBox>(dialog, "DllList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    auto* number = child<QLineEdit>(dialog, "numedit");
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("4"));
    // Return is pressed in the number box, not on the button, so OK has to act as the dialog's
    // default.
    QTest::keyClick(number, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(quarvex::robotCount(form->world()), 4);
}

void ProgramWindowsTest::newListIsReadOnEachOpening() {
    showOther(Other::New);
    TNewDialog* dialog = form->newDialog();
    auto* list = child<TFileListBox>(dialog, "DllList");
    QCOMPARE(list->count(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    child<QLineEdit>(dialog, "numedit")->setText(QStringLiteral("6"));
    // Closed without OK: the 6 has to survive in the roster all the same.
    dialog->close();

    // Built while the program runs.
    QVERIFY(copyGrellox(*folder, QStringLiteral("another_mind_with_a_name_longer_than_the_list.so")));
    showOther(Other::New);
    // The same list object is read again, so the pointer taken before closing is still good.
    QCOMPARE(list->count(), 2);
    // value(0) gives null for an empty result, which the check below catches.
    QListWidgetItem* added =
        list->findItems(QStringLiteral("another_mind_with_a_name_longer_than_the_list.so"), Qt::MatchExactly).value(0);
    QVERIFY(added);
    // A name longer than the list is wide can be read in full from its tool tip.
    QCOMPARE(added->toolTip(), added->text());
    // The roster's entry kept its value, and its file is still the one chosen.
    QCOMPARE(QString::fromStdString(dialog->selectedItemText()), QStringLiteral("grellox.so"));
    QCOMPARE(child<QLineEdit>(dialog, "numedit")->text(), QStringLiteral("6"));
    QVERIFY(dialog->roster().head() != nullptr);
}

void ProgramWindowsTest::timerArrowsRepeatWhenHeld() {
    auto* up = child<QToolButton>(form.get(), "btNext");
    QVERIFY(up->autoRepeat());
    QTest::mousePress(up, Qt::LeftButton);
    // Held well past the first repeat's delay.
    QTest::qWait(900);
    QTest::mouseRelease(up, Qt::LeftButton);
    // The interval starts at 1, so a single step would give 2; 3 or more proves that holding the
    // button repeated it.
    QVERIFY2(form->timer()->interval() >= 3, qPrintable(QString::number(form->timer()->interval())));
    QCOMPARE(child<QLabel>(form.get(), "timestat")->text(), QString::number(form->timer()->interval()));
}

void ProgramWindowsTest::wheelOverTheArrowsStepsTheTimer() {
    QWidget* arrows = child<QWidget>(form.get(), "UpDown1");
    // Sends the event straight to the arrows and returns once it is handled, so the interval can
    // be checked at once. Qt counts 120 units to a wheel notch.
    const auto turn = [&](int delta) {
        const QPointF at(8, 8);
        QWheelEvent wheel(at, arrows->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(arrows, &wheel);
    };
    // Three notches up from the starting 1 give 4.
    turn(3 * 120);
    QCOMPARE(form->timer()->interval(), 4);
    turn(60);  // half a notch: nothing yet
    QCOMPARE(form->timer()->interval(), 4);
    // The two halves add up to one notch, 60 + 60 = 120, and make one step.
    turn(60);
    QCOMPARE(form->timer()->interval(), 5);
    // Ten steps down from 5 would reach -5; the interval stops at 1.
    turn(-10 * 120);  // not below 1
    QCOMPARE(form->timer()->interval(), 1);
    QCOMPARE(child<QLabel>(form.get(), "timestat")->text(), QStringLiteral("1"));
}

void ProgramWindowsTest::f1ShowsTheKeys() {
    QString shown;
    // Set up before the key is sent, so that the box is read and accepted while it is on screen;
    // left open, it would hold up the test.
    QTimer::singleShot(0, this, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                // Title and text are joined by a newline, so the check for "Aiuto\n" below fixes
                // the whole title.
                shown = box->windowTitle() + u'\n' + box->text();
                box->accept();
            }
    });
    // A key of the program's works in its active window.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F1);
    // If no box appeared, shown is still empty and this fails.
    QVERIFY(shown.startsWith(QStringLiteral("Aiuto\n")));
    for (const char* key : {"F1", "Ctrl+R", "Ctrl+L", "Ctrl+S", "man quarvex"})
        QVERIFY2(shown.contains(QLatin1String(key)), key);
}

QTEST_MAIN(ProgramWindowsTest)
#include "program_windows_test.moc"
