// The main window's toolbar, read-outs and click selection, and the status
// and ranking windows it drives.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "recorder.h"
#include "ui/classform.h"
#include "ui/formstat.h"
#include "ui/mainform.h"
#include "ui/newcod.h"

namespace {

// A mind that writes no command: its robot stands still.
void idleMind(void*) {}

// A mind that walks straight on 5 pixels a tick.
void walkerMind(void* block) { static_cast<QuarvexBrain*>(block)->fwd = 5; }

}  // namespace

// Drives a real main window through mouse clicks, direct calls of its button handlers and its
// running timer, then compares the world, the labels and the picture with expected values. Every
// test gets a new window from init and loses it in cleanup. Robots are written straight into the
// world with plain functions as minds, so no plug-in library is loaded. A tick comes from a step
// or from the timer; it moves the world on, draws it and feeds the status and ranking windows
// reached through the form.
class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsStoppedWithIntervalOne();
    void playPauseStep();
    void stepWhileRunningKeepsTheTimer();
    void playOnEmptyArenaEndsTheRun();
    void intervalFollowsTheArrows();
    void readoutsAfterATick();
    void tickPaintsTheArena();
    void screenCatchesUpWithTheRunningClock_data();
    void screenCatchesUpWithTheRunningClock();
    void resizeMovesArenaAndPanel();

    void clickSelection_data();
    void clickSelection();
    void clickOnOverlapTakesTheLaterRobot();
    void clickOnEmptyArenaKeepsTheSelection();
    void clickOnThePanelIsNoSelection();
    void clickPausesAndRestoresTheTimer();

    void statusShowsTheSelectedRobot();
    void statusUsesTheLocaleSeparator();
    void statusFollowsItsRobotWhenOneBeforeDies();
    void statusClosesWhenItsRobotDies();
    void statusCloseBoxAndOkEndTheSelection();

    void rankingShowsTheFirstEight();
    void rankingOkClearsTheRanking();
    void rankingCloseBoxKeepsTheRanking();

    void rankingAndStatusComeToTheFront();
    void toolbarStripKeepsNoArenaDrawing();
    void fixedWindowsHaveNoMinimiseMaximiseNorOwner_data();
    void fixedWindowsHaveNoMinimiseMaximiseNorOwner();

private:
    quarvex::TRobot& addRobot(float x, float y, float energy = 1000.0f, quarvex::TMindFn mind = idleMind);
    // Through the window, so the click reaches whatever control lies there.
    void click(int x, int y) { QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, QPoint(x, y)); }
    // Finds a control by its object name and type. A missing control ends the whole test program
    // with its name in the message, so callers can use the pointer without checking it.
    template <class T>
    T* child(QObject* parent, const char* name) {
        T* w = parent->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QString text(QObject* parent, const char* name) { return child<QLabel>(parent, name)->text(); }

    // Declared before the form, as is the folder, so that the form, which is built with both, is
    // destroyed first.
    TMessageRecorder messages;
    QTemporaryDir folder;
    std::unique_ptr<TInitForm> form;
};

// Qt Test calls this before every test and every data row. The recorder is shared by all of them
// and must be emptied by hand.
void MainFormTest::init() {
    messages.messages.clear();
    form = std::make_unique<TInitForm>(messages, folder.path());
    form->show();
    // The native window has to be on screen before click can send events through windowHandle().
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void MainFormTest::cleanup() {
    form.reset();
    // Undoes the Italian default locale that statusUsesTheLocaleSeparator sets; otherwise later
    // tests would see commas in their numbers.
    QLocale::setDefault(QLocale::c());
}

// Fills the first free slot, whose index equals the current robot count: with two robots present
// the new one goes into slot 2. The world must have room for it. The reference returned names the
// slot, not the robot, because robots behind a dead one move down.
quarvex::TRobot& MainFormTest::addRobot(float x, float y, float energy, quarvex::TMindFn mind) {
    quarvex::TWorld& w = form->world();
    quarvex::TRobot& r = w.robots[quarvex::robotCount(w)];
    r.colour = 0x00FF00;
    r.x = x;
    r.y = y;
    // Heading, cosine and sine are stored separately and must agree; at heading 0 a walker moves
    // towards larger x.
    r.heading = 0.0f;
    r.cosdir = 1.0f;
    r.sindir = 0.0f;
    r.energy = energy;
    r.charge = 10.0f;  // past its first recharge
    r.mindfn = mind;
    r.name = "idle.so";
    return r;
}

void MainFormTest::startsStoppedWithIntervalOne() {
    QCOMPARE(form->size(), QSize(514, 344));
    QVERIFY(!form->timer()->isActive());
    QCOMPARE(form->timer()->interval(), 1);
    QCOMPARE(form->timer()->timerType(), Qt::PreciseTimer);
    QCOMPARE(text(form.get(), "textciclo"), QStringLiteral("0"));
    QCOMPARE(text(form.get(), "timestat"), QStringLiteral("1"));
    QCOMPARE(text(form.get(), "robstat"), QStringLiteral("0"));
    // The arena begins 25 pixels down, below the toolbar, and its right and bottom edges equal the
    // window's size.
    QCOMPARE(form->world().arena, (quarvex::TRect{0, 25, 514, 344}));
    QVERIFY(!form->statusForm()->isVisible());
    QVERIFY(!form->formClass()->isVisible());
    QCOMPARE(child<QToolButton>(form.get(), "NewButton")->toolTip(), QStringLiteral("Nuova Simulazione"));
    QCOMPARE(child<QToolButton>(form.get(), "StepButton")->toolTip(), QStringLiteral("Step by Step"));
}

void MainFormTest::playPauseStep() {
    addRobot(100, 100);
    QTest::mouseClick(child<QToolButton>(form.get(), "PlayButton"), Qt::LeftButton);
    QVERIFY(form->timer()->isActive());
    // The timer needs a running event loop, which qWaitFor supplies while it polls.
    QVERIFY(QTest::qWaitFor([&] { return form->world().cycle >= 3; }, 5000));
    QTest::mouseClick(child<QToolButton>(form.get(), "PauseButton"), Qt::LeftButton);
    QVERIFY(!form->timer()->isActive());
    const int32_t paused = form->world().cycle;
    // At an interval of 1 ms a timer left running would tick several times in this wait.
    QTest::qWait(20);
    QCOMPARE(form->world().cycle, paused);
    QTest::mouseClick(child<QToolButton>(form.get(), "StepButton"), Qt::LeftButton);
    // A step does its single tick before the click returns, so no waiting is needed.
    QCOMPARE(form->world().cycle, paused + 1);
    QVERIFY(!form->timer()->isActive());
}

void MainFormTest::stepWhileRunningKeepsTheTimer() {
    addRobot(100, 100);
    form->PlayButtonClick();
    // The click goes straight to the button without running the event loop, so the timer cannot
    // add a tick of its own between the two readings.
    const int32_t before = form->world().cycle;
    QTest::mouseClick(child<QToolButton>(form.get(), "StepButton"), Qt::LeftButton);
    QCOMPARE(form->world().cycle, before + 1);
    QVERIFY(form->timer()->isActive());
}

// The end of a run is noticed inside a tick. With no robots the first tick finds nobody left,
// stops the timer and shows the ranking, so the cycle ends at 1.
void MainFormTest::playOnEmptyArenaEndsTheRun() {
    form->PlayButtonClick();
    QVERIFY(QTest::qWaitFor([&] { return form->formClass()->isVisible(); }, 5000));
    QVERIFY(!form->timer()->isActive());
    QCOMPARE(form->world().cycle, 1);
    QCOMPARE(text(form.get(), "textciclo"), QStringLiteral("1"));
    QCOMPARE(text(form.get(), "robstat"), QStringLiteral("0"));
}

// Each arrow click changes the interval by 1 ms, kept between 1 and 50. From 1, nine clicks give
// 10; 45 more would give 55 but stop at 50. One click down gives 49, and 60 more stop at 1. An
// interval of 0 would make a Qt timer fire whenever the event loop is idle.
void MainFormTest::intervalFollowsTheArrows() {
    auto* up = child<QToolButton>(form.get(), "btNext");
    auto* down = child<QToolButton>(form.get(), "btPrev");
    for (int i = 0; i < 9; ++i) QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(form->timer()->interval(), 10);
    QCOMPARE(text(form.get(), "timestat"), QStringLiteral("10"));
    for (int i = 0; i < 45; ++i) QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(form->timer()->interval(), 50);
    QCOMPARE(text(form.get(), "timestat"), QStringLiteral("50"));
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(text(form.get(), "timestat"), QStringLiteral("49"));
    for (int i = 0; i < 60; ++i) QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(form->timer()->interval(), 1);
    QCOMPARE(text(form.get(), "timestat"), QStringLiteral("1"));
}

void MainFormTest::readoutsAfterATick() {
    addRobot(100, 100);
    addRobot(200, 100, 1.1f);  // below 1 after its drain: gone in this tick
    addRobot(300, 100);
    form->StepButtonClick();
    QCOMPARE(text(form.get(), "textciclo"), QStringLiteral("1"));
    // Three robots were placed; the second falls from 1.1 to about 0.9 energy and is already
    // missing from the count of the same tick.
    QCOMPARE(text(form.get(), "robstat"), QStringLiteral("2"));
    form->StepButtonClick();
    QCOMPARE(text(form.get(), "textciclo"), QStringLiteral("2"));
    // A new population sets the cycle to 0; the read-outs wait for the next tick.
    form->world().cycle = 0;
    QCOMPARE(text(form.get(), "textciclo"), QStringLiteral("2"));
    form->StepButtonClick();
    // The number is taken from the world's cycle, 0 + 1, not from a count of steps kept by the
    // window, which would give 3.
    QCOMPARE(text(form.get(), "textciclo"), QStringLiteral("1"));
}

void MainFormTest::tickPaintsTheArena() {
    addRobot(100, 100);
    form->StepButtonClick();
    // Held by reference across the later steps, and expected to show each new tick.
    const QImage& image = form->arenaImage();
    QCOMPARE(image.size(), QSize(514, 344));
    // The body of a robot at 100 covers pixels 95 to 104; 105 is already outside.
    QCOMPARE(image.pixel(95, 95), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(100, 100), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(105, 100), qRgb(0, 0, 0));
    // The next tick clears the arena first: a robot that walked on leaves
    // nothing behind.
    form->world().robots[0].mindfn = walkerMind;
    form->StepButtonClick();  // moves in this tick's minds phase
    form->StepButtonClick();  // drawn at its new place
    // The world is one move ahead of the picture, since a tick draws before the minds run: the
    // second step drew the robot at 105 and then moved it to 110.
    QCOMPARE(form->world().robots[0].x, 110.0f);
    QCOMPARE(image.pixel(95, 95), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(105, 95), qRgb(0, 255, 0));
    // What the screen shows is the picture.
    QCOMPARE(form->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(105, 95), qRgb(0, 255, 0));
}

// While the clock runs, copies to the screen and the cycle and robot
// read-outs wait for the display's refresh; whichever way the run stops, the
// screen ends up showing the last tick's picture and numbers.
void MainFormTest::screenCatchesUpWithTheRunningClock_data() {
    QTest::addColumn<QString>("stop");
    QTest::newRow("pause button") << QStringLiteral("pause");
    QTest::newRow("step while running, then pause") << QStringLiteral("step");
    QTest::newRow("clock stopped without the button") << QStringLiteral("clock");
}

// Stops the clock in three ways and then demands the same result from each: labels that match the
// world and a screen that matches the picture. The wait for 30 ticks also has to be long enough
// for the walker given 30 energy to die, because five robots are expected afterwards.
void MainFormTest::screenCatchesUpWithTheRunningClock() {
    QFETCH(QString, stop);
    // Walkers change the picture every tick; one of them dies on the way.
    for (int i = 0; i < 6; ++i)
        addRobot(40.0f + 70.0f * float(i), 60.0f + 40.0f * float(i), i == 3 ? 30.0f : 1000.0f, walkerMind);
    form->PlayButtonClick();
    QVERIFY(QTest::qWaitFor([&] { return form->world().cycle >= 30; }, 5000));
    if (stop == QLatin1String("pause")) {
        form->PauseButtonClick();
    } else if (stop == QLatin1String("step")) {
        // Read before the step and with no event loop in between, so the label must show exactly
        // one more.
        const int32_t before = form->world().cycle;
        form->StepButtonClick();
        // Shown at once, the clock still running.
        QCOMPARE(text(form.get(), "textciclo"), QString::number(before + 1));
        // Stopping the timer directly bypasses the pause handler, so nothing but the step itself
        // can have brought the screen up to date.
        form->timer()->stop();
    } else {
        // Here the window is not told that the run has stopped. A refresh still due has to bring
        // the last tick to the screen.
        form->timer()->stop();
        QTest::qWait(100);  // several refreshes of the display
    }
    QVERIFY(!form->timer()->isActive());
    QCoreApplication::processEvents();  // the repaint asked for

    QCOMPARE(text(form.get(), "textciclo"), QString::number(form->world().cycle));
    QCOMPARE(text(form.get(), "robstat"), QString::number(quarvex::robotCount(form->world())));
    QCOMPARE(quarvex::robotCount(form->world()), 5);
    // Reads the pixels back from the screen. Grabbing the widget would paint it anew and hide a
    // screen that had fallen behind.
    const QImage screen = form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // The toolbar rows are left out, because controls cover the picture there.
    const QRect arena(0, 25, form->width(), form->height() - 25);
    QCOMPARE(screen.copy(arena), form->arenaImage().copy(arena));
}

// The top of the arena stays at 25 while its right and bottom edges follow the window. The panel
// takes the width left beside the speed buttons, 640 - 97 = 543.
void MainFormTest::resizeMovesArenaAndPanel() {
    form->resize(640, 480);
    QCOMPARE(form->world().arena, (quarvex::TRect{0, 25, 640, 480}));
    QCOMPARE(form->clientSize(), (quarvex::TSize{640, 480}));
    QCOMPARE(child<QFrame>(form.get(), "Panel")->width(), 640 - 97);
    QCOMPARE(form->arenaImage().size(), QSize(640, 480));
}

// Clicks around a robot at (100, 100). A hit needs a distance below 5 on both axes, so 96 to 104
// hit while 95 and 105 miss. The drawn body starts at 95, one pixel before the area that can be
// clicked.
void MainFormTest::clickSelection_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("hit");
    QTest::newRow("X 95 misses") << 95 << 100 << false;
    QTest::newRow("X 105 misses") << 105 << 100 << false;
    QTest::newRow("Y 95 misses") << 100 << 95 << false;
    QTest::newRow("Y 105 misses") << 100 << 105 << false;
    QTest::newRow("96,96 hits") << 96 << 96 << true;
    QTest::newRow("104,104 hits") << 104 << 104 << true;
    QTest::newRow("96,104 hits") << 96 << 104 << true;
    QTest::newRow("centre hits") << 100 << 100 << true;
}

void MainFormTest::clickSelection() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, hit);
    // A robot elsewhere takes slot 0, so a hit must report index 1 and cannot pass by simply
    // selecting the first slot.
    addRobot(50, 50);
    addRobot(100, 100);
    click(x, y);
    QCOMPARE(form->world().selected, hit ? 1 : -1);
    QCOMPARE(form->statusForm()->isVisible(), hit);
}

// The boxes span x 96 to 104 and 100 to 108. A click at 101 lies in both and picks the later slot,
// 1; at 98 it lies in the first alone. The distant third robot shows that the last robot hit
// counts, not the last one in the list.
void MainFormTest::clickOnOverlapTakesTheLaterRobot() {
    addRobot(100, 100);
    addRobot(104, 100);
    addRobot(300, 300);
    click(101, 100);
    QCOMPARE(form->world().selected, 1);
    click(98, 100);  // only the first one's box
    QCOMPARE(form->world().selected, 0);
}

void MainFormTest::clickOnEmptyArenaKeepsTheSelection() {
    // The robots stand at x 30, 55, 80, 105 and 130, so the click at 105 picks index 3.
    for (int i = 0; i < 5; ++i) addRobot(30 + 25 * i, 100);
    click(105, 100);
    QCOMPARE(form->world().selected, 3);
    form->statusForm()->hide();  // hidden without closing: the selection stays
    click(400, 300);
    QCOMPARE(form->world().selected, 3);
    // A click that hits nobody still brings back the status window of the robot selected earlier.
    QVERIFY(form->statusForm()->isVisible());
}

void MainFormTest::clickOnThePanelIsNoSelection() {
    addRobot(140, 20);  // a robot behind the panel
    // The point lies within the robot's box, but the panel covers it and receives the click.
    click(140, 20);
    QCOMPARE(form->world().selected, -1);
    // Qt hands a mouse press that a label ignores on to its parents; even so, no selection may
    // come of it.
    QTest::mouseClick(child<QLabel>(form.get(), "robstat"), Qt::LeftButton);
    QCOMPARE(form->world().selected, -1);
}

// A click in the arena leaves the timer as it found it: running after Play, stopped after Pause.
void MainFormTest::clickPausesAndRestoresTheTimer() {
    addRobot(100, 100);
    form->PlayButtonClick();
    click(100, 100);
    QVERIFY(form->timer()->isActive());
    form->PauseButtonClick();
    click(100, 100);
    QVERIFY(!form->timer()->isActive());
}

void MainFormTest::statusShowsTheSelectedRobot() {
    addRobot(100, 100);
    click(100, 100);
    auto* status = form->statusForm();
    QCOMPARE(status->windowTitle(), QStringLiteral("Status"));
    // The read-outs are written by the tick, not by the click.
    QCOMPARE(text(status, "nrgstat"), QString());
    form->StepButtonClick();
    // The number shown is the robot's slot in the world, not a lasting identity.
    QCOMPARE(text(status, "idstat"), QStringLiteral("0"));
    // One tick drains 0.2 from 1000, and the single-precision result is shown with 15 digits.
    QCOMPARE(text(status, "nrgstat"), QStringLiteral("999.799987792969"));
    // The sensor reads 50000 while no other robot is in sight.
    QCOMPARE(text(status, "senstat"), QStringLiteral("50000"));
    QCOMPARE(text(status, "velstat"), QStringLiteral("0"));
    QCOMPARE(text(status, "orstat"), QStringLiteral("0"));
    // The selection frame is on top of the robot.
    QCOMPARE(form->arenaImage().pixel(93, 93), qRgb(255, 255, 255));
    // The frame reaches 7 pixels each way from the centre with its far edge excluded: from 100 it
    // covers 93 to 106.
    QCOMPARE(form->arenaImage().pixel(106, 106), qRgb(255, 255, 255));
    QCOMPARE(form->arenaImage().pixel(107, 107), qRgb(0, 0, 0));

    // Values of a robot that was signalled, then moved and sees another one.
    form->world().robots[0].mindfn = walkerMind;
    // A signal waits here until the next tick delivers it to the robot's hearing.
    form->world().robots[0].pendear = 2.5f;
    addRobot(200, 100);
    form->StepButtonClick();  // hears 2.5, walks 5
    QCOMPARE(text(status, "orstat"), QStringLiteral("2.5"));
    // The speed is still 0 because the read-outs are written before the mind runs; the 5 it sets
    // now appears one tick later.
    QCOMPARE(text(status, "velstat"), QStringLiteral("0"));
    form->StepButtonClick();
    QCOMPARE(text(status, "velstat"), QStringLiteral("5"));
    QCOMPARE(text(status, "senstat"), QStringLiteral("95"));  // 200 - 105
    // A signal is heard for one tick and then reads 0 again.
    QCOMPARE(text(status, "orstat"), QStringLiteral("0"));
}

void MainFormTest::statusUsesTheLocaleSeparator() {
    // The window already exists by now, so the separator must be looked up after its construction
    // for the comma to appear.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    addRobot(100, 100);
    click(100, 100);
    form->StepButtonClick();
    QCOMPARE(text(form->statusForm(), "nrgstat"), QStringLiteral("999,799987792969"));
}

// When slot 0 dies, the robot in slot 1 moves down. The selection must move with it, or the status
// window would point at an empty slot.
void MainFormTest::statusFollowsItsRobotWhenOneBeforeDies() {
    addRobot(50, 100, 1.1f);  // dies in the first tick
    addRobot(100, 100);
    click(100, 100);
    QCOMPARE(form->world().selected, 1);
    form->StepButtonClick();
    QCOMPARE(form->world().selected, 0);
    QCOMPARE(text(form->statusForm(), "idstat"), QStringLiteral("0"));
    QVERIFY(form->statusForm()->isVisible());
}

void MainFormTest::statusClosesWhenItsRobotDies() {
    addRobot(100, 100, 1.1f);
    addRobot(200, 100);
    click(100, 100);
    QVERIFY(form->statusForm()->isVisible());
    form->StepButtonClick();
    // The survivor moves into slot 0, the slot that was selected, and must not inherit the
    // selection.
    QCOMPARE(form->world().selected, -1);
    QVERIFY(!form->statusForm()->isVisible());
    QCOMPARE(form->arenaImage().pixel(93, 93), qRgb(0, 0, 0));  // no frame
}

// The close box and the OK button both have to end the selection as well as hide the window.
// Selecting again in between shows that the window can be used after being closed.
void MainFormTest::statusCloseBoxAndOkEndTheSelection() {
    addRobot(100, 100);
    click(100, 100);
    QVERIFY(form->statusForm()->close());  // the close box
    QCOMPARE(form->world().selected, -1);
    QVERIFY(!form->statusForm()->isVisible());

    click(100, 100);
    QCOMPARE(form->world().selected, 0);
    QTest::mouseClick(child<QPushButton>(form->statusForm(), "okstbutton"), Qt::LeftButton);
    QCOMPARE(form->world().selected, -1);
    QVERIFY(!form->statusForm()->isVisible());
    // The frame is part of the picture, so it takes another tick to disappear.
    form->StepButtonClick();
    QCOMPARE(form->arenaImage().pixel(93, 93), qRgb(0, 0, 0));  // no frame any more
}

// Kinds are ordered by the cycle of their last death, latest first, and equal cycles keep their
// stored order: B with 340 leads, then A before C, both with 120. Rows without a kind show an
// empty name and 0.
void MainFormTest::rankingShowsTheFirstEight() {
    quarvex::TClassifica& c = form->world().classifica;
    c.kind[0] = "A";
    c.lastdeath[0] = 120;
    c.kind[1] = "B";
    c.lastdeath[1] = 340;
    c.kind[2] = "C";
    c.lastdeath[2] = 120;
    form->StepButtonClick();  // empty arena: the run ends at once
    auto* ranking = form->formClass();
    QVERIFY(ranking->isVisible());
    QCOMPARE(ranking->windowTitle(), QStringLiteral("Classifica"));
    const QStringList names{"B", "A", "C", "", "", "", "", ""};
    const QStringList cycles{"340", "120", "120", "0", "0", "0", "0", "0"};
    for (int k = 0; k < 8; ++k) {
        // The labels form three columns of eight: places are 1 to 8, names 9 to 16 and cycles 17
        // to 24. For k = 1 these are Label2, Label10 and Label18, holding 2°, A and 120.
        const QByteArray place = "Label" + QByteArray::number(k + 1);
        const QByteArray name = "Label" + QByteArray::number(k + 9);
        const QByteArray cycle = "Label" + QByteArray::number(k + 17);
        QCOMPARE(text(ranking, place.constData()), QString::number(k + 1) + QChar(0x00B0));
        QCOMPARE(text(ranking, name.constData()), names[k]);
        QCOMPARE(text(ranking, cycle.constData()), cycles[k]);
        // Rows are 17 pixels apart starting at 8, so the eighth lies at 127.
        QCOMPARE(child<QLabel>(ranking, cycle.constData())->y(), 8 + 17 * k);
    }
}

void MainFormTest::rankingOkClearsTheRanking() {
    quarvex::TClassifica& c = form->world().classifica;
    c.kind[0] = "A";
    c.lastdeath[0] = 120;
    form->StepButtonClick();
    auto* ranking = form->formClass();
    // OK empties the ranking stored in the world, unlike the close box, which leaves it alone.
    QTest::mouseClick(child<QPushButton>(ranking, "Button1"), Qt::LeftButton);
    QVERIFY(!ranking->isVisible());
    for (int k = 0; k < quarvex::kKinds; ++k) {
        QCOMPARE(c.kind[k], std::string());
        QCOMPARE(c.lastdeath[k], 0);
    }
    QCOMPARE(text(ranking, "Label9"), QStringLiteral("A"));  // kept until shown again
    // The arena is still empty, so one more step ends a run again and refills the labels from the
    // cleared ranking.
    form->StepButtonClick();
    QVERIFY(ranking->isVisible());
    QCOMPARE(text(ranking, "Label9"), QString());
    QCOMPARE(text(ranking, "Label17"), QStringLiteral("0"));
}

void MainFormTest::rankingCloseBoxKeepsTheRanking() {
    form->world().classifica.kind[0] = "A";
    form->world().classifica.lastdeath[0] = 7;
    form->StepButtonClick();
    // Closing without OK leaves the stored ranking as it was, so the next end of a run shows the
    // same row again.
    QVERIFY(form->formClass()->close());
    QCOMPARE(form->world().classifica.kind[0], std::string("A"));
    form->StepButtonClick();
    QVERIFY(form->formClass()->isVisible());
    QCOMPARE(text(form->formClass(), "Label9"), QStringLiteral("A"));
    QCOMPARE(text(form->formClass(), "Label17"), QStringLiteral("7"));
}

void MainFormTest::rankingAndStatusComeToTheFront() {
    // Each time it is shown, also when it is shown already: a click on the
    // main window in between puts the main window in front again.
    for (int round = 0; round < 2; ++round) {
        form->activateWindow();
        // Activation is granted by the window system some time later. Without this wait the next
        // check could pass on a window that had never lost the front.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->StepButtonClick();  // empty arena: the run ends
        QVERIFY(QTest::qWaitForWindowActive(form->formClass()));
    }
    // Put away so that the status window alone competes with the main window in the second half.
    form->formClass()->close();

    addRobot(100, 100);
    for (int round = 0; round < 2; ++round) {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        click(100, 100);
        QVERIFY(QTest::qWaitForWindowActive(form->statusForm()));
    }
}

void MainFormTest::toolbarStripKeepsNoArenaDrawing() {
    // The strip under the speed buttons as it looks before any tick.
    const QRect strip(0, 0, 96, 25);
    const QImage before = form->grab(strip).toImage();

    // A robot in the top row, as population places it: its selection frame
    // reaches 2 pixels above the arena, its body too once it walks up.
    quarvex::TRobot& robot = addRobot(30, 30);
    click(30, 30);
    QCOMPARE(form->world().selected, 0);
    form->StepButtonClick();
    // The body now starts at y 22 and the frame at y 20, both above the arena's top at 25.
    robot.y = 27;
    form->StepButtonClick();
    // The frame's corner is present in the picture although the window must not show it; this
    // proves that the comparison below has something to hide.
    QCOMPARE(form->arenaImage().pixel(23, 20), qRgb(255, 255, 255));  // drawn, off the arena
    QCOMPARE(form->grab(strip).toImage(), before);

    // Nor does anything stay there once the robot and its frame are gone.
    form->statusForm()->close();
    // Far from the strip, so anything still seen there would be left over from earlier ticks.
    robot.y = 200;
    form->StepButtonClick();
    form->update();
    QCOMPARE(form->grab(strip).toImage(), before);
}

void MainFormTest::fixedWindowsHaveNoMinimiseMaximiseNorOwner_data() {
    // Each row gives a window's title and its fixed size.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("New") << QStringLiteral("New") << QSize(362, 180);
    QTest::newRow("Status") << QStringLiteral("Status") << QSize(149, 177);
    QTest::newRow("Classifica") << QStringLiteral("Classifica") << QSize(203, 198);
}

void MainFormTest::fixedWindowsHaveNoMinimiseMaximiseNorOwner() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // The casts give the three window types the common type that the conditional operator needs.
    QWidget* window = name == QStringLiteral("New")      ? static_cast<QWidget*>(form->newDialog())
                      : name == QStringLiteral("Status") ? static_cast<QWidget*>(form->statusForm())
                                                         : static_cast<QWidget*>(form->formClass());
    QCOMPARE(window->windowTitle(), name);
    // Shown first, because windowHandle() has nothing to return before the native window exists.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), size);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(window->minimumSize(), size);
    QCOMPARE(window->maximumSize(), size);

    // What the window system is told.
    const Qt::WindowFlags flags = window->windowHandle()->flags();
    // The window type occupies the low bits of the flags; the mask separates it from the hints
    // tested next.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
    // Not the main window's own dialog: minimising it must not take the
    // main window along. Still so when shown again.
    QCOMPARE(window->windowHandle()->transientParent(), nullptr);
    window->hide();
    window->show();
    QCOMPARE(window->windowHandle()->transientParent(), nullptr);
    // Still hidden, not destroyed, by its close box.
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
}

// Unlike the appless variant, this creates the application object that widgets and their event
// loop require.
QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
