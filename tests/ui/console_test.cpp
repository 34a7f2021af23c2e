// The Console: a library's output reaches it while the battle runs, each
// library on a page of its own, bounded per battle as the runner's capture
// is, with a note where output was cut; a new battle starts it afresh; the
// fault box opens it.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "plugin/guard/mind_worker.h"
#include "plugin/mind_fault.h"
#include "recorder.h"
#include "ui/console_log.h"
#include "ui/console_window.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/message_boxes.h"
#include "ui/newcod.h"

// Checks the path of a library's output at several levels: the log that bounds it, the console
// window that shows it in pages, the main window running a real library, and the message box that
// leads to the console. Each test builds its own objects and shares no state with the others, so
// they can run singly or in any order. The log test takes its cases from a data table, while the
// window tests drive widgets found by object name.
class ConsoleTest : public QObject {
    Q_OBJECT
private slots:
    void aFaultOpensOnTheFaultingLibrarysPage();
    void logKeepsTheFirstBytesOfTheBattle_data();
    void logKeepsTheFirstBytesOfTheBattle();
    void aLibrarysOutputReachesTheConsole();
    void cutOutputIsSaid();
    void faultBoxOpensTheConsole();
};

using Takes = std::vector<std::vector<quarvex::TMindOutput>>;
// What the log should hold for one library after all takes of a row: the text kept, and the bytes
// lost both to the log's own limit and to cuts reported with the takes.
struct Expected {
    std::string plugin, text;
    uint64_t dropped;
};
// Lets the test table store these types in its columns and QFETCH read them back.
Q_DECLARE_METATYPE(Takes)
Q_DECLARE_METATYPE(std::vector<Expected>)

void ConsoleTest::logKeepsTheFirstBytesOfTheBattle_data() {
    QTest::addColumn<Takes>("takes");
    QTest::addColumn<std::vector<Expected>>("expected");
    // The limit is 10 bytes.
    QTest::newRow("under the limit") << Takes{{{"a.so", "abc", 0}}, {{"a.so", "def", 0}}}
                                     << std::vector<Expected>{{"a.so", "abcdef", 0}};
    // The first take uses 7 of the 10 bytes, so "hij" still fits and "klm" is dropped. The later
    // "n" finds no room, which makes 4.
    QTest::newRow("over it across takes")
        << Takes{{{"a.so", "abcdefg", 0}}, {{"a.so", "hijklm", 0}}, {{"a.so", "n", 0}}}
        << std::vector<Expected>{{"a.so", "abcdefghij", 4}};
    // The 5 bytes already lost before the log count, but do not use up its room: after "abc"
    // another 7 bytes fit, and only "k" is dropped, giving 5 + 1 = 6.
    QTest::newRow("cut by the worker too")
        << Takes{{{"a.so", "abc", 5}}, {{"a.so", "defghijk", 0}}} << std::vector<Expected>{{"a.so", "abcdefghij", 6}};
    // Exactly 10 bytes fill a.so without dropping anything, and b.so still has its whole limit.
    QTest::newRow("each library its own") << Takes{{{"a.so", "0123456789", 0}, {"b.so", "x", 0}}, {{"b.so", "y", 0}}}
                                          << std::vector<Expected>{{"a.so", "0123456789", 0}, {"b.so", "xy", 0}};
    QTest::newRow("silent libraries are left out")
        << Takes{{{"a.so", "", 0}}, {{"b.so", "z", 0}}} << std::vector<Expected>{{"b.so", "z", 0}};
}

void ConsoleTest::logKeepsTheFirstBytesOfTheBattle() {
    QFETCH(Takes, takes);
    QFETCH(std::vector<Expected>, expected);
    quarvex::ui::TConsoleLog log(10);
    for (const auto& take : takes) log.add(take);
    // Comes before the loop because a failed QCOMPARE leaves the test, so the indexing below stays
    // in range. Libraries are compared by position, so their order counts too.
    QCOMPARE(log.libraries().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(log.libraries()[i].plugin, expected[i].plugin);
        QCOMPARE(log.libraries()[i].text, expected[i].text);
        QCOMPARE(log.libraries()[i].dropped, expected[i].dropped);
    }
    log.clear();
    QVERIFY(log.libraries().empty());
}

void ConsoleTest::aLibrarysOutputReachesTheConsole() {
    QTemporaryDir folder;
    // The copy's name matters: the console names the page after it.
    QVERIFY(QFile::copy(QStringLiteral(QUARVEX_PACE3_PATH), folder.filePath(QStringLiteral("pace.so"))));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TNewDialog* dialog = form.newDialog();
    // Sets up and starts a battle of two robots from the only file in the folder, then runs a
    // single tick. setText replaces what the field held, so the second call enters the same number
    // as the first.
    const auto battle = [&] {
        form.NewButtonClick();
        auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        dialog->findChild<QLineEdit*>(QStringLiteral("numedit"))->setText(QStringLiteral("2"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
        form.StepButtonClick();
    };
    battle();
    // Ctrl+L, with the battle paused after its first tick.
    // OK hands the keys back to the main window.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
    TConsoleWindow* console = form.console();
    QVERIFY(console->isVisible());
    QCOMPARE(console->windowTitle(), QStringLiteral("Console"));
    // Polled while events are processed, since the output need not have arrived when the step
    // returns.
    QTRY_COMPARE(console->pageText(QStringLiteral("pace.so")), QStringLiteral("pace 3\n"));
    auto* pages = console->findChild<QTabWidget*>(QStringLiteral("consolePages"));
    QCOMPARE(pages->count(), 1);
    QCOMPARE(pages->tabText(0), QStringLiteral("pace.so"));

    // Live: it fills while the console is open, without asking again. The
    // library says its line once per worker, so a new battle shows it anew
    // only once a new worker has said it; the old battle's page is gone.
    console->clear();
    QCOMPARE(pages->count(), 0);
    // QFile::copy does not overwrite, so the old file has to go before the same library is put
    // back under its name.
    QFile(folder.filePath(QStringLiteral("pace.so"))).remove();
    QVERIFY(QFile::copy(QStringLiteral(QUARVEX_PACE3_PATH), folder.filePath(QStringLiteral("pace.so"))));
    battle();
    QTRY_COMPARE(console->pageText(QStringLiteral("pace.so")), QStringLiteral("pace 3\n"));
}

void ConsoleTest::cutOutputIsSaid() {
    TConsoleWindow console(nullptr);
    // Leaves room for exactly 4 more bytes, so the next piece crosses the limit in its middle.
    const std::string head(quarvex::kOutputLimit - 4, 'x');
    console.add({{"loud.so", head, 0}});
    QVERIFY(!console.pageText(QStringLiteral("loud.so")).contains(QStringLiteral("tagliata")));
    // Of these 8 bytes "abcd" fits and 4 are dropped; with the 100 reported alongside, the note
    // must say 104.
    console.add({{"loud.so", "abcdefgh", 100}});
    const QString shown = console.pageText(QStringLiteral("loud.so"));
    QVERIFY(shown.startsWith(QString::fromStdString(head) + QStringLiteral("abcd\n")));
    QVERIFY(shown.endsWith(QStringLiteral("[uscita tagliata: altri 104 byte non mostrati]")));
    // Said once, with the count brought up to date.
    console.add({{"loud.so", "", 6}});
    const QString later = console.pageText(QStringLiteral("loud.so"));
    QCOMPARE(later.count(QStringLiteral("tagliata")), 1);
    QVERIFY(later.endsWith(QStringLiteral("altri 110 byte non mostrati]")));
}

void ConsoleTest::aFaultOpensOnTheFaultingLibrarysPage() {
    TConsoleWindow console(nullptr);
    console.add({{"a.so", "a\n", 0}, {"b.so", "b\n", 0}, {"c.so", "c\n", 0}});
    // The first page added stays in front when others follow.
    QCOMPARE(console.shownPage(), QStringLiteral("a.so"));
    console.showPage("b.so");
    QCOMPARE(console.shownPage(), QStringLiteral("b.so"));
    console.showPage("gone.so");  // no page: the one in front stays
    QCOMPARE(console.shownPage(), QStringLiteral("b.so"));
}

void ConsoleTest::faultBoxOpensTheConsole() {
    TMessageBoxes boxes;
    int opened = 0;
    std::string openedFor;
    boxes.setConsole([&](const std::string& plugin) {
        ++opened;
        openedFor = plugin;
    });
    QStringList buttons;
    // Has to be called before showMessage, which does not return until its box is closed. The zero
    // timer fires in the box's own event loop, finds the visible box and presses the button with
    // the given text. The text is captured by value because press has returned by then.
    const auto press = [&buttons](const QString& which) {
        QTimer::singleShot(0, [&buttons, which] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    buttons.clear();
                    // The button texts are noted before the click, which closes the box.
                    for (QAbstractButton* b : box->buttons()) buttons << b->text();
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == which) b->click();
                }
        });
    };
    press(QStringLiteral("Console"));
    boxes.showMessage(std::string(quarvex::kMindFaultMessage) + "\nSIGSEGV", "null_mind.so");
    // The handler has already run when showMessage returns, so nothing needs to be awaited here.
    QCOMPARE(opened, 1);
    QCOMPARE(openedFor, std::string("null_mind.so"));  // to open on its page
    QVERIFY(buttons.contains(QStringLiteral("OK")));
    press(QStringLiteral("OK"));
    boxes.showMessage(std::string(quarvex::kMindFaultMessage) + "\nSIGSEGV", "null_mind.so");
    // Closing the box with OK leaves the count from the first box unchanged.
    QCOMPARE(opened, 1);
    // Other messages have no Console to offer.
    press(QStringLiteral("OK"));
    // A library name is passed here as well, so the name alone does not bring up the Console
    // button.
    boxes.showMessage("not enough memory left for another mind worker", "a.so");
    QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
}

QTEST_MAIN(ConsoleTest)
#include "console_test.moc"
