// The window's picture drawn only when it is read: whichever ticks are left
// undrawn, the picture read must be the one drawing every tick gives, over
// the whole image (the toolbar strip, which no erase clears, included), and
// the changed area must bring a copy of it up to date.
#include <QtTest>
#include <random>
#include <vector>

#include "engine/display.h"
#include "engine/figure.h"
#include "view/arena_canvas.h"
#include "view/canvas_painter.h"
#include "view/frame_picture.h"
#include "view/line_pixels.h"
#include "world/quarvex_brain.h"

using quarvex::TDrawnRobot;
using quarvex::TFrame;
using quarvex::TPoint;
using quarvex::TRect;
using quarvex::view::TArenaCanvas;
using quarvex::view::TFramePicture;

Q_DECLARE_METATYPE(quarvex::TRect)

namespace {

const QRgb kBlack = qRgb(0, 0, 0);

// Robots in and around `place`, some acting on targets anywhere near it.
struct RobotMaker {
    std::mt19937 random;
    TRect place;

    float between(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    TDrawnRobot operator()() {
        TDrawnRobot r;
        r.x = between(float(place.left) - 12.0f, float(place.right) + 12.0f);
        r.y = between(float(place.top) - 12.0f, float(place.bottom) + 12.0f);
        r.heading = between(-7.0f, 7.0f);
        r.colour = int32_t(random() & 0xFFFFFF) | 0x010101;  // never black
        const int pick = int(random() % 3);
        r.act = pick == 0 ? 0 : pick == 1 ? 1 : QUARVEX_ACT_ATTACK;
        r.hasTarget = random() % 4 != 0;
        r.targetX = between(float(place.left) - 40.0f, float(place.right) + 40.0f);
        r.targetY = between(float(place.top) - 40.0f, float(place.bottom) + 40.0f);
        return r;
    }
};

// Every pixel a figure paints, by the line rule and the body's rectangle.
std::vector<TPoint> figurePixels(const quarvex::TRobotFigure& f) {
    const TRect everywhere{-100000, -100000, 100000, 100000};
    std::vector<TPoint> lit;
    for (int y = f.body.top; y < f.body.bottom; ++y)
        for (int x = f.body.left; x < f.body.right; ++x) lit.push_back({x, y});
    quarvex::view::appendLinePixels(f.whisker[0], f.whisker[1], 1, everywhere, lit);
    quarvex::view::appendLinePixels(f.whisker[1], f.whisker[2], 1, everywhere, lit);
    if (f.hasActionLine) quarvex::view::appendLinePixels(f.actionFrom, f.actionTo, f.actionLineWidth, everywhere, lit);
    return lit;
}

bool inside(const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The first pixel where the two pictures differ, as text, or empty.
QString firstDifference(const QImage& got, const QImage& want) {
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2 against %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(want.width())
            .arg(want.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("pixel (%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y), 0, 16)
                    .arg(want.pixel(x, y), 0, 16);
    return {};
}

}  // namespace

class FramePictureTest : public QObject {
    Q_OBJECT
private slots:
    void figureWithinHoldsEveryPixel();
    void drawingOutsideMatchesDrawingThere_data();
    void drawingOutsideMatchesDrawingThere();
    void readsMatchDrawingEveryTick_data();
    void readsMatchDrawingEveryTick();
};

// A figure said to lie within a rectangle paints nothing outside it; the
// answer is a safe one, so whiskers that no finite heading gives make it no.
void FramePictureTest::figureWithinHoldsEveryPixel() {
    const TRect rect{40, 30, 260, 170};
    RobotMaker make{std::mt19937(4242u), rect};
    int within = 0, notWithin = 0;
    for (int i = 0; i < 20000; ++i) {
        const TDrawnRobot r = make();
        if (!quarvex::figureWithin(r, rect)) {
            ++notWithin;
            continue;
        }
        ++within;
        for (const TPoint& p : figurePixels(quarvex::robotFigure(r)))
            if (!inside(rect, p.x, p.y))
                QFAIL(qPrintable(QStringLiteral("robot at (%1, %2) heading %3 act %4: pixel (%5, %6) outside")
                                     .arg(double(r.x))
                                     .arg(double(r.y))
                                     .arg(double(r.heading))
                                     .arg(r.act)
                                     .arg(p.x)
                                     .arg(p.y)));
    }
    // Both answers were put to the test.
    QVERIFY(within > 1000);
    QVERIFY(notWithin > 1000);

    TDrawnRobot centred;
    centred.x = 150.0f;
    centred.y = 100.0f;
    QVERIFY(quarvex::figureWithin(centred, rect));
    for (const float heading : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        centred.heading = heading;
        QVERIFY(!quarvex::figureWithin(centred, rect));
    }
}

// What drawRobotOutside and drawSelectionFrameOutside paint is what
// drawRobot and drawSelectionFrame paint outside the arena, overlaps in
// their order, and nothing inside it.
void FramePictureTest::drawingOutsideMatchesDrawingThere_data() {
    QTest::addColumn<TRect>("arena");
    QTest::newRow("below the toolbar, as in the window") << TRect{0, 25, 200, 150};
    QTest::newRow("bands on all four sides") << TRect{30, 25, 170, 120};
    QTest::newRow("past the image but on top") << TRect{-10, 40, 300, 400};
    QTest::newRow("empty arena: all outside") << TRect{50, 50, 50, 90};
    QTest::newRow("the whole image: nothing outside") << TRect{0, 0, 200, 150};
}

void FramePictureTest::drawingOutsideMatchesDrawingThere() {
    QFETCH(TRect, arena);
    const QSize size(200, 150);
    RobotMaker make{std::mt19937(77u), TRect{0, 0, 200, 150}};
    for (int round = 0; round < 30; ++round) {
        TArenaCanvas all(size), outside(size);
        all.clearArena({0, 0, 200, 150});
        outside.clearArena({0, 0, 200, 150});
        for (int i = 0; i < 40; ++i) {
            const quarvex::TRobotFigure f = quarvex::robotFigure(make());
            all.drawRobot(f);
            outside.drawRobotOutside(f, arena);
            if (i % 10 == 0) {
                const TRect frame{f.body.left - 2, f.body.top - 2, f.body.right + 2, f.body.bottom + 2};
                all.drawSelectionFrame(frame);
                outside.drawSelectionFrameOutside(frame, arena);
            }
        }
        int painted = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb want = inside(arena, x, y) ? kBlack : all.image().pixel(x, y);
                if (outside.image().pixel(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("round %1, pixel (%2, %3)").arg(round).arg(x).arg(y)));
                painted += want != kBlack ? 1 : 0;
            }
        if (arena.left > 0 || arena.top > 0) QVERIFY(painted > 0);
    }
}

// A battle's frames, refilled in one object as the tick does, read now and
// then: each read gives the picture drawn every tick, and copying the
// changed area each time keeps a copy equal to it.
void FramePictureTest::readsMatchDrawingEveryTick_data() {
    QTest::addColumn<int>("every");     // ticks between reads; 0: random gaps
    QTest::addColumn<bool>("whole");    // clear the whole arena instead of erasing
    QTest::addColumn<int>("resizeAt");  // tick of a resize, -1 none
    QTest::newRow("every tick read") << 1 << false << -1;
    QTest::newRow("one tick in 7 read") << 7 << false << -1;
    QTest::newRow("random gaps") << 0 << false << -1;
    QTest::newRow("random gaps, arena cleared whole") << 0 << true << -1;
    QTest::newRow("resized while a tick waits") << 5 << false << 33;
}

void FramePictureTest::readsMatchDrawingEveryTick() {
    QFETCH(int, every);
    QFETCH(bool, whole);
    QFETCH(int, resizeAt);

    QSize size(200, 150);
    TFramePicture picture(size);
    picture.setClear(whole ? quarvex::view::TArenaClear::whole : quarvex::view::TArenaClear::lastPicture);
    TArenaCanvas plain(size);
    quarvex::view::TCanvasPainter plainDisplay(plain);
    QImage copy = picture.image().copy();

    // Robots walk about, many of them over the toolbar strip's edge.
    RobotMaker make{std::mt19937(2026u), TRect{0, 10, 200, 60}};
    std::vector<TDrawnRobot> robots;
    for (int i = 0; i < 30; ++i) robots.push_back(make());
    std::mt19937 gaps(9u);
    TFrame frame;
    int nextRead = 0, reads = 0;
    for (int tick = 0; tick < 120; ++tick) {
        if (tick == resizeAt) {
            size = QSize(260, 190);
            picture.resize(size);
            plain.resize(size);
            // Nothing of the copy is right any more: the changed area must
            // say so.
            copy = QImage(size, QImage::Format_RGB32);
            copy.fill(Qt::magenta);
        }
        picture.release();
        frame.clear();
        frame.arena = {0, 25, size.width(), size.height()};
        // Now and then a robot dies and those after it move down a slot, so
        // that a slot's heading is another robot's; most keep theirs.
        if (tick % 9 == 4) robots.erase(robots.begin() + tick % int(robots.size()));
        if (tick % 9 == 8) robots.push_back(make());
        for (size_t i = 0; i < robots.size(); ++i) {
            TDrawnRobot& r = robots[i];
            r.x += make.between(-3.0f, 3.0f);
            r.y += make.between(-3.0f, 3.0f);
            if ((size_t(tick) + i) % 4 == 0) r.heading += 0.3f;
            r.act = tick % 3 == 0 ? 0 : QUARVEX_ACT_ATTACK;
            frame.drawn.push_back(r);
        }
        frame.hasStatus = tick % 4 != 0;
        const TDrawnRobot& selected = robots[size_t(tick) % robots.size()];
        frame.selectionFrame = {
            quarvex::truncPixel(double(selected.x) - 7), quarvex::truncPixel(double(selected.y) - 7),
            quarvex::truncPixel(double(selected.x) + 7), quarvex::truncPixel(double(selected.y) + 7)};
        picture.show(frame);
        quarvex::drawFrame(frame, plainDisplay);

        if (tick < nextRead) continue;
        ++reads;
        nextRead = tick + (every > 0 ? every : int(gaps() % 12) + 1);
        const QRegion changed = picture.takeChangedArea();
        for (const QRect& r : changed)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) copy.setPixel(x, y, picture.image().pixel(x, y));
        const QString off = firstDifference(picture.image(), plain.image());
        if (!off.isEmpty()) QFAIL(qPrintable(QStringLiteral("tick %1, picture: %2").arg(tick).arg(off)));
        const QString stale = firstDifference(copy, plain.image());
        if (!stale.isEmpty()) QFAIL(qPrintable(QStringLiteral("tick %1, copy: %2").arg(tick).arg(stale)));
    }
    QVERIFY(reads > 10);
}

QTEST_APPLESS_MAIN(FramePictureTest)
#include "frame_picture_test.moc"
