// Measures the desktop program under its heaviest load: 200 sample minds at
// the 1 ms interval. Reports what drawing a tick and copying it to the
// screen cost next to simulating it when every tick is copied, as when
// stepping (whole-arena redraw against changed-area redraw); then, running
// at the 1 ms interval, where copies wait for the display's refresh and so
// does the drawing of the one picture each copy shows: ticks and repaints
// per second, the main thread's processor time a tick against the
// simulation's, and the longest time the event loop kept a 10 ms
// heartbeat waiting (a frozen window would show up there). Run with
// QT_QPA_PLATFORM=offscreen or on a display; the first argument is the
// measuring time in seconds (default 5).
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "engine/tick.h"
#include "recorder.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"
#include "view/frame_picture.h"

namespace {

// Processor time of the calling thread, in ns: what the program pays, not
// what the machine's other load takes from it.
qint64 threadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;

    QTemporaryDir folder;
    if (!copyGrellox(folder, QStringLiteral("grellox.so")) || !copyGrellox(folder, QStringLiteral("grellox2.so"))) {
        std::fprintf(stderr, "cannot copy %s\n", QUARVEX_GRELLOX_PATH);
        return 1;
    }
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    PaintCounter counter;
    form.installEventFilter(&counter);
    form.show();

    TNewDialog* dialog = form.newDialog();
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    const QStringList colours{QStringLiteral("Rosso"), QStringLiteral("Blu")};
    for (int i = 0; i < 2; ++i) {
        list->setCurrentRow(i);
        dialog->DllListClick();
        dialog->findChild<QLineEdit*>(QStringLiteral("numedit"))->setText(QStringLiteral("100"));
        dialog->findChild<QLineEdit*>(QStringLiteral("nrgedit"))->setText(QStringLiteral("1000000"));
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("ComboColor"));
        combo->setCurrentIndex(combo->findText(colours[i]));
    }
    dialog->OKButtonClick();
    if (!messages.messages.empty() || quarvex::robotCount(form.world()) != 200) {
        std::fprintf(stderr, "population failed: %d robots\n", quarvex::robotCount(form.world()));
        return 1;
    }

    // Three costs a tick, in alternating rounds so that the machine's load
    // weighs on each alike: the simulation alone, on a copy of the world,
    // drawing nothing (the program's own guarded minds think for it); the
    // window's tick with its drawing and the repaint it asks for, once
    // clearing and copying the whole arena and once only what changed.
    double simulationCpu = 1e300;  // processor time a tick, us
    const auto simulate = [&form, &simulationCpu] {
        quarvex::TWorld copy = form.world();
        quarvex::TFrame frame;
        frame.wantsPicture = true;  // as the window asks
        QElapsedTimer t;
        const qint64 cpu = threadNanoseconds();
        t.start();
        for (int i = 0; i < 1000; ++i) quarvex::runTick(copy, frame, form.minds());
        simulationCpu = std::min(simulationCpu, double(threadNanoseconds() - cpu) / 1000 / 1000);
        return double(t.nsecsElapsed()) / 1000 / 1000;
    };
    // The simulation alone at the 1 ms interval: between ticks the guard's
    // workers fall asleep and each tick pays for waking them, which the
    // running window pays too.
    const auto simulatePaced = [&form] {
        quarvex::TWorld copy = form.world();
        quarvex::TFrame frame;
        frame.wantsPicture = true;
        const qint64 cpu = threadNanoseconds();
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int i = 0; i < 300; ++i) {
            quarvex::runTick(copy, frame, form.minds());
            next.tv_nsec += 1000000;
            if (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        return double(threadNanoseconds() - cpu) / 1000 / 300;
    };
    // The drawing alone: the ticks' frames drawn into a picture of the
    // window's size the way the window draws them when each is copied, and
    // the repaint each tick asks for.
    const auto tickAndPaint = [&form, &app](bool whole, double& drawing, double& repaint) {
        form.setRedrawsWholeArena(whole);
        form.repaint();  // the mode's first tick starts from a whole picture
        std::vector<quarvex::TFrame> frames;
        QElapsedTimer t;
        qint64 painting = 0;
        t.start();
        for (int i = 0; i < 1000; ++i) {
            form.clockTimer();
            const qint64 before = t.nsecsElapsed();
            app.processEvents();  // the repaint
            painting += t.nsecsElapsed() - before;
            frames.push_back(form.lastFrame());
        }
        const double all = double(t.nsecsElapsed()) / 1000 / 1000;
        quarvex::view::TFramePicture picture(form.arenaImage().size());
        picture.setClear(whole ? quarvex::view::TArenaClear::whole : quarvex::view::TArenaClear::lastPicture);
        t.restart();
        for (const quarvex::TFrame& frame : frames) {
            picture.show(frame);
            (void)picture.takeChangedArea();
        }
        drawing = double(t.nsecsElapsed()) / 1000 / 1000;
        repaint = double(painting) / 1000 / 1000;
        return all;
    };
    double simulation = 1e300, wholeArena = 1e300, changedOnly = 1e300, paced = 1e300;
    double wholeDraw = 1e300, wholePaint = 1e300, changedDraw = 1e300, changedPaint = 1e300;
    for (int round = 0; round < 3; ++round) {
        double d = 0, p = 0;
        simulation = std::min(simulation, simulate());
        paced = std::min(paced, simulatePaced());
        wholeArena = std::min(wholeArena, tickAndPaint(true, d, p));
        wholeDraw = std::min(wholeDraw, d);
        wholePaint = std::min(wholePaint, p);
        changedOnly = std::min(changedOnly, tickAndPaint(false, d, p));
        changedDraw = std::min(changedDraw, d);
        changedPaint = std::min(changedPaint, p);
    }
    std::printf("one tick without drawing: %.1f us (best of 3 rounds of 1000)\n", simulation);
    std::printf("every tick copied to the screen:\n");
    std::printf(
        "  whole arena: tick, drawing and repaint %.1f us; drawing %.1f + repaint %.1f us = %.2f x the simulation\n",
        wholeArena, wholeDraw, wholePaint, (wholeDraw + wholePaint) / simulation);
    std::printf(
        "  changed area: tick, drawing and repaint %.1f us; drawing %.1f + repaint %.1f us = %.2f x the simulation\n",
        changedOnly, changedDraw, changedPaint, (changedDraw + changedPaint) / simulation);
    std::printf("%d robots alive after the rounds\n", quarvex::robotCount(form.world()));

    QElapsedTimer clock;
    qint64 lastBeat = 0, longestWait = 0;
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (beats++ > 0) longestWait = std::max(longestWait, now - lastBeat);
        lastBeat = now;
    });

    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    clock.start();
    heartbeat.start();
    form.PlayButtonClick();
    const int32_t cycleBefore = form.world().cycle;
    const int paintsBefore = counter.paints;
    const qint64 cpuBefore = threadNanoseconds();
    app.exec();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    const double liveCpu = double(threadNanoseconds() - cpuBefore) / 1000;  // us

    const int32_t ticks = form.world().cycle - cycleBefore;
    std::printf("platform %s, %d robots alive at the end\n", qPrintable(QGuiApplication::platformName()),
                quarvex::robotCount(form.world()));
    std::printf("ticks: %d in %.2f s = %.0f ticks/s at interval %d ms\n", ticks, elapsed, ticks / elapsed,
                form.timer()->interval());
    std::printf("repaints: %.0f per second\n", (counter.paints - paintsBefore) / elapsed);
    // Everything the main thread did while running (ticks, drawing, copies,
    // read-outs, the event loop), against the simulation alone at the same
    // interval, measured the same way in the rounds above.
    const double perTick = ticks > 0 ? liveCpu / ticks : 0.0;
    std::printf(
        "processor time a tick: %.1f us running; the simulation alone %.1f us at the 1 ms interval "
        "(%.1f us back to back): the window adds %.1f us = %.2f x the simulation\n",
        perTick, paced, simulationCpu, perTick - paced, (perTick - paced) / paced);
    std::printf("heartbeat every 10 ms: %d beats, longest gap %.1f ms\n", beats, double(longestWait) / 1e6);
    return 0;
}
