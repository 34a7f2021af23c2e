// The main window redraws and copies only what a tick changed. Over whole
// battles its picture, and what reaches the screen, must equal the picture
// drawn the plain way: the arena cleared whole every tick, then every figure.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>
#include <cstring>
#include <random>

#include "engine/display.h"
#include "recorder.h"
#include "ui/file_list_box.h"
#include "ui/mainform.h"
#include "ui/newcod.h"
#include "view/arena_canvas.h"
#include "view/canvas_painter.h"

using quarvex::TPoint;
using quarvex::TRect;
using quarvex::view::TArenaCanvas;

Q_DECLARE_METATYPE(quarvex::TPoint)

namespace {

constexpr int kToolbarHeight = 25;

// The first pixel where the two pictures differ, as text, or empty.
QString firstDifference(const QImage& got, const QImage& want, const QRect& area) {
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2 against %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(want.width())
            .arg(want.height());
    const bool rows = got.format() == QImage::Format_RGB32 && want.format() == QImage::Format_RGB32 &&
                      QRect(QPoint(0, 0), got.size()).contains(area);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Equal rows are passed over whole; a row that differs, if only in
        // bits no pixel shows, is read pixel by pixel.
        const qsizetype bytes = qsizetype(area.width()) * 4;
        if (rows && std::memcmp(got.constScanLine(y) + area.left() * 4, want.constScanLine(y) + area.left() * 4,
                                size_t(bytes)) == 0)
            continue;
        for (int x = area.left(); x <= area.right(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("pixel (%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y), 0, 16)
                    .arg(want.pixel(x, y), 0, 16);
    }
    return {};
}

// Fills the New dialog with two grellox kinds of perKind robots each, with
// little energy so that the battle ends, and presses OK. colours, when
// given, are the kinds' colours in order.
void populateTwoKinds(TInitForm& form, int perKind, const QStringList& colours = {}) {
    TNewDialog* dialog = form.newDialog();
    auto* list = dialog->findChild<TFileListBox*>(QStringLiteral("DllList"));
    for (int i = 0; i < 2; ++i) {
        list->setCurrentRow(i);
        dialog->DllListClick();
        dialog->findChild<QLineEdit*>(QStringLiteral("numedit"))->setText(QString::number(perKind));
        dialog->findChild<QLineEdit*>(QStringLiteral("nrgedit"))->setText(QStringLiteral("300"));
        if (i < colours.size()) {
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("ComboColor"));
            combo->setCurrentIndex(combo->findText(colours[i]));
        }
    }
    dialog->OKButtonClick();
}

}  // namespace

class ChangedAreaTest : public QObject {
    Q_OBJECT
private slots:
    void battleMatchesWholeRedraw_data();
    void battleMatchesWholeRedraw();
    void heldTicksReadAsTheCurrentTick();
    void changedAreaCoversEveryChangedPixel();
    void changedAreaIsTheTilesOfChangedPixels();
    void unrecordedDrawingIsClearedWhole();
    void linesAtTheBodysEdgeAreErased_data();
    void linesAtTheBodysEdgeAreErased();
};

void ChangedAreaTest::battleMatchesWholeRedraw_data() {
    QTest::addColumn<int>("perKind");
    QTest::addColumn<bool>("select");   // a selection frame moving with a robot
    QTest::addColumn<int>("resizeAt");  // tick of a window resize, -1 none
    QTest::newRow("crowd") << 100 << false << -1;
    QTest::newRow("selected robot") << 20 << true << -1;
    QTest::newRow("resized mid-battle") << 30 << true << 40;
}

void ChangedAreaTest::battleMatchesWholeRedraw() {
    QFETCH(int, perKind);
    QFETCH(bool, select);
    QFETCH(int, resizeAt);

    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox.so")));
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox2.so")));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    populateTwoKinds(form, perKind, {QStringLiteral("Rosso"), QStringLiteral("Blu")});
    QVERIFY(messages.messages.empty());
    QCOMPARE(quarvex::robotCount(form.world()), 2 * perKind);

    // The plain drawing, kept across ticks as the window keeps its own.
    TArenaCanvas whole(form.arenaImage().size());
    quarvex::view::TCanvasPainter wholeDisplay(whole);

    int ticks = 0;
    int framesSeen = 0;
    while (!form.lastFrame().ended && ticks < 3000) {
        if (select && form.world().selected == -1 && quarvex::robotCount(form.world()) > 0)
            form.world().selected = quarvex::robotCount(form.world()) / 2;
        if (ticks == resizeAt) {
            form.resize(600, 420);
            QCoreApplication::processEvents();
            whole.resize(form.arenaImage().size());
        }
        form.StepButtonClick();
        ++ticks;
        quarvex::drawFrame(form.lastFrame(), wholeDisplay);
        framesSeen += form.lastFrame().hasStatus ? 1 : 0;

        const QRect all(QPoint(0, 0), whole.image().size());
        const QString off = firstDifference(form.arenaImage(), whole.image(), all);
        if (!off.isEmpty()) QFAIL(qPrintable(QStringLiteral("tick %1, picture: %2").arg(ticks).arg(off)));

        // What the screen shows after the repaint the tick asked for.
        QCoreApplication::processEvents();
        const QImage screen = form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QRect arena(0, kToolbarHeight, form.width(), form.height() - kToolbarHeight);
        const QString shown = firstDifference(screen, whole.image(), arena);
        if (!shown.isEmpty()) QFAIL(qPrintable(QStringLiteral("tick %1, screen: %2").arg(ticks).arg(shown)));
    }
    QVERIFY(form.lastFrame().ended);
    QVERIFY(ticks > 20);
    QCOMPARE(framesSeen > 0, select);
}

// While the clock runs, a tick's copy to the screen waits for the display's
// refresh and its picture is drawn only when read. Read at any such tick,
// through the picture or a grab of the window, it is the tick's own: the
// picture drawn every tick, the toolbar strip included.
void ChangedAreaTest::heldTicksReadAsTheCurrentTick() {
    QTemporaryDir folder;
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox.so")));
    QVERIFY(copyGrellox(folder, QStringLiteral("grellox2.so")));
    TMessageRecorder messages;
    TInitForm form(messages, folder.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    populateTwoKinds(form, 30);
    QCOMPARE(quarvex::robotCount(form.world()), 60);
    form.world().selected = 10;

    TArenaCanvas whole(form.arenaImage().size());
    quarvex::view::TCanvasPainter wholeDisplay(whole);
    const QRect arena(0, kToolbarHeight, form.width(), form.height() - kToolbarHeight);
    auto* cycleReadout = form.findChild<QLabel*>(QStringLiteral("textciclo"));

    // The ticks are run here rather than by the clock, so that none is
    // missed by the plain drawing; the clock only has to be running.
    form.PlayButtonClick();
    int held = 0;
    for (int tick = 1; tick <= 3000 && held < 40 && !form.lastFrame().ended; ++tick) {
        form.clockTimer();
        quarvex::drawFrame(form.lastFrame(), wholeDisplay);
        // A held tick's read-outs wait with its copy.
        if (cycleReadout->text() == QString::number(form.lastFrame().cycle) || tick % 3 != 0) continue;
        ++held;
        if (held % 2 == 0) {
            const QImage grabbed = form.grab(arena).toImage().convertToFormat(QImage::Format_RGB32);
            const QString shown = firstDifference(grabbed, whole.image().copy(arena), grabbed.rect());
            if (!shown.isEmpty()) QFAIL(qPrintable(QStringLiteral("tick %1, grabbed: %2").arg(tick).arg(shown)));
        }
        const QString off = firstDifference(form.arenaImage(), whole.image(), whole.image().rect());
        if (!off.isEmpty()) QFAIL(qPrintable(QStringLiteral("tick %1, picture: %2").arg(tick).arg(off)));
    }
    // Ticks come far faster than the display's refresh, even in a slow build.
    QCOMPARE(held, 40);

    form.PauseButtonClick();
    QCoreApplication::processEvents();
    QCOMPARE(cycleReadout->text(), QString::number(form.lastFrame().cycle));
    const QImage screen = form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QString shown = firstDifference(screen, whole.image(), arena);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

// Erasing and drawing again at the canvas level, with figures that overlap
// one another and the arena's edge: every pixel that changes lies in the
// changed area the canvas reports.
void ChangedAreaTest::changedAreaCoversEveryChangedPixel() {
    const TRect arena{0, 25, 300, 200};
    TArenaCanvas canvas(QSize(300, 200));
    TArenaCanvas plain(QSize(300, 200));
    canvas.clearArena(arena);
    plain.clearArena(arena);
    (void)canvas.takeChangedArea();

    const auto figure = [](int x, int y, int toX, int toY, int width, int32_t colour) {
        quarvex::TRobotFigure f;
        f.colour = colour;
        f.body = {x - 5, y - 5, x + 6, y + 6};
        f.whisker[0] = {x, y};
        f.whisker[1] = {x + 7, y};
        f.whisker[2] = {x + 7, y + 3};
        f.hasActionLine = true;
        f.actionLineWidth = width;
        f.actionFrom = {x, y};
        f.actionTo = {toX, toY};
        return f;
    };
    // Each tick: robots that cross each other, reach into the toolbar strip
    // and past the image, and a selection frame; then a tick with fewer.
    const std::vector<std::vector<quarvex::TRobotFigure>> ticks{
        {figure(50, 60, 250, 180, 2, 0x0000FF), figure(60, 60, 10, 10, 1, 0xFF0000),
         figure(290, 190, 400, 30, 2, 0x00FF00)},
        {figure(52, 58, 240, 170, 1, 0x0000FF), figure(62, 30, 0, 0, 2, 0xFF0000)},
        {figure(150, 100, 150, 100, 2, 0x00FFFF)},
        {},
    };
    for (size_t t = 0; t < ticks.size(); ++t) {
        const QImage before = canvas.image().copy();
        canvas.eraseLastPicture(arena);
        plain.clearArena(arena);
        for (const auto& f : ticks[t]) {
            canvas.drawRobot(f);
            plain.drawRobot(f);
        }
        canvas.drawSelectionFrame({140, 90, 160, 110});
        plain.drawSelectionFrame({140, 90, 160, 110});
        const QRegion changed = canvas.takeChangedArea();
        QCOMPARE(canvas.image(), plain.image());
        int changedPixels = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                if (before.pixel(x, y) != canvas.image().pixel(x, y)) {
                    ++changedPixels;
                    if (!changed.contains(QPoint(x, y)))
                        QFAIL(qPrintable(
                            QStringLiteral("tick %1: (%2, %3) changed outside the area").arg(t).arg(x).arg(y)));
                }
        QVERIFY(changedPixels > 0);
        // Far from every figure nothing is asked to be copied.
        QVERIFY(!changed.contains(QPoint(20, 190)));
    }
}

// Lines in every direction and both pens, inside the image and across its
// edges, drawn on black: the changed area is exactly the 32-pixel tiles
// that hold a lit pixel, cut to the image. Nothing is missed, and the copy
// to the screen is no larger than the tiles require.
void ChangedAreaTest::changedAreaIsTheTilesOfChangedPixels() {
    std::mt19937 random(31u);
    const auto near = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const QSize size(300, 200);
    for (int round = 0; round < 300; ++round) {
        TArenaCanvas canvas(size);
        canvas.clearArena({0, 0, 300, 200});
        (void)canvas.takeChangedArea();
        const int lines = near(1, 4);
        for (int i = 0; i < lines; ++i) {
            quarvex::TRobotFigure f;
            f.colour = 0x00FFFF;
            f.body = {0, 0, 0, 0};  // no body: the lines alone
            const int x = near(-20, 320), y = near(-20, 220);
            const int reach = near(0, 3) == 0 ? 400 : 40;
            f.whisker[0] = f.whisker[1] = f.whisker[2] = {x, y};
            f.hasActionLine = true;
            f.actionLineWidth = near(1, 2);
            f.actionFrom = {x, y};
            f.actionTo = {x + near(-reach, reach), y + near(-reach, reach)};
            canvas.drawRobot(f);
        }
        QRegion want;
        for (int ty = 0; ty < 200; ty += 32)
            for (int tx = 0; tx < 300; tx += 32) {
                const QRect tile = QRect(tx, ty, 32, 32) & QRect(QPoint(0, 0), size);
                bool lit = false;
                for (int py = tile.top(); py <= tile.bottom() && !lit; ++py)
                    for (int px = tile.left(); px <= tile.right() && !lit; ++px)
                        lit = canvas.image().pixel(px, py) != qRgb(0, 0, 0);
                if (lit) want += tile;
            }
        const QRegion got = canvas.takeChangedArea();
        // Compared as areas: the same area may come in other rectangles.
        const QRegion off = got.xored(want);
        if (!off.isEmpty())
            QFAIL(qPrintable(QStringLiteral("round %1: the changed area and the lit tiles differ at (%2, %3), %4 x %5")
                                 .arg(round)
                                 .arg(off.boundingRect().x())
                                 .arg(off.boundingRect().y())
                                 .arg(off.boundingRect().width())
                                 .arg(off.boundingRect().height())));
    }
}

// Drawing before any clear, after a resize or for another arena is not in
// the record the erase works from: the erase must clear the arena whole, like
// the plain clear, and never touch pixels of an image that shrank.
void ChangedAreaTest::unrecordedDrawingIsClearedWhole() {
    const TRect arena{0, 0, 100, 100};
    TArenaCanvas canvas(QSize(100, 100));
    canvas.drawSelectionFrame({10, 10, 30, 30});
    canvas.eraseLastPicture(arena);
    QCOMPARE(canvas.image().pixel(10, 10), qRgb(0, 0, 0));

    // Lines recorded near the far corner, then the image shrinks under them.
    quarvex::TRobotFigure f;
    f.colour = 0x0000FF;
    f.body = {80, 80, 90, 90};
    f.whisker[0] = {85, 85};
    f.whisker[1] = {98, 85};
    f.whisker[2] = {98, 98};
    canvas.clearArena(arena);
    canvas.drawRobot(f);
    canvas.resize(QSize(60, 60));
    canvas.drawSelectionFrame({50, 50, 59, 59});
    canvas.eraseLastPicture(arena);
    QCOMPARE(canvas.image().pixel(50, 50), qRgb(0, 0, 0));
    canvas.resize(QSize(100, 100));
    QCOMPARE(canvas.image().pixel(98, 90), qRgb(0, 0, 0));

    // Another arena: the old one's record does not describe it.
    canvas.clearArena(arena);
    canvas.drawSelectionFrame({0, 0, 20, 20});
    canvas.clearArena({0, 30, 100, 100});
    canvas.eraseLastPicture(arena);
    QCOMPARE(canvas.image().pixel(0, 0), qRgb(0, 0, 0));
}

// Lines that stay inside their body are erased with it; one pixel further
// they must be erased on their own. Each line here ends on the edge of the
// body {100, 100, 110, 110} or just past it: wide pens reach one pixel up or
// left of their ends.
void ChangedAreaTest::linesAtTheBodysEdgeAreErased_data() {
    QTest::addColumn<TPoint>("from");
    QTest::addColumn<TPoint>("to");
    QTest::addColumn<int>("width");
    QTest::newRow("inside, thin") << TPoint{101, 101} << TPoint{108, 108} << 1;
    QTest::newRow("to the last column") << TPoint{105, 105} << TPoint{109, 103} << 1;
    QTest::newRow("past the right edge") << TPoint{105, 105} << TPoint{111, 103} << 1;
    QTest::newRow("past the bottom edge") << TPoint{105, 105} << TPoint{104, 111} << 1;
    // Steep: its last pixel, (110, 108), lies in the column of its end.
    QTest::newRow("last pixel past the right edge") << TPoint{108, 101} << TPoint{110, 109} << 1;
    QTest::newRow("thin along the top row") << TPoint{100, 100} << TPoint{108, 100} << 1;
    QTest::newRow("wide along the top row") << TPoint{100, 100} << TPoint{108, 100} << 2;
    QTest::newRow("wide down the left column") << TPoint{100, 101} << TPoint{100, 108} << 2;
    QTest::newRow("wide inside by one") << TPoint{101, 101} << TPoint{108, 102} << 2;
}

void ChangedAreaTest::linesAtTheBodysEdgeAreErased() {
    QFETCH(TPoint, from);
    QFETCH(TPoint, to);
    QFETCH(int, width);
    const TRect arena{0, 0, 200, 200};
    TArenaCanvas canvas(QSize(200, 200));
    canvas.clearArena(arena);
    quarvex::TRobotFigure f;
    f.colour = 0x00FFFF;
    f.body = {100, 100, 110, 110};
    f.whisker[0] = from;
    f.whisker[1] = from;
    f.whisker[2] = from;
    f.hasActionLine = true;
    f.actionLineWidth = width;
    f.actionFrom = from;
    f.actionTo = to;
    canvas.drawRobot(f);
    QVERIFY(canvas.image() != TArenaCanvas(QSize(200, 200)).image());
    canvas.eraseLastPicture(arena);
    const QString off = firstDifference(canvas.image(), TArenaCanvas(QSize(200, 200)).image(), QRect(0, 0, 200, 200));
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

QTEST_MAIN(ChangedAreaTest)
#include "changed_area_test.moc"
