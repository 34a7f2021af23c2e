// Set-ups that last: the New dialog's roster saved as a scenario file is
// the roster the runner reads, and opening that file places the same
// battle, robot for robot, ready for Play.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "recorder.h"
#include "runner/scenario.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

// Fills the New dialog through its real widgets, saves the roster to a JSON file, reads it back
// with readScenario and hands the result to openScenario, then checks the robots that end up in
// the world. Each test has its own temporary folder, and the sample plug-in is copied there before
// a window is built on that folder. Messages go to a recorder, so a refusal shows as a recorded
// entry and an accepted set-up as an empty list.
class ScenarioOpenTest : public QObject {
    Q_OBJECT
private slots:
    void savedRosterReopensAsTheSameBattle();
    void refusedEntryPlacesNothing();
    void uncolouredEntryIsSavedAsTheRunnerTakesIt();
};

namespace {

// The click picks the file and the edits after it belong to that file's entry, so two calls with
// different files leave two entries. `file` must be in the list, because first() has no answer for
// an empty result. When findText finds no match it gives -1, which leaves the combo with nothing
// selected.
void choose(TNewDialog* dialog, const QString& file, const QString& number, const QString& colour,
            const QString& energy, bool source) {
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    const QRect r = list->visualItemRect(list->findItems(file, Qt::MatchExactly).first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    auto* num = dialog->findChild<QLineEdit*>(QStringLiteral("numedit"));
    // Selected text is replaced by the typing; without this, "3" typed after an existing "10"
    // would give "103".
    num->selectAll();
    QTest::keyClicks(num, number);
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("ComboColor"));
    combo->setCurrentIndex(combo->findText(colour));
    auto* nrg = dialog->findChild<QLineEdit*>(QStringLiteral("nrgedit"));
    nrg->selectAll();
    QTest::keyClicks(nrg, energy);
    // A click toggles the box, so this sets it only if it starts unchecked.
    if (source) QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("srccheckbox")), Qt::LeftButton);
}

}  // namespace

void ScenarioOpenTest::savedRosterReopensAsTheSameBattle() {
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("a.so")));
    QVERIFY(copyGrellox(folder, QStringLiteral("b.so")));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The size must be set before saving: 600 and 400 come back as the scenario's width and
    // height, and later as the arena's right and bottom.
    form.resize(600, 400);
    form.NewButtonClick();
    TNewDialog* dialog = form.newDialog();
    choose(dialog, QStringLiteral("a.so"), QStringLiteral("3"), QStringLiteral("Rosso"), QStringLiteral("500"), false);
    choose(dialog, QStringLiteral("b.so"), QStringLiteral("2"), QStringLiteral("Blu"), QStringLiteral("800"), true);
    QVERIFY(messages.messages.empty());
    const std::string file = folder.filePath(QStringLiteral("saved.json")).toStdString();
    QCOMPARE(dialog->saveScenarioTo(file), std::string());

    // The runner's own reader takes it, entry for entry.
    const quarvex::TScenario scenario = quarvex::readScenario(file);
    QCOMPARE(scenario.width, 600);
    QCOMPARE(scenario.height, 400);
    QCOMPARE(scenario.roster.size(), size_t(2));
    QCOMPARE(scenario.roster[0].dllname, std::string("a.so"));
    QCOMPARE(scenario.roster[0].numtext, std::string("3"));
    QCOMPARE(scenario.roster[0].coltext, std::string("Rosso"));
    QCOMPARE(scenario.roster[0].nrgtext, std::string("500"));
    QCOMPARE(scenario.roster[0].source, false);
    QCOMPARE(scenario.roster[1].dllname, std::string("b.so"));
    QCOMPARE(scenario.roster[1].source, true);

    // The battle the dialog places with a seed, and the one the file opens
    // with that seed in a program started afresh, are the same.
    quarvex::TScenario seeded = scenario;
    // Both windows open this one copy, so random placement starts from the same seed in each.
    seeded.seed = 1234u;
    TMessageRecorder otherMessages;
    TInitForm reopened(otherMessages, folder.path());
    reopened.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reopened));
    QVERIFY(reopened.openScenario(seeded));
    QVERIFY(otherMessages.messages.empty());
    QCOMPARE(reopened.world().arena.right, 600);
    QCOMPARE(reopened.world().arena.bottom, 400);
    // Three robots of a.so and two of b.so.
    QCOMPARE(quarvex::robotCount(reopened.world()), 5);
    QCOMPARE(reopened.world().classifica.kind[0], std::string("a.so"));
    QCOMPARE(reopened.world().classifica.kind[1], std::string("b.so"));
    QVERIFY(!reopened.timer()->isActive());  // ready, not running

    // This window's dialog was already filled by hand; five robots, not ten, show that the file's
    // entries are not placed on top of those.
    QVERIFY(form.openScenario(seeded));
    QCOMPARE(quarvex::robotCount(form.world()), 5);
    for (int i = 0; i < 5; ++i) {
        // Compared slot by slot, so the same robots in another order would fail too.
        QCOMPARE(reopened.world().robots[i].x, form.world().robots[i].x);
        QCOMPARE(reopened.world().robots[i].y, form.world().robots[i].y);
        QCOMPARE(reopened.world().robots[i].energy, form.world().robots[i].energy);
        QCOMPARE(reopened.world().robots[i].colour, form.world().robots[i].colour);
    }
    // The reopened dialog holds the roster, to place it again with OK.
    const quarvex::TInventario* head = reopened.newDialog()->roster().head();
    // Exactly two entries. A failed QVERIFY leaves the test, so the lines below can follow the
    // pointers.
    QVERIFY(head && head->next && !head->next->next);
    QCOMPARE(head->nrgtext, std::string("500"));
    QCOMPARE(head->next->srcflag, uint8_t(1));
}

// An entry left without a colour paints its robots white; saved, it must
// stay a file the runner takes, placing the same white robots.
void ScenarioOpenTest::uncolouredEntryIsSavedAsTheRunnerTakesIt() {
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("a.so")));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.NewButtonClick();
    TNewDialog* dialog = form.newDialog();
    choose(dialog, QStringLiteral("a.so"), QStringLiteral("2"), QString(), QStringLiteral("500"), false);
    const std::string file = folder.filePath(QStringLiteral("white.json")).toStdString();
    QCOMPARE(dialog->saveScenarioTo(file), std::string());
    quarvex::TScenario scenario;
    // readScenario reports a file it rejects by throwing; caught here, the reason becomes the
    // test's failure text.
    try {
        scenario = quarvex::readScenario(file);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    scenario.seed = 7u;
    QVERIFY(form.openScenario(scenario));
    QCOMPARE(quarvex::robotCount(form.world()), 2);
    for (int i = 0; i < 2; ++i) QCOMPARE(form.world().robots[i].colour, 0xFFFFFF);
}

void ScenarioOpenTest::refusedEntryPlacesNothing() {
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("a.so")));
    quarvex::TScenario scenario;
    // Built by hand, so "abc" as the number reaches openScenario without passing through
    // readScenario. The plug-in file does exist, which leaves the number as the thing to refuse.
    scenario.roster.push_back(
        {"a.so", folder.filePath(QStringLiteral("a.so")).toStdString(), "a.so", "abc", "Rosso", "1000", false});
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    QVERIFY(!form.openScenario(scenario));
    QVERIFY(!messages.messages.empty());  // the dialog's own word on "abc"
    QCOMPARE(quarvex::robotCount(form.world()), 0);
}

// Supplies main and runs the private slots in declaration order. The include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ScenarioOpenTest)
#include "scenario_open_test.moc"
