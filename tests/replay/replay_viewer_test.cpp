// The replay viewer against the live window and against recordings whose
// deaths and identities are known: pictures, navigation, keys, the
// inspector across the table's compaction, exports.
#include <sqlite3.h>

#include <filesystem>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include "battle_fixture.h"
#include "recorder.h"
#include "replay/replay_folder.h"
#include "replay_viewer/replay_form.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

using namespace quarvex;

class ReplayViewerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void desktopRecordingDrawsLikeTheLiveWindow();
    void seekStepAndDeathJumpsLandOnTheRightTick();
    void keysDriveTheTimeline();
    void inspectorFollowsARobotAcrossCompaction();
    void populationChartSeeksWhereClicked();
    void exportsWriteTheArena();
    void commandLinePngSavesTheTickOrSaysWhatIsWrong();
    void commandLinePngOfCycleZeroIsTheStartingLayout();
    void aRecordingStoppedAtItsLimitShowsWhatItKept();
    void aResizedBattleReplaysAtEachTicksSize();
    void theProgramsRecordLimitStopsItsReplay();
    void theMindsDrawingsShowOnlyWhenAskedAndWhereTheyWereDrawn();
    void theInspectorShowsTheFollowedMindsTextAndStepsToItsChanges();

private:
    QTemporaryDir dir_;
    QString plain_, brains_;  // recordings of the test battle
    std::vector<replay::TTickRecord> live_;
};

namespace {

// A battle of grellox.so placed through the New dialog, as a user does.
void placeGrellox(TInitForm& form, const QString& number, const QString& energy) {
    TNewDialog* dialog = form.newDialog();
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    dialog->show();
    const QRect r = list->visualItemRect(list->findItems(QStringLiteral("grellox.so"), Qt::MatchExactly).first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("numedit")), number);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("nrgedit")), energy);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
}

}  // namespace

void ReplayViewerTest::initTestCase() {
    QVERIFY(dir_.isValid());
    plain_ = dir_.filePath(QStringLiteral("plain.qreplay"));
    brains_ = dir_.filePath(QStringLiteral("brains.qreplay"));
    live_ = test::runBattle(plain_.toStdString(), false, 3000);
    test::runBattle(brains_.toStdString(), true, 3000);
    QVERIFY(live_.back().frame.ended);
}

void ReplayViewerTest::desktopRecordingDrawsLikeTheLiveWindow() {
    QTemporaryDir plugins;
    QVERIFY(copyGrellox(plugins, QStringLiteral("grellox.so")));
    QVERIFY(copyGrellox(plugins, QStringLiteral("grellox2.so")));
    const QString folder = dir_.filePath(QStringLiteral("desktop"));
    TMessageRecorder messages;
    TInitForm form(messages, plugins.path());
    form.setReplayFolder(folder);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TNewDialog* dialog = form.newDialog();
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    const auto choose = [&](const QString& file, const QString& colour) {
        const QRect r = list->visualItemRect(list->findItems(file, Qt::MatchExactly).first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("numedit")), QStringLiteral("10"));
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("ComboColor"));
        combo->setCurrentIndex(combo->findText(colour));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("nrgedit")), QStringLiteral("100"));
    };
    dialog->show();
    choose(QStringLiteral("grellox.so"), QStringLiteral("Rosso"));
    choose(QStringLiteral("grellox2.so"), QStringLiteral("Blu"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    QCOMPARE(robotCount(form.world()), 20);

    // Follow robot 3 in the status window, so that the selection frame is
    // in the pictures too, and step to the end of the run.
    const TRobot& third = form.world().robots[3];
    form.FormMouseDown(int(third.x), int(third.y));
    QCOMPARE(form.world().selected, 3);
    const QRect arena(0, 25, 514, 344 - 25);  // below the toolbar: what the window shows of the canvas
    std::map<int32_t, QImage> shown;
    for (int t = 0; t < 2000 && !form.lastFrame().ended; ++t) {
        form.clockTimer();
        if (t % 7 == 0 || !form.lastFrame().deaths.empty())
            shown[form.lastFrame().cycle] = form.arenaImage().copy(arena);
    }
    QVERIFY(form.lastFrame().ended);
    QVERIFY(!form.replayPath().isEmpty());
    const std::vector<std::string> files = replay::listReplays(folder.toStdString());
    QCOMPARE(files.size(), size_t(1));
    QCOMPARE(QString::fromStdString(files[0]), form.replayPath());

    replay::TReplayForm viewer(form.replayPath());
    QCOMPARE(viewer.tickCount(), form.lastFrame().cycle);
    for (const auto& [cycle, image] : shown) {
        const int tick = viewer.file().indexOfCycle(cycle);
        QVERIFY(tick >= 0);
        viewer.seek(tick);
        QCOMPARE(viewer.picture().copy(arena), image);
    }
    QCOMPARE(viewer.file().events().back().type, replay::TEventType::End);
    QCOMPARE(viewer.file().ranking().size(), size_t(2));
}

void ReplayViewerTest::seekStepAndDeathJumpsLandOnTheRightTick() {
    replay::TReplayForm viewer(plain_);
    QCOMPARE(viewer.tickCount(), int(live_.size()));
    // The ticks with deaths, from the live run.
    std::vector<int> deaths;
    for (size_t t = 0; t < live_.size(); ++t)
        if (!live_[t].frame.deaths.empty()) deaths.push_back(int(t));
    QVERIFY(deaths.size() > 5);

    // Forward from the start through every death, back from the end.
    viewer.seek(0);
    for (int d : deaths) {
        viewer.nextDeath();
        QCOMPARE(viewer.tick(), d);
    }
    viewer.nextDeath();  // none left: stays
    QCOMPARE(viewer.tick(), deaths.back());
    viewer.seek(viewer.tickCount() - 1);
    for (auto it = deaths.rbegin(); it != deaths.rend(); ++it) {
        if (*it >= viewer.tickCount() - 1) continue;
        viewer.previousDeath();
        QCOMPARE(viewer.tick(), *it);
    }

    // Stepping back across a death shows what playing forward showed.
    const int death = deaths[deaths.size() / 2];
    viewer.seek(death - 3);
    std::vector<QImage> forward;
    for (int t = death - 3; t <= death + 3; ++t) {
        QCOMPARE(viewer.tick(), t);
        forward.push_back(viewer.picture());
        viewer.step(1);
    }
    for (int t = death + 3; t >= death - 3; --t) {
        viewer.seek(t + 1);
        viewer.step(-1);
        QCOMPARE(viewer.tick(), t);
        QCOMPARE(viewer.picture(), forward[size_t(t - (death - 3))]);
    }
    // Seeking far and stepping are kept inside the battle.
    viewer.seek(-50);
    QCOMPARE(viewer.tick(), 0);
    viewer.step(-1);
    QCOMPARE(viewer.tick(), 0);
    viewer.seek(1 << 30);
    QCOMPARE(viewer.tick(), viewer.tickCount() - 1);
    viewer.step(10);
    QCOMPARE(viewer.tick(), viewer.tickCount() - 1);
}

void ReplayViewerTest::keysDriveTheTimeline() {
    replay::TReplayForm viewer(plain_);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    // A key goes where the focus is, as a key pressed by a user does: no
    // control of the viewer may hold it and take the keys as its own.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        QTest::keyClick(focused, key, modifiers);
    };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } keys[] = {
        {Qt::Key_Right, Qt::NoModifier, 1},
        {Qt::Key_Right, Qt::ShiftModifier, 11},
        {Qt::Key_Right, Qt::ShiftModifier, 21},
        {Qt::Key_Left, Qt::NoModifier, 20},
        {Qt::Key_Left, Qt::ShiftModifier, 10},
        {Qt::Key_End, Qt::NoModifier, viewer.tickCount() - 1},
        {Qt::Key_Left, Qt::NoModifier, viewer.tickCount() - 2},
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_Left, Qt::ShiftModifier, 0},
    };
    for (const auto& k : keys) {
        press(k.key, k.modifiers);
        QCOMPARE(viewer.tick(), k.expected);
    }
    QVERIFY(!viewer.playing());
    press(Qt::Key_Space);
    QVERIFY(viewer.playing());
    QTRY_VERIFY(viewer.tick() > 0);
    press(Qt::Key_Space);
    QVERIFY(!viewer.playing());
    // 64x moves many ticks a beat.
    viewer.findChild<QComboBox*>(QStringLiteral("speed"))->setCurrentIndex(8);
    QCOMPARE(viewer.speed(), 64.0);
    const int from = viewer.tick();
    press(Qt::Key_Space);
    QTRY_VERIFY(viewer.tick() > from + 64);
    press(Qt::Key_Space);
    // After a cycle typed into "Vai al ciclo" the keys are the viewer's again.
    auto* box = viewer.findChild<QSpinBox*>(QStringLiteral("goToCycle"));
    press(Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClicks(box, QString::number(viewer.file().cycleAt(5)));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(viewer.tick(), 5);
    press(Qt::Key_Right);
    QCOMPARE(viewer.tick(), 6);
}

void ReplayViewerTest::inspectorFollowsARobotAcrossCompaction() {
    // A robot whose slot changes: one that outlives a robot before it.
    int moveTick = -1;
    int32_t id = -1;
    for (size_t t = 1; t < live_.size() && id < 0; ++t) {
        const auto& before = live_[t - 1].ids;
        const auto& after = live_[t].ids;
        for (size_t s = 0; s < after.size(); ++s) {
            if (s + 1 < before.size() && before[s + 1] == after[s] && after[s] != 2 /* not the source */) {
                id = after[s];
                moveTick = int(t);
                break;
            }
        }
    }
    QVERIFY(id >= 0);
    replay::TReplayForm viewer(brains_);
    viewer.show();
    // Click on it where the picture shows it, before its slot changes.
    viewer.seek(moveTick - 1);
    const auto& drawnIds = live_[size_t(moveTick - 2)].ids;
    const auto& drawn = live_[size_t(moveTick - 1)].frame.drawn;
    const size_t at = size_t(std::find(drawnIds.begin(), drawnIds.end(), id) - drawnIds.begin());
    QVERIFY(at < drawn.size());
    QVERIFY(viewer.followAt(int(drawn[at].x), int(drawn[at].y)));
    QCOMPARE(viewer.followed(), id);

    for (int t = moveTick - 1; t <= moveTick + 1; ++t) {
        viewer.seek(t);
        const replay::TTickRecord& tick = live_[size_t(t)];
        const int slot = replay::slotOfRobot(tick, id);
        QVERIFY(slot >= 0);
        QVERIFY(viewer.inspector()->title().startsWith(QStringLiteral("Robot %1 ").arg(id)));
        QCOMPARE(viewer.inspector()->readout("nrg"), QString::number(double(tick.brains[size_t(slot)].nrg), 'g', 9));
        QCOMPARE(viewer.inspector()->readout("fwd"), QString::number(tick.brains[size_t(slot)].fwd));
        // Its own counter in memory[1] changes every tick, its identity in memory[0] never.
        const std::vector<int> changed = viewer.inspector()->changedWords();
        QVERIFY(std::find(changed.begin(), changed.end(), 14) != changed.end());
        QVERIFY(std::find(changed.begin(), changed.end(), 13) == changed.end());
    }
    // After its death it is shown as dead.
    viewer.seek(viewer.tickCount() - 1);
    QVERIFY(viewer.inspector()->title().contains(QStringLiteral("morto")));
}

void ReplayViewerTest::populationChartSeeksWhereClicked() {
    replay::TReplayForm viewer(plain_);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    auto* chart = viewer.findChild<replay::TPopulationChart*>(QStringLiteral("population"));
    const int target = viewer.tickCount() / 3;
    const int x = chart->xOf(target);
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(x, chart->height() / 2));
    QCOMPARE(viewer.tick(), chart->tickAt(x));
    QVERIFY(std::abs(viewer.tick() - target) <= viewer.tickCount() / chart->width() + 1);
    // The chart's counts are the live table's.
    const replay::TBattleIndex& index = viewer.index();
    for (const int t : {0, target, viewer.tickCount() - 1}) {
        int alive = 0;
        for (int k = 0; k < 3; ++k) alive += index.alive(k, t);
        QCOMPARE(alive, live_[size_t(t)].frame.robotCount);
    }
}

void ReplayViewerTest::exportsWriteTheArena() {
    replay::TReplayForm viewer(plain_);
    viewer.seek(40);
    const QString png = dir_.filePath(QStringLiteral("tick.png"));
    QCOMPARE(viewer.savePng(png), QString());
    QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), viewer.picture());
    const QString webp = dir_.filePath(QStringLiteral("ticks.webp"));
    QCOMPARE(viewer.saveAnimation(webp, 40, 60), QString());
    QFile file(webp);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(16);
    QVERIFY(head.startsWith("RIFF"));
    QCOMPARE(head.mid(8, 4), QByteArray("WEBP"));
    QCOMPARE(viewer.tick(), 40);  // exporting does not move the viewer
    QVERIFY(!viewer.saveAnimation(QStringLiteral("/nonexistent/dir/x.webp"), 0, 3).isEmpty());
}

// quarvex-replay FILE --png CYCLE OUT.png as a script runs it: the tick's
// picture as the viewer shows it, or a message and a failing exit status,
// and nothing written. A tick that could not be read once opened a message
// box that nobody could close and left the program waiting for ever.
void ReplayViewerTest::commandLinePngSavesTheTickOrSaysWhatIsWrong() {
    replay::TReplayForm viewer(plain_);
    viewer.seek(40);
    const QImage tick40 = viewer.picture();
    const int cycle40 = viewer.file().cycleAt(40);
    const struct {
        const char* name;
        const char* damage;  // SQL run on a copy of the recording, or null
        int cycle;
        int exitCode;
        const char* message;  // part of what it prints, when it fails
    } cases[] = {
        {"a tick of the recording", nullptr, cycle40, 0, ""},
        {"another block damaged", "UPDATE blocks SET data = x'00112233' WHERE block = 0", cycle40, 0, ""},
        {"its block damaged", "UPDATE blocks SET data = x'00112233' WHERE block = 1", cycle40, 1,
         "the file is damaged"},
        {"its block of random bytes", "UPDATE blocks SET data = randomblob(300) WHERE block = 1", cycle40, 1,
         "the file is damaged"},
        {"no tick of that cycle", nullptr, -7, 1, "holds no tick of cycle -7"},
        {"no replay", "DROP TABLE ticks", cycle40, 1, "ticks is missing"},
    };
    for (const auto& c : cases) {
        const QString file = dir_.filePath(QStringLiteral("png-case.qreplay"));
        const QString out = dir_.filePath(QStringLiteral("png-case.png"));
        QFile::remove(file);
        QFile::remove(out);
        QVERIFY(QFile::copy(plain_, file));
        if (c.damage) {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, c.damage, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        QProcess program;
        program.start(QStringLiteral(QUARVEX_REPLAY_PATH),
                      {file, QStringLiteral("--png"), QString::number(c.cycle), out});
        QVERIFY2(program.waitForFinished(30000), c.name);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, c.name);
        QVERIFY2(program.exitCode() == c.exitCode,
                 qPrintable(QStringLiteral("%1: exit %2: %3").arg(c.name).arg(program.exitCode()).arg(err)));
        if (c.exitCode == 0) {
            QVERIFY2(QImage(out).convertToFormat(QImage::Format_RGB32) == tick40, c.name);
        } else {
            QVERIFY2(err.contains(QLatin1String(c.message)), qPrintable(QStringLiteral("%1: %2").arg(c.name, err)));
            QVERIFY2(!QFile::exists(out), c.name);
        }
    }
}

// --png 0: the robots where the population put them, each in its colour,
// and no robot's colour anywhere else; a recording that does not start
// with the battle has no layout to draw.
void ReplayViewerTest::commandLinePngOfCycleZeroIsTheStartingLayout() {
    const auto png = [&](const QString& file, int cycle, const QString& out) {
        QProcess program;
        program.start(QStringLiteral(QUARVEX_REPLAY_PATH),
                      {file, QStringLiteral("--png"), QString::number(cycle), out});
        program.waitForFinished(30000);
        return std::make_pair(program.exitCode(), QString::fromLocal8Bit(program.readAllStandardError()));
    };
    const QString out = dir_.filePath(QStringLiteral("layout.png"));
    const auto [code, err] = png(plain_, 0, out);
    QVERIFY2(code == 0, qPrintable(err));
    const QImage layout = QImage(out).convertToFormat(QImage::Format_RGB32);

    auto world = std::make_unique<TWorld>();
    test::populateBattle(*world);
    const auto boxOf = [&](int x, int y) {
        for (int i = 0; i < robotCount(*world); ++i) {
            const TRobot& r = world->robots[size_t(i)];
            if (std::abs(x - int(r.x)) <= 6 && std::abs(y - int(r.y)) <= 6) return i;
        }
        return -1;
    };
    const auto asColour = [](int32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); };
    std::vector<int> painted(size_t(robotCount(*world)), 0);
    for (int y = 0; y < layout.height(); ++y) {
        for (int x = 0; x < layout.width(); ++x) {
            const QRgb pixel = layout.pixel(x, y) | 0xFF000000u;
            const bool robotColour =
                pixel == asColour(test::kRed) || pixel == asColour(test::kGreen) || pixel == asColour(test::kBlue);
            if (!robotColour) continue;
            const int robot = boxOf(x, y);
            QVERIFY2(robot >= 0,
                     qPrintable(QStringLiteral("a robot's colour at (%1, %2), where none was placed").arg(x).arg(y)));
            if (pixel == asColour(world->robots[size_t(robot)].colour)) ++painted[size_t(robot)];
        }
    }
    for (size_t i = 0; i < painted.size(); ++i)
        QVERIFY2(painted[i] > 0, qPrintable(QStringLiteral("robot %1 is not drawn where it was placed").arg(i)));
    // Later ticks have moved the robots: the layout is not just any tick.
    replay::TReplayForm viewer(plain_);
    viewer.seek(40);
    QVERIFY(viewer.picture() != layout);

    // A recording whose first tick is not the battle's first.
    const QString cut = dir_.filePath(QStringLiteral("cut.qreplay"));
    QFile::remove(cut);
    QVERIFY(QFile::copy(plain_, cut));
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(cut.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "UPDATE ticks SET cycle = cycle + 5", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const QString none = dir_.filePath(QStringLiteral("none.png"));
    const auto [cutCode, cutErr] = png(cut, 0, none);
    QCOMPARE(cutCode, 1);
    QVERIFY2(cutErr.contains(QLatin1String("holds no tick of cycle 0")), qPrintable(cutErr));
    QVERIFY(!QFile::exists(none));
}

namespace {

// The test battle without attacks and with long lives, whole brains
// recorded into path up to limit bytes; the recording's error.
std::string recordPeaceful(const std::string& path, uint64_t limit, int ticks) {
    auto world = test::makeWorld();
    test::populateBattle(*world);
    for (int i = 0; i < kSlots && world->robots[size_t(i)].colour != 0; ++i) world->robots[size_t(i)].energy = 1.0e6f;
    test::FnMinds minds([](int slot, TBrain& b) {
        test::busyMind(slot, b);
        b.act = 0;
    });
    TFrame frame;
    replay::TReplayRecorder recorder(path, *world, "test", 5u, true, limit);
    recorder.prepare(frame);
    for (int t = 0; t < ticks; ++t) {
        recorder.openTick(frame);
        runTick(*world, frame, minds);
        recorder.addTick(frame);
    }
    recorder.finish(world->classifica);
    return recorder.error();
}

}  // namespace

void ReplayViewerTest::aRecordingStoppedAtItsLimitShowsWhatItKept() {
    const std::string whole = dir_.filePath(QStringLiteral("whole.qreplay")).toStdString();
    const std::string limited = dir_.filePath(QStringLiteral("limited.qreplay")).toStdString();
    QCOMPARE(recordPeaceful(whole, replay::kRecordLimit, 1500), std::string());
    const uint64_t limit = std::filesystem::file_size(whole) / 2;
    QCOMPARE(recordPeaceful(limited, limit, 1500), limited + ": " + replay::limitReached(limit));
    replay::TReplayForm full(QString::fromStdString(whole));
    replay::TReplayForm cut(QString::fromStdString(limited));
    QVERIFY(cut.tickCount() > 0);
    QVERIFY(cut.tickCount() < full.tickCount());
    // Its last tick, and one within its last block, as the whole file shows them.
    for (const int t : {cut.tickCount() - 1, cut.tickCount() / 2, 0}) {
        full.seek(t);
        cut.seek(t);
        QCOMPARE(cut.tick(), t);
        QCOMPARE(cut.picture(), full.picture());
    }
    // Seeking past its end stays on its last tick.
    cut.seek(1 << 30);
    QCOMPARE(cut.tick(), cut.tickCount() - 1);
}

QTEST_MAIN(ReplayViewerTest)
// A window resized during the battle: each tick replays at the size the
// window had then, pixel for pixel as the live window showed it, and the
// file says when the size changed.
void ReplayViewerTest::aResizedBattleReplaysAtEachTicksSize() {
    QTemporaryDir plugins;
    QVERIFY(copyGrellox(plugins, QStringLiteral("grellox.so")));
    const QString folder = dir_.filePath(QStringLiteral("resized"));
    TMessageRecorder messages;
    TInitForm form(messages, plugins.path());
    form.setReplayFolder(folder);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    placeGrellox(form, QStringLiteral("12"), QStringLiteral("900"));
    QCOMPARE(robotCount(form.world()), 12);

    // Ticks 0-39 at the start's size, then larger, then smaller than at
    // the start: the robots walk into the new room and are cut off again.
    const struct {
        int fromTick;
        QSize size;
    } sizes[] = {{0, form.size()}, {40, QSize(760, 560)}, {400, QSize(420, 300)}};
    std::map<int32_t, std::pair<QSize, QImage>> shown;  // by cycle
    for (int t = 0; t < 440 && !form.lastFrame().ended; ++t) {
        for (const auto& s : sizes)
            if (s.fromTick == t && form.size() != s.size) form.resize(s.size);
        form.clockTimer();
        const QSize size = form.size();
        if (t % 9 == 0 || t == 40 || t == 41 || t == 400)
            shown[form.lastFrame().cycle] = {size, form.arenaImage().copy(0, 25, size.width(), size.height() - 25)};
    }
    QVERIFY(!form.replayPath().isEmpty());
    form.flushRecording();

    replay::TReplayForm viewer(form.replayPath());
    const std::vector<replay::TArenaSize>& changes = viewer.file().arenaSizes();
    QCOMPARE(changes.size(), size_t(3));
    for (size_t k = 0; k < 3; ++k) {
        QCOMPARE(changes[k].tick, sizes[k].fromTick);
        QCOMPARE(QSize(changes[k].size.width, changes[k].size.height), sizes[k].size);
    }
    // The layout holds still: the arena takes the room of the largest size.
    const QWidget* arenaView = viewer.findChild<QWidget*>(QStringLiteral("arena"));
    QVERIFY(arenaView);
    QCOMPARE(arenaView->size(), QSize(760, 560));
    bool beyondTheStart = false;
    for (const auto& [cycle, expected] : shown) {
        const int tick = viewer.file().indexOfCycle(cycle);
        QVERIFY(tick >= 0);
        viewer.seek(tick);
        QCOMPARE(arenaView->size(), QSize(760, 560));
        const auto& [size, image] = expected;
        QCOMPARE(viewer.picture().size(), size);
        QCOMPARE(viewer.picture().copy(0, 25, size.width(), size.height() - 25), image);
        for (const TDrawnRobot& d : viewer.file().frame(tick).drawn)
            beyondTheStart =
                beyondTheStart || d.x >= float(sizes[0].size.width()) || d.y >= float(sizes[0].size.height());
    }
    QVERIFY2(beyondTheStart, "some robot walked beyond the first size, where the old viewer showed nothing");
}

// The pixels of the drawings: none while they are off, each shape over the
// tick's picture when on, in the viewer, its exports and --png --debug.
void ReplayViewerTest::theMindsDrawingsShowOnlyWhenAskedAndWhereTheyWereDrawn() {
    replay::TReplayForm viewer(plain_);
    const QRgb line = view::TArenaCanvas::colourOf(test::kHeadingLine).rgb();
    const QRgb circle = view::TArenaCanvas::colourOf(test::kSightCircle).rgb();
    const auto count = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
        return n;
    };
    const auto near = [](const QImage& image, float fx, float fy, QRgb colour) {
        const int cx = int(std::lround(fx)), cy = int(std::lround(fy));
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                if (image.valid(x, y) && (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u)) return true;
        return false;
    };
    int checked = 0;
    for (const int tick : {5, 40, 41, viewer.tickCount() / 2}) {
        viewer.setDrawings(false);
        viewer.seek(tick);
        const QImage plain = viewer.picture();
        QCOMPARE(count(plain, line), 0);
        QCOMPARE(count(plain, circle), 0);
        viewer.setDrawings(true);
        const QImage drawn = viewer.picture();
        QCOMPARE(drawn.size(), plain.size());
        const TFrame frame = viewer.file().frame(tick);
        QVERIFY(!frame.drawings.robots.empty());
        for (const TMindDrawing& d : frame.drawings.robots) {
            QVERIFY(!d.shapes.empty());
            const TDebugShape& heading = d.shapes[0];
            QCOMPARE(heading.kind, TShapeKind::line);
            // It starts where the robot stood, 12 pixels along its heading.
            if (frame.deaths.empty()) {
                const TDrawnRobot& robot = frame.drawn[size_t(d.slot)];
                QCOMPARE(heading.x1, robot.x);
                QCOMPARE(heading.y1, robot.y);
                QVERIFY(std::fabs(heading.x2 - (robot.x + 12.0f * std::cos(robot.heading))) < 1e-3f);
                QVERIFY(std::fabs(heading.y2 - (robot.y + 12.0f * std::sin(robot.heading))) < 1e-3f);
            }
            const QRect arena(frame.arena.left, frame.arena.top, frame.arena.right - frame.arena.left,
                              frame.arena.bottom - frame.arena.top);
            const float tipX = heading.x1 + (heading.x2 - heading.x1) * 0.8f;
            const float tipY = heading.y1 + (heading.y2 - heading.y1) * 0.8f;
            if (arena.adjusted(2, 2, -2, -2).contains(int(tipX), int(tipY))) {
                QVERIFY2(near(drawn, tipX, tipY, line),
                         qPrintable(QStringLiteral("tick %1 slot %2").arg(tick).arg(d.slot)));
                ++checked;
            }
        }
        // Outside the shapes the picture is the plain one.
        int changed = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != plain.pixel(x, y)) {
                    const QRgb p = drawn.pixel(x, y) | 0xFF000000u;
                    QVERIFY(p == (line | 0xFF000000u) || p == (circle | 0xFF000000u));
                    ++changed;
                }
        QVERIFY(changed > 0);
        QCOMPARE(viewer.pictureOf(tick), drawn);
        if (tick == 40) {
            const QString out = dir_.filePath(QStringLiteral("debug.png"));
            QProcess program;
            program.start(QStringLiteral(QUARVEX_REPLAY_PATH),
                          {plain_, QStringLiteral("--png"), QString::number(viewer.file().cycleAt(tick)), out,
                           QStringLiteral("--debug")});
            QVERIFY(program.waitForFinished(30000));
            QCOMPARE(program.exitCode(), 0);
            QCOMPARE(QImage(out).convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));
        }
    }
    QVERIFY(checked > 5);
}

void ReplayViewerTest::theInspectorShowsTheFollowedMindsTextAndStepsToItsChanges() {
    replay::TReplayForm viewer(plain_);
    // Every third robot writes; robot 1 never does.
    QVERIFY(viewer.file().textChanges(1).empty());
    viewer.follow(1);
    QCOMPARE(viewer.inspector()->mindText(), QString());
    QVERIFY(!viewer.laterText());
    int32_t writer = -1;
    std::vector<std::pair<int, std::string>> changes;
    for (int32_t id = 0; id < int32_t(viewer.file().header().robots.size()) && writer < 0; id += 3) {
        changes = viewer.file().textChanges(id);
        if (changes.size() >= 3) writer = id;
    }
    QVERIFY2(writer >= 0, "some robot's text changes twice");
    QCOMPARE(changes[0].first, 0);
    viewer.follow(writer);
    viewer.seek(0);
    QCOMPARE(viewer.inspector()->mindText(), QString::fromStdString(changes[0].second));
    QVERIFY(!viewer.earlierText());
    for (size_t k = 1; k < changes.size(); ++k) {
        QVERIFY(viewer.laterText());
        QCOMPARE(viewer.tick(), changes[k].first);
        QCOMPARE(viewer.inspector()->mindText(), QString::fromStdString(changes[k].second));
    }
    QVERIFY(!viewer.laterText());
    QVERIFY(viewer.earlierText());
    QCOMPARE(viewer.tick(), changes[changes.size() - 2].first);
    // The text of a tick between two changes is the earlier change's.
    if (changes[1].first - changes[0].first > 1) {
        viewer.seek(changes[0].first + 1);
        const std::string between = viewer.file()
                                        .frame(changes[0].first + 1)
                                        .drawings.find(slotOfRobot(viewer.file().tick(changes[0].first + 1), writer))
                                        ->text;
        QCOMPARE(viewer.inspector()->mindText(), QString::fromStdString(between));
        QCOMPARE(between, changes[0].second);
    }
}

// The program's --record-limit: the battle's replay stops growing there,
// and what it holds plays back; the battle itself goes on.
void ReplayViewerTest::theProgramsRecordLimitStopsItsReplay() {
    QTemporaryDir plugins;
    QVERIFY(copyGrellox(plugins, QStringLiteral("grellox.so")));
    const QString folder = dir_.filePath(QStringLiteral("limited"));
    constexpr uint64_t kLimit = 256 * 1024;
    TMessageRecorder messages;
    TInitForm form(messages, plugins.path());
    form.setReplayFolder(folder);
    form.setRecordLimit(kLimit);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    placeGrellox(form, QStringLiteral("60"), QStringLiteral("5000"));
    int ticks = 0;
    for (; ticks < 3000 && !form.lastFrame().ended; ++ticks) form.clockTimer();
    QCOMPARE(form.lastFrame().cycle, ticks);  // the battle went on past the recording's end
    QVERIFY(!form.replayPath().isEmpty());
    form.flushRecording();
    const uint64_t size = std::filesystem::file_size(form.replayPath().toStdString());
    QVERIFY2(size <= kLimit, qPrintable(QString::number(size)));
    replay::TReplayForm viewer(form.replayPath());
    QVERIFY(viewer.tickCount() > 0);
    QVERIFY2(viewer.tickCount() < ticks, qPrintable(QStringLiteral("%1 of %2").arg(viewer.tickCount()).arg(ticks)));
}

#include "replay_viewer_test.moc"
