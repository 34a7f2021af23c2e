// The viewer as a user meets it: where a click on the timeline lands, a
// cycle typed in, letting go of a robot, a layout that stays put while it
// plays, one language everywhere, the list of battles, exports and an end
// by signal that leaves the file as it was.
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <csignal>

#include "battle_fixture.h"
#include "replay_viewer/battle_summary.h"
#include "replay_viewer/export_folder.h"
#include "replay_viewer/replay_form.h"
#include "replay_viewer/replay_list.h"
#include "replay_viewer/timeline.h"

using namespace quarvex;

// Drives the replay viewer, its battle list and its command line the way a user or a script would,
// and checks what comes back. The setup slot records two battles into a temporary folder, and the
// tests then open, copy or pass to a child process one of those files. Widgets are reached by
// object name and moved with simulated clicks and keys, so a renamed widget or a changed text
// breaks tests here. Tests that need another state of file, such as a recording still open or
// dropped halfway, record it themselves in a folder of their own.
class ViewerUseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void timelineClickLandsOnTheTickUnderIt();
    // Qt Test pairs this slot with the test of the same name by its _data suffix and runs that
    // test once per row; renaming one without the other parts them.
    void typedCycleIsGoneTo_data();
    void typedCycleIsGoneTo();
    void escapeAndEmptyArenaLetGo();
    void followFrameIsWhite();
    void layoutStaysPutFromFirstToLastTick();
    void everyVisibleStringIsItalian();
    void brainTableShowsItsWordsWithoutScrollingSideways();
    void battleListSaysWhatEachHolds();
    void longKindNamesAreCutInTheList();
    void exportsStartInPicturesThenTheLastFolder();
    void commandLineWebPHoldsEachTick();
    void commandLineExportsNeedNoDisplay();
    void signalLeavesTheFileAsItWas_data();
    void signalLeavesTheFileAsItWas();

private:
    // Holds the recordings and the exports written by the command-line tests; QTemporaryDir
    // deletes the folder when the test object goes.
    QTemporaryDir dir_;
    QString finished_;  // a whole battle, brains recorded
    QString long_;      // a long one: two robots of great energy outlive the rest
};

namespace {

// The fixture's battle, with two robots that live on for `ticks` ticks.
void recordLongBattle(const std::string& path, int ticks) {
    auto world = test::makeWorld();
    test::populateBattle(*world);
    world->robots[0].energy = 1.0e6f;
    world->robots[1].energy = 1.0e6f;
    TFrame frame;
    replay::TReplayRecorder recorder(path, *world, "test", 5u, true);
    recorder.prepare(frame);
    test::FnMinds minds(test::busyMind);
    for (int t = 0; t < ticks && !frame.ended; ++t) {
        runTick(*world, frame, minds);
        recorder.addTick(frame);
    }
    // The ranking goes in last, once no more ticks follow. A recording dropped without this call
    // is the one the battle list shows as "interrotta".
    recorder.finish(world->classifica);
}

}  // namespace

// Runs once before the other slots, which count on both files being there. Test mode comes first
// so that settings written later go to Qt's test locations and not to the user's own.
void ViewerUseTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir_.isValid());
    finished_ = dir_.filePath(QStringLiteral("finished.qreplay"));
    test::runBattle(finished_.toStdString(), true, 3000);
    long_ = dir_.filePath(QStringLiteral("long.qreplay"));
    // The layout test asks for at least 10000 ticks, so that its last cycles have five digits;
    // 12000 leaves some room above that.
    recordLongBattle(long_.toStdString(), 12000);
}

// Checks the two rules of a click: away from the death marks it goes to the tick drawn under the
// pointer, on a mark or one pixel beside it to a death. The window gets a fixed size and is waited
// for, as the pixel sums below need the timeline's real width.
void ViewerUseTest::timelineClickLandsOnTheTickUnderIt() {
    replay::TReplayForm viewer(finished_);
    viewer.resize(1200, 800);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    auto* timeline = viewer.findChild<replay::TTimeline*>(QStringLiteral("timeline"));
    const std::vector<int>& deaths = viewer.index().deathTicks();
    // With at least four deaths the three picked further down are different entries: for a size of
    // 4 they are indexes 1, 2 and 3.
    QVERIFY(deaths.size() > 3);
    const int y = timeline->height() / 2;
    // True within three pixels of a mark, where a click may be drawn to the death instead of the
    // plain tick. Such positions are left out of the first loop.
    const auto nearDeath = [&](int x) {
        for (int d : deaths)
            if (std::abs(timeline->xOfTick(d) - x) <= 3) return true;
        return false;
    };
    // Away from the marks: the tick under the pointer, whatever the
    // current one (ahead of it and behind it).
    int checked = 0;
    // The order makes the viewer jump back from the end, then forward, then back again, so a click
    // that depended on the current tick would show up.
    for (int tick : {viewer.tickCount() - 1, 0, viewer.tickCount() / 3, viewer.tickCount() / 2, 5}) {
        const int x = timeline->xOfTick(tick);
        if (nearDeath(x)) continue;
        QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(x, y));
        // The click is delivered before mouseClick returns, so the new tick can be read at once.
        // It has to agree with the timeline's own mapping from pixel to tick.
        QCOMPARE(timeline->tickAt(x), viewer.tick());
        // Within the pixel that tick's column covers.
        QVERIFY2(std::abs(timeline->xOfTick(viewer.tick()) - x) <= 1, qPrintable(QString::number(viewer.tick())));
        // Several ticks can share one pixel, so the click need not give back the very tick aimed
        // at. The allowance is the ticks per pixel, rounded down, plus one: 3000 ticks on a bar
        // 1200 wide would allow 2 + 1 = 3.
        QVERIFY(std::abs(viewer.tick() - tick) <= std::max(1, viewer.tickCount() / timeline->width() + 1));
        ++checked;
    }
    // Positions near a mark are skipped without failing, so this keeps the loop from passing with
    // hardly anything tested.
    QVERIFY(checked >= 3);
    // On a death mark, or a pixel beside it: that death.
    for (int d : {deaths[1], deaths[deaths.size() / 2], deaths.back()}) {
        for (int off : {0, 1, -1}) {
            // Going back to the start makes the next click do the moving; otherwise a click that
            // did nothing would pass on the death reached by the one before.
            viewer.seek(0);
            QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(timeline->xOfTick(d) + off, 3));
            QVERIFY(std::find(deaths.begin(), deaths.end(), viewer.tick()) != deaths.end());
            // Compares pixels and not ticks, because two deaths can fall on the same or
            // neighbouring columns and the click may then rightly pick either.
            QVERIFY(std::abs(timeline->xOfTick(viewer.tick()) - timeline->xOfTick(d)) <= 1);
        }
    }
}

void ViewerUseTest::typedCycleIsGoneTo_data() {
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("cycle");  // -1: the last
    QTest::newRow("first") << 1 << 1;
    QTest::newRow("middle") << 123 << 123;
    // The last cycle depends on the recorded battle and is unknown until the file is open, so -1
    // stands in for it in both columns.
    QTest::newRow("the last") << -1 << -1;
}

// Goes through the keyboard alone: Ctrl+G to reach the box, the digits, then Return. The result is
// read both from the viewer's tick and from the position label, so the two cannot drift apart.
void ViewerUseTest::typedCycleIsGoneTo() {
    QFETCH(int, typed);
    QFETCH(int, cycle);
    replay::TReplayForm viewer(finished_);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // Ticks are positions in the file, cycles are the battle's own numbers; cycleAt turns one into
    // the other, and the last tick is tickCount() - 1.
    const int expected = cycle < 0 ? viewer.file().cycleAt(viewer.tickCount() - 1) : cycle;
    if (typed < 0) typed = expected;
    auto* box = viewer.findChild<QSpinBox*>(QStringLiteral("goToCycle"));
    // Keyboard focus needs an active window, not just a visible one; without this wait the focus
    // check below could fail for reasons outside the viewer.
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QTest::keyClick(&viewer, Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(box->hasFocus());
    // Nothing empties the box first, so the digits have to take the place of any number already in
    // it for the right cycle to come out.
    QTest::keyClicks(box, QString::number(typed));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(viewer.file().cycleAt(viewer.tick()), expected);
    // The space after the number matters: without it an expected 12 would also accept a label that
    // says "Ciclo 123".
    QVERIFY(viewer.findChild<QLabel*>(QStringLiteral("position"))
                ->text()
                .startsWith(QStringLiteral("Ciclo %1 ").arg(expected)));
}

// Letting go is tried in two ways, with Escape and with a click on empty ground. The robot is
// followed afresh before the second, or that click would have nothing to undo.
void ViewerUseTest::escapeAndEmptyArenaLetGo() {
    replay::TReplayForm viewer(finished_);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QWidget* arena = viewer.findChild<QWidget*>(QStringLiteral("arena"));
    const TFrame& frame = viewer.file().tick(0).frame;
    // Clicks at the robot's drawn coordinates as they are, so this relies on the arena showing the
    // battle unscaled, one pixel to one unit. The inspector's title must change along with the
    // followed robot.
    const auto followFirst = [&] {
        QTest::mouseClick(arena, Qt::LeftButton, {}, QPoint(int(frame.drawn[0].x), int(frame.drawn[0].y)));
        QVERIFY(viewer.followed() >= 0);
        QVERIFY(viewer.inspector()->title().startsWith(QStringLiteral("Robot ")));
    };
    followFirst();
    QTest::keyClick(&viewer, Qt::Key_Escape);
    QCOMPARE(viewer.followed(), -1);
    QVERIFY(viewer.inspector()->title().startsWith(QStringLiteral("Clicca su un robot")));
    followFirst();
    QTest::mouseClick(arena, Qt::LeftButton, {},
                      QPoint(arena->width() - 2, arena->height() - 2));  // a corner no robot reaches
    QCOMPARE(viewer.followed(), -1);
}

// Grabs the arena as an image and reads one column of pixels where the frame's left edge must be.
// The robot is followed first, as the frame belongs to the followed one.
void ViewerUseTest::followFrameIsWhite() {
    replay::TReplayForm viewer(finished_);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    const TDrawnRobot d = viewer.file().tick(0).frame.drawn[0];
    QVERIFY(viewer.followAt(int(d.x), int(d.y)));
    QWidget* arena = viewer.findChild<QWidget*>(QStringLiteral("arena"));
    const QImage shown = arena->grab().toImage();
    // The frame's left edge, beside the robot's body.
    const QRect box(int(d.x) - 5, int(d.y) - 5, 11, 11);
    // For a robot at x = 100 the body's box spans 95 to 105 and the frame 92 to 107. The same sums
    // give 16 rows from top to bottom, since QRect counts both edges as inside.
    const QRect frame = box.adjusted(-3, -3, 2, 2);
    int white = 0, other = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
        const QColor c = shown.pixelColor(frame.left(), y);
        (c.rgb() == qRgb(255, 255, 255) ? white : other)++;
    }
    // One pixel of another colour in that column is enough to fail, so the edge has to be unbroken
    // as well as white.
    QVERIFY2(white > 0 && other == 0, qPrintable(QStringLiteral("%1 white, %2 not").arg(white).arg(other)));
}

// Compares the geometry at the first tick with that at the last, where the cycle numbers are
// longest and the followed robot's header has grown by its death.
void ViewerUseTest::layoutStaysPutFromFirstToLastTick() {
    replay::TReplayForm viewer(long_);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.tickCount() >= 10000);  // five-digit cycles at the end
    // A robot that dies before the end, so that the last tick's header is
    // the dead robot's.
    const TDrawnRobot d = viewer.file().tick(0).frame.drawn[5];
    QVERIFY(viewer.followAt(int(d.x), int(d.y)));
    viewer.seek(0);
    // Layout changes are carried out through posted events. Unless these run before measuring,
    // here and after the second seek, the rectangles read could be old ones and agree for no good
    // reason.
    QApplication::processEvents();
    const int width = viewer.width();
    const QRect inspector = viewer.inspector()->geometry();
    const QRect position = viewer.findChild<QLabel*>(QStringLiteral("position"))->geometry();
    viewer.seek(viewer.tickCount() - 1);
    QApplication::processEvents();
    QCOMPARE(viewer.width(), width);
    QCOMPARE(viewer.inspector()->geometry(), inspector);
    QCOMPARE(viewer.findChild<QLabel*>(QStringLiteral("position"))->geometry(), position);
    // No text is cut: the header of a dead robot fits its label.
    auto* title = viewer.inspector()->findChild<QLabel*>(QStringLiteral("inspectorTitle"));
    // Shows that the robot picked did die before the end; had it lived, the header would be the
    // short one and the fit below would prove little.
    QVERIFY(title->text().contains(QStringLiteral("morto al ciclo")));
    // Asks the font how tall the text becomes when wrapped to the label's width, and compares that
    // with the height the label really has.
    const QRect needed = title->fontMetrics().boundingRect(title->contentsRect(), Qt::TextWordWrap, title->text());
    QVERIFY2(needed.height() <= title->contentsRect().height(), qPrintable(title->text()));
    auto* pos = viewer.findChild<QLabel*>(QStringLiteral("position"));
    QVERIFY(pos->fontMetrics().horizontalAdvance(pos->text()) <= pos->contentsRect().width());
}

// Any text shown must be empty, in one of the two lists, or match one of the patterns. Strays are
// gathered and reported together at the end, so one run names them all. A new text in the viewer
// has to be added here too.
void ViewerUseTest::everyVisibleStringIsItalian() {
    // The viewer's texts, each in the program's language. Names of the
    // brain's words are those of the mind kit's header, the same in every
    // language; numbers and symbols say nothing in any.
    const QStringList words = {"nrg",   "vel",     "senang",  "sencol", "hitby", "sendist", "col",
                               "senid", "hit",     "sennrg",  "sensrc", "ear",   "dir",     "fwd",
                               "back",  "strafep", "strafem", "turnp",  "turnm", "newcol",  "act"};
    const QStringList texts = {"Primo ciclo (Home)",
                               "Morte precedente",
                               "Un ciclo indietro (Sinistra; Maiusc: 10)",
                               "Play / Pausa (Spazio)",
                               "Un ciclo avanti (Destra; Maiusc: 10)",
                               "Morte successiva",
                               "Ultimo ciclo (Fine)",
                               "Salva questo ciclo come PNG",
                               "Salva una serie di cicli come WebP animato",
                               "Vai al ciclo",
                               "Scrivi un ciclo e premi Invio (Ctrl+G)",
                               "Velocità",
                               "Energia nel corso della battaglia",
                               "Parola",
                               "Reale",
                               "Intero",
                               "Le 108 parole del cervello; in giallo quelle cambiate in questo ciclo",
                               "Clicca su un robot per seguirlo (Esc: smetti)",
                               "Apri",
                               "Annulla",
                               "Altro file…",
                               "Disegni delle menti (Ctrl+D)",
                               "Ciclo precedente in cui il testo della mente cambia",
                               "Ciclo successivo in cui il testo della mente cambia",
                               "Il testo che la mente ha scritto in questo ciclo"};
    // The patterns are anchored at both ends, because hasMatch is content with a match anywhere:
    // without the anchors a foreign sentence holding a known piece would slip through.
    const QList<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral("^[-+0-9.,e ×¼½|◀▶✝❚✎]*(PNG|WebP)?$")),  // numbers, symbols, formats
        QRegularExpression(QStringLiteral("^Quarvex, registrazione: .+\\.qreplay$")),
        QRegularExpression(QStringLiteral("^Ciclo \\d+   \\(\\d+ di \\d+\\)   Robot \\d+$")),
        QRegularExpression(QStringLiteral("^Robot \\d+ \\(.+\\.so\\), ciclo \\d+(: morto al ciclo \\d+)?$")),
        QRegularExpression(QStringLiteral("^\\d+ (memory\\[\\d+\\]|[a-z]+)$")),
        QRegularExpression(QStringLiteral("^Robot vivi per tipo; clicca per andare a un ciclo(\\n.+\\.so)*$")),
        QRegularExpression(QStringLiteral("^Battaglie registrate( in .+, dalla più recente:)?$")),
        QRegularExpression(
            QStringLiteral("^Nessuna battaglia registrata in .+\\. Scegli un file con «Altro file…»\\.$")),
        QRegularExpression(QStringLiteral(
            "^.+\\.qreplay\\n    .+   ·   \\d+ cicli   ·   (vince .+\\.so|● in registrazione|interrotta)$")),
    };
    QStringList foreign;
    const auto check = [&](const QString& text, QObject* where) {
        if (text.isEmpty() || texts.contains(text) || words.contains(text)) return;
        for (const QRegularExpression& p : patterns)
            if (p.match(text).hasMatch()) return;
        foreign << QStringLiteral("%1: \"%2\"").arg(where->objectName(), text);
    };
    // findChildren goes down through all levels and includes hidden widgets, but not the top one,
    // which is therefore put in front. Tables are expected to have a header item in each column
    // and an item in the first cell of each row.
    const auto walk = [&](QWidget* top) {
        check(top->windowTitle(), top);
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* w : all) {
            check(w->toolTip(), w);
            // What a mind wrote is its author's, in any language.
            if (auto* l = qobject_cast<QLabel*>(w); l && l->objectName() != QLatin1String("mindText"))
                check(l->text(), w);
            if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b->text(), w);
            if (auto* c = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < c->count(); ++i) check(c->itemText(i), w);
            if (auto* s = qobject_cast<QSpinBox*>(w)) check(s->prefix() + s->suffix(), w);
            if (auto* t = qobject_cast<QTableWidget*>(w)) {
                for (int c = 0; c < t->columnCount(); ++c) check(t->horizontalHeaderItem(c)->text(), w);
                // The first column alone is checked, as it holds the words' names.
                for (int r = 0; r < t->rowCount(); ++r) check(t->item(r, 0)->text(), w);
            }
            if (auto* list = qobject_cast<QListWidget*>(w))
                for (int r = 0; r < list->count(); ++r) check(list->item(r)->text(), w);
        }
    };
    replay::TReplayForm viewer(finished_);
    viewer.show();
    walk(&viewer);
    const TDrawnRobot d = viewer.file().tick(0).frame.drawn[0];
    // Following a robot changes the inspector's texts, so the same window is walked again here,
    // and once more at the last tick for the header of a dead robot.
    QVERIFY(viewer.followAt(int(d.x), int(d.y)));
    walk(&viewer);
    viewer.seek(viewer.tickCount() - 1);  // dead by then
    walk(&viewer);

    QTemporaryDir folder;
    QVERIFY(QFile::copy(finished_, folder.filePath(QStringLiteral("2027-01-05_01-00-00.qreplay"))));
    replay::TReplayList list(folder.path());
    walk(&list);
    // An empty folder brings up the list's other heading, which the walk over a filled one would
    // not meet.
    QTemporaryDir empty;
    replay::TReplayList none(empty.path());
    walk(&none);
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u'\n')));
}

// Measures the texts in the table's own font and compares them with the column widths, then the
// sum of the widths with the viewport. A hidden scroll bar alone would not show that a column cuts
// its text.
void ViewerUseTest::brainTableShowsItsWordsWithoutScrollingSideways() {
    replay::TReplayForm viewer(finished_);
    viewer.resize(1000, 900);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    const TDrawnRobot d = viewer.file().tick(0).frame.drawn[5];
    QVERIFY(viewer.followAt(int(d.x), int(d.y)));
    viewer.seek(10);
    auto* table = viewer.inspector()->findChild<QTableWidget*>(QStringLiteral("brainWords"));
    QCOMPARE(table->rowCount(), 108);
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    // Every column whole: the widest text of each fits.
    int used = 0;
    for (int c = 0; c < table->columnCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            widest = std::max(widest, table->fontMetrics().horizontalAdvance(table->item(r, c)->text()));
        // Six pixels are asked for beyond the widest text: one 50 wide needs a column of at least
        // 56.
        QVERIFY2(widest + 6 <= table->columnWidth(c), qPrintable(QString::number(c)));
        used += table->columnWidth(c);
    }
    QVERIFY2(used <= table->viewport()->width(), qPrintable(QStringLiteral("%1 > %2 (%3 %4 %5)")
                                                                .arg(used)
                                                                .arg(table->viewport()->width())
                                                                .arg(table->columnWidth(0))
                                                                .arg(table->columnWidth(1))
                                                                .arg(table->columnWidth(2))));
    // Many rows at once.
    const int visible = table->viewport()->height() / table->rowHeight(0);
    QVERIFY2(visible >= 20, qPrintable(QString::number(visible)));
    // The words that changed in this tick stay marked while it is shown.
    const std::vector<int> changed = viewer.inspector()->changedWords();
    QVERIFY(!changed.empty());
    QApplication::processEvents();
    QCOMPARE(viewer.inspector()->changedWords(), changed);
}

// However long the kinds' names, the list line still shows the battle's
// length and its winner.
void ViewerUseTest::longKindNamesAreCutInTheList() {
    replay::TBattleSummary summary;
    // Forty names of 29 characters and 39 separators of two make 1238 characters, far more than a
    // line of the list can carry.
    summary.kinds = QStringList(40, QStringLiteral("a_rather_long_plug-in_name.so")).join(QStringLiteral(", "));
    summary.lastCycle = 321;
    summary.winner = QStringLiteral("w.so");
    const QString line = replay::summaryLine(QStringLiteral("f.qreplay"), summary);
    QVERIFY2(line.endsWith(QStringLiteral("…   ·   321 cicli   ·   vince w.so")), qPrintable(line));
    // Takes the second line, cuts it at the first separator and trims the indent, which leaves
    // just the kinds as shown.
    const QString kinds = line.section(u'\n', 1).section(QStringLiteral("   ·   "), 0, 0).trimmed();
    // The limit counts the ellipsis too: the text kept is one character shorter, which is why the
    // next check chops one off before comparing it with the full names.
    QCOMPARE(kinds.size(), replay::kShownKindsChars);
    QVERIFY(summary.kinds.startsWith(kinds.chopped(1)));
    // Short ones are shown whole.
    summary.kinds = QStringLiteral("a.so, b.so");
    QCOMPARE(replay::summaryLine(QStringLiteral("f.qreplay"), summary),
             QStringLiteral("f.qreplay\n    a.so, b.so   ·   321 cicli   ·   vince w.so"));
}

// Puts three files in one folder, one finished, one dropped and one still being written, and
// checks that the list tells them apart. The dates in the names fix the order expected below,
// latest at the top.
void ViewerUseTest::battleListSaysWhatEachHolds() {
    QTemporaryDir folder;
    const QString done = folder.filePath(QStringLiteral("2027-01-05_01-00-00.qreplay"));
    QVERIFY(QFile::copy(finished_, done));
    // One left off without an end, as the next battle leaves the last one.
    const QString left = folder.filePath(QStringLiteral("2027-01-05_01-30-00.qreplay"));
    {
        auto other = test::makeWorld();
        test::populateBattle(*other);
        TFrame otherFrame;
        test::FnMinds otherMinds(test::busyMind);
        // This recorder goes out of scope at the end of the block without finish, which is what
        // leaves the file without an end.
        replay::TReplayRecorder dropped(left.toStdString(), *other, "test", 6u, false);
        dropped.prepare(otherFrame);
        for (int t = 0; t < 30; ++t) {
            runTick(*other, otherFrame, otherMinds);
            dropped.addTick(otherFrame);
        }
    }

    // One whose recorder is still at work: flushed, not finished.
    const QString open = folder.filePath(QStringLiteral("2027-01-05_02-00-00.qreplay"));
    auto world = test::makeWorld();
    test::populateBattle(*world);
    TFrame frame;
    // Declared outside any inner block so that it is still alive when the list reads the folder;
    // that is what sets this file apart from the dropped one.
    replay::TReplayRecorder recorder(open.toStdString(), *world, "test", 5u, false);
    recorder.prepare(frame);
    test::FnMinds minds(test::busyMind);
    for (int t = 0; t < 40; ++t) {
        runTick(*world, frame, minds);
        recorder.addTick(frame);
    }
    // Brings the 40 ticks to where another reader can find them; the list's line is expected to
    // count them all.
    recorder.flush();
    replay::TReplayList list(folder.path());
    QCOMPARE(list.count(), 3);
    const QString live = list.line(0);  // newest first
    QVERIFY2(live.startsWith(QStringLiteral("2027-01-05_02-00-00.qreplay\n")), qPrintable(live));
    QVERIFY2(live.contains(QStringLiteral("red.so, green.so, blue.so")), qPrintable(live));
    QVERIFY2(live.contains(QStringLiteral("40 cicli")), qPrintable(live));
    QVERIFY2(live.contains(QStringLiteral("in registrazione")), qPrintable(live));
    const QString dropped = list.line(1);
    QVERIFY2(dropped.startsWith(QStringLiteral("2027-01-05_01-30-00.qreplay\n")), qPrintable(dropped));
    QVERIFY2(dropped.endsWith(QStringLiteral("   ·   interrotta")), qPrintable(dropped));
    // The expected length and winner are read from the replay itself, so the check does not hang
    // on how the fixture's battle turns out. The winner is the first entry of the ranking.
    const replay::TReplayFile file(done.toStdString());
    const QString ended = list.line(2);
    QVERIFY2(ended.contains(QStringLiteral("%1 cicli").arg(file.cycleAt(file.tickCount() - 1))), qPrintable(ended));
    QVERIFY2(ended.contains(QStringLiteral("vince %1").arg(QString::fromStdString(file.ranking().front().kind))),
             qPrintable(ended));
    QVERIFY(!ended.contains(QStringLiteral("in registrazione")));
    QVERIFY(list.findChild<QPushButton*>(QStringLiteral("otherFile")));

    QTemporaryDir empty;
    replay::TReplayList none(empty.path());
    QCOMPARE(none.count(), 0);
    QVERIFY(none.findChild<QLabel*>(QStringLiteral("heading"))->text().startsWith(QStringLiteral("Nessuna battaglia")));
    // With no battles there is nothing to open, but choosing a file elsewhere must stay possible.
    QVERIFY(!none.findChild<QPushButton*>(QStringLiteral("open"))->isEnabled());
    QVERIFY(none.findChild<QPushButton*>(QStringLiteral("otherFile"))->isEnabled());
}

void ViewerUseTest::exportsStartInPicturesThenTheLastFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QVERIFY(QDir().mkpath(pictures));
    // Holds only while no remembered folder exists on disk, so this comparison has to come before
    // the call that remembers one.
    QCOMPARE(replay::exportFolder(), pictures);
    QTemporaryDir elsewhere;
    // A file's path is handed over, not a folder's; the folder is what must come back, and the
    // file itself need not exist.
    replay::rememberExportFolder(elsewhere.filePath(QStringLiteral("tick.png")));
    QCOMPARE(replay::exportFolder(), QFileInfo(elsewhere.path()).absoluteFilePath());
    // A remembered folder since removed: back to the pictures.
    const QString gone = elsewhere.path();
    elsewhere.remove();
    QVERIFY(!QFileInfo(gone).exists());
    QCOMPARE(replay::exportFolder(), pictures);
}

namespace {

// The frames of an animated WebP: its ANMF chunks, walked chunk by chunk.
int webpFrames(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WEBP") return -1;
    int frames = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at + 4);
        // The size is little-endian. The bytes are read unsigned so that values above 127 do not
        // turn negative, and the top one is widened before its shift, as it could overflow an int.
        const qsizetype size = qsizetype(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
        if (id == "ANMF") ++frames;
        // RIFF pads chunks to an even length and leaves the pad byte out of the size: a size of 5
        // moves on by 8 + 5 + 1 = 14, and a size of 6 by 14 as well.
        at += 8 + size + (size & 1);
    }
    return frames;
}

}  // namespace

// A script on a machine without a display runs the exports as they are
// documented, with no platform named: they once aborted, finding no display
// for the window system they never use.
void ViewerUseTest::commandLineExportsNeedNoDisplay() {
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is kept, as the program may need it to start. These three go
    // because a value inherited from the machine running the tests would hide the very case
    // tested.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) bare.remove(QLatin1String(name));
    const struct {
        const char* name;
        QStringList options;  // after the file
        const char* out;
        QByteArray magic;  // the output's first bytes
    } cases[] = {
        {"--png", {QStringLiteral("--png"), QStringLiteral("40")}, "bare.png", QByteArray("\x89PNG")},
        {"--png=", {QStringLiteral("--png=0")}, "bare0.png", QByteArray("\x89PNG")},
        {"--webp",
         {QStringLiteral("--webp"), QStringLiteral("10"), QStringLiteral("12")},
         "bare.webp",
         QByteArray("RIFF")},
    };
    for (const auto& c : cases) {
        const QString out = dir_.filePath(QLatin1String(c.out));
        QProcess viewer;
        viewer.setProcessEnvironment(bare);
        viewer.start(QStringLiteral(QUARVEX_REPLAY_PATH), QStringList{finished_} + c.options + QStringList{out});
        QVERIFY2(viewer.waitForFinished(60000), c.name);
        const QString err = QString::fromLocal8Bit(viewer.readAllStandardError());
        // The exit status is looked at first because an exit code means something only after a
        // normal end; the program's error output goes into the message.
        QVERIFY2(
            viewer.exitStatus() == QProcess::NormalExit && viewer.exitCode() == 0,
            qPrintable(QStringLiteral("%1: exit %2: %3").arg(QLatin1String(c.name)).arg(viewer.exitCode()).arg(err)));
        QFile f(out);
        QVERIFY2(f.open(QIODevice::ReadOnly), c.name);
        QVERIFY2(f.read(4) == c.magic, c.name);
    }
}

void ViewerUseTest::commandLineWebPHoldsEachTick() {
    const replay::TReplayFile file(finished_.toStdString());
    const QString out = dir_.filePath(QStringLiteral("range.webp"));
    QProcess viewer;
    // Both ends of the range count: 10 to 29 is 20 ticks, hence the limit of 20 frames below.
    viewer.start(QStringLiteral(QUARVEX_REPLAY_PATH),
                 {finished_, QStringLiteral("--webp"), QStringLiteral("10"), QStringLiteral("29"), out});
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitCode(), 0);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Lossless frames that are alike may be merged by the encoder; never
    // more than one per tick, and more than one in all.
    const int frames = webpFrames(f.readAll());
    QVERIFY2(frames > 1 && frames <= 20, qPrintable(QString::number(frames)));

    // Runs the program to its end and hands back its exit code with its error output, for the
    // calls that are meant to be refused.
    const auto run = [&](const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral(QUARVEX_REPLAY_PATH), arguments);
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()));
    };
    // The two refusals have different codes: 2 for a range that is wrong in itself, here 20 to 10,
    // and 1 for a well-formed range that the file does not reach.
    const auto [backwards, backwardsSays] =
        run({finished_, QStringLiteral("--webp"), QStringLiteral("20"), QStringLiteral("10"), out});
    QCOMPARE(backwards, 2);
    QVERIFY(backwardsSays.contains(QStringLiteral("FROM not after TO")));
    const auto [outside, outsideSays] =
        run({finished_, QStringLiteral("--webp"), QStringLiteral("900000"), QStringLiteral("900001"), out});
    QCOMPARE(outside, 1);
    QVERIFY(outsideSays.contains(QStringLiteral("holds no tick")));
}

void ViewerUseTest::signalLeavesTheFileAsItWas_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// Ends a running viewer by signal and compares the replay's hash and its folder before and after.
// It works on a copy, so the shared recording is not at stake.
void ViewerUseTest::signalLeavesTheFileAsItWas() {
    QFETCH(int, signal);
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("watched.qreplay"));
    QVERIFY(QFile::copy(finished_, copy));
    const auto contents = [&] {
        QFile f(copy);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = contents();
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the window open without a display, so the test does not depend on the machine's screen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    viewer.setProcessEnvironment(env);
    viewer.start(QStringLiteral(QUARVEX_REPLAY_PATH), {copy});
    QVERIFY(viewer.waitForStarted());
    // Open: SQLite keeps its log files beside the replay while it reads.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy + QStringLiteral("-shm")), 20000);
    ::kill(pid_t(viewer.processId()), signal);
    QVERIFY(viewer.waitForFinished(20000));
    // A process killed by the signal's default action would be reported as crashed, so this shows
    // that the viewer caught it and closed down by itself.
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
    // SQLite removes its log files when the last connection closes properly; one left over here
    // would mean the replay was not closed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("watched.qreplay")});
    QCOMPARE(contents(), before);
}

// Supplies main with an application object and runs the slots. The moc output is included below
// because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(ViewerUseTest)
#include "viewer_use_test.moc"
