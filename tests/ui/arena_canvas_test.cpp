// The arena picture, pixel by pixel: what the tick's drawing calls leave in
// the off-screen image.
#include <QtTest>
#include <random>
#include <set>
#include <utility>

#include "engine/figure.h"
#include "view/arena_canvas.h"
#include "view/line_pixels.h"

using quarvex::TPoint;
using quarvex::TRect;
using quarvex::view::linePixels;
using quarvex::view::TArenaCanvas;
using Pixels = QList<QPoint>;

Q_DECLARE_METATYPE(quarvex::TPoint)

namespace {

constexpr int32_t kRed = 0x0000FF;  // 0x00BBGGRR
const QRgb kRedRgb = qRgb(255, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// A world with robots placed by hand, drawn the way the tick draws them.
struct Scene {
    quarvex::TWorld world;
    TArenaCanvas canvas{QSize(514, 344)};

    quarvex::TRobot& add(float x, float y, float heading, int32_t colour = kRed) {
        const int i = quarvex::robotCount(world);
        quarvex::TRobot& r = world.robots[i];
        r.colour = colour;
        r.x = x;
        r.y = y;
        r.heading = heading;
        return r;
    }
    void draw() {
        for (int i = 0; i < quarvex::robotCount(world); ++i) canvas.drawRobot(quarvex::robotFigure(world, i));
    }
    QRgb at(int x, int y) const { return canvas.image().pixel(x, y); }
};

Pixels toList(const std::vector<TPoint>& points) {
    Pixels out;
    for (const TPoint& p : points) out.append(QPoint(p.x, p.y));
    return out;
}

const TRect kWholeArena{0, 0, 514, 344};

// The line rule read straight off its statement: at step i along the major
// axis, the pixel nearest minor0 + dMinor * i / n with halves going to the
// lower coordinate, one division a step, in 128 bits so that no end is too
// far; the wide pen adds the pixel one lower on the minor axis.
std::vector<TPoint> ruleLine(TPoint from, TPoint to, int width, const TRect& clip) {
    using Wide = __int128;
    const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = std::llabs(xMajor ? dx : dy);
    const int64_t dMinor = xMajor ? dy : dx;
    const int64_t s = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const bool wide = width >= 2;
    const auto inside = [&clip](int64_t x, int64_t y) {
        return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
    };
    std::vector<TPoint> out;
    const int64_t last = wide ? n : n - 1;
    // Only steps whose major coordinate can lie in the clip: a far end
    // would make the walk too long to wait for.
    const int64_t major0 = xMajor ? from.x : from.y;
    const int64_t lo = xMajor ? clip.left : clip.top, hi = (xMajor ? clip.right : clip.bottom) - 1;
    for (int64_t i = 0; i <= last; ++i) {
        const int64_t major = major0 + s * i;
        if (major < lo || major > hi) {
            if ((s > 0 && major > hi) || (s < 0 && major < lo)) break;
            i += (s > 0 ? lo - major : major - hi) - 1;  // jump to the clip's first column or row
            continue;
        }
        int64_t minor = xMajor ? from.y : from.x;
        if (n != 0) {
            const Wide num = Wide(2) * dMinor * i - n, den = Wide(2) * n;
            Wide q = num / den;
            if (num % den != 0 && num > 0) ++q;
            minor += int64_t(q);
        }
        const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
        if (inside(x, y)) out.push_back({int32_t(x), int32_t(y)});
        if (wide) {
            const int64_t x2 = xMajor ? x : x - 1, y2 = xMajor ? y - 1 : y;
            if (inside(x2, y2)) out.push_back({int32_t(x2), int32_t(y2)});
        }
    }
    return out;
}

}  // namespace

class ArenaCanvasTest : public QObject {
    Q_OBJECT
private slots:
    void robotAtHeadingZero();
    void actionLineWidths_data();
    void actionLineWidths();
    void linePixels_data();
    void linePixels();
    void farLineIsClipped();
    void linesFollowTheRuleEverywhere();
    void canvasPaintsWhatTheRulesGive();
    void selectionFrameLeavesInsideAlone();
    void clearFillsOnlyTheArena();
    void laterRobotPaintsOverEarlier();
    void resizeKeepsThePicture();
};

void ArenaCanvasTest::robotAtHeadingZero() {
    Scene s;
    s.add(100.0f, 100.0f, 0.0f);
    s.draw();

    // The whisker stroke: (102,97) -> (100,100) -> (103,103), end point left out.
    const std::set<std::pair<int, int>> whisker{{102, 97}, {101, 98}, {101, 99}, {100, 100}, {101, 101}, {102, 102}};
    for (int y = 93; y <= 107; ++y) {
        for (int x = 93; x <= 107; ++x) {
            const bool outline =
                x >= 95 && x <= 104 && y >= 95 && y <= 104 && (x == 95 || x == 104 || y == 95 || y == 104);
            const bool stroke = whisker.count({x, y}) > 0;
            const QRgb expected = outline || stroke ? kRedRgb : kBlack;
            QVERIFY2(s.at(x, y) == expected, qPrintable(QStringLiteral("pixel (%1,%2)").arg(x).arg(y)));
        }
    }
    QCOMPARE(s.at(103, 103), kBlack);
    QCOMPARE(s.at(105, 100), kBlack);  // right edge lies just outside
    QCOMPARE(s.at(100, 105), kBlack);
}

void ArenaCanvasTest::actionLineWidths_data() {
    QTest::addColumn<int>("act");
    QTest::addColumn<bool>("wide");
    QTest::newRow("attack") << -1 << true;
    QTest::newRow("signal 5") << 5 << false;
    QTest::newRow("signal -3") << -3 << false;
}

void ArenaCanvasTest::actionLineWidths() {
    QFETCH(int, act);
    QFETCH(bool, wide);
    Scene s;
    quarvex::TRobot& a = s.add(100.0f, 100.0f, 0.0f);
    s.add(150.0f, 100.0f, 3.14f, 0x00FF00);
    a.brain.act = act;
    a.brain.senid = 1.0f;
    s.draw();

    // Between the two bodies, the line runs along row 100; an attack's
    // second row lies above it.
    for (int x = 106; x <= 144; ++x) {
        QCOMPARE(s.at(x, 100), kRedRgb);
        QCOMPARE(s.at(x, 99), wide ? kRedRgb : kBlack);
        QCOMPARE(s.at(x, 101), kBlack);
        QCOMPARE(s.at(x, 98), kBlack);
    }
}

void ArenaCanvasTest::linePixels_data() {
    QTest::addColumn<TPoint>("from");
    QTest::addColumn<TPoint>("to");
    QTest::addColumn<int>("width");
    QTest::addColumn<Pixels>("expected");

    QTest::newRow("horizontal, end left out") << TPoint{0, 0} << TPoint{3, 0} << 1 << Pixels{{0, 0}, {1, 0}, {2, 0}};
    QTest::newRow("zero length paints nothing") << TPoint{5, 5} << TPoint{5, 5} << 1 << Pixels{};
    QTest::newRow("diagonal") << TPoint{100, 100} << TPoint{103, 103} << 1
                              << Pixels{{100, 100}, {101, 101}, {102, 102}};
    QTest::newRow("whisker arm, steep") << TPoint{102, 97} << TPoint{100, 100} << 1
                                        << Pixels{{102, 97}, {101, 98}, {101, 99}};
    // Halfway between two pixels: the upper one on flat lines...
    QTest::newRow("flat tie, rightward") << TPoint{0, 0} << TPoint{4, 2} << 1 << Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    QTest::newRow("flat tie, leftward") << TPoint{4, 2} << TPoint{0, 0} << 1 << Pixels{{4, 2}, {3, 1}, {2, 1}, {1, 0}};
    // ...the left one on steep lines.
    QTest::newRow("steep tie, downward") << TPoint{0, 0} << TPoint{2, 4} << 1 << Pixels{{0, 0}, {0, 1}, {1, 2}, {1, 3}};
    QTest::newRow("steep tie, upward") << TPoint{2, 4} << TPoint{0, 0} << 1 << Pixels{{2, 4}, {1, 3}, {1, 2}, {0, 1}};
    QTest::newRow("wide flat: end painted, band above")
        << TPoint{10, 10} << TPoint{12, 10} << 2 << Pixels{{10, 10}, {10, 9}, {11, 10}, {11, 9}, {12, 10}, {12, 9}};
    QTest::newRow("wide steep: band to the left")
        << TPoint{10, 10} << TPoint{10, 12} << 2 << Pixels{{10, 10}, {9, 10}, {10, 11}, {9, 11}, {10, 12}, {9, 12}};
    QTest::newRow("clipped at the image's edge") << TPoint{-2, 0} << TPoint{2, 0} << 1 << Pixels{{0, 0}, {1, 0}};
}

void ArenaCanvasTest::linePixels() {
    QFETCH(TPoint, from);
    QFETCH(TPoint, to);
    QFETCH(int, width);
    QFETCH(Pixels, expected);
    QCOMPARE(toList(quarvex::view::linePixels(from, to, width, kWholeArena)), expected);
}

void ArenaCanvasTest::farLineIsClipped() {
    // An index a mind wrote can send a line anywhere; only what lies in the
    // image is walked.
    const auto pixels = quarvex::view::linePixels({100, 100}, {2000000000, 100}, 2, kWholeArena);
    QCOMPARE(int(pixels.size()), 2 * (514 - 100));
    const auto steep = quarvex::view::linePixels({100, 100}, {-2147483647 - 1, 2147483647}, 1, kWholeArena);
    QVERIFY(steep.size() <= 514);
    for (const TPoint& p : steep) QVERIFY(p.x >= 0 && p.x < 514 && p.y >= 0 && p.y < 344);
}

// Random lines of every direction and length, short and within the image,
// crossing its edges and reaching billions of pixels away, against the rule
// computed step by step.
void ArenaCanvasTest::linesFollowTheRuleEverywhere() {
    std::mt19937 random(20261217u);
    const auto near = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto far = [&random] {
        return std::uniform_int_distribution<int32_t>(std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max())(random);
    };
    // Bands like the toolbar strip's are crossed by lines that leave them
    // and never come back.
    const TRect clips[] = {kWholeArena,      {0, 25, 514, 344}, {100, 50, 101, 300},
                           {-20, -20, 3, 3}, {0, 0, 514, 25},   {300, 0, 514, 344}};
    for (int k = 0; k < 40000; ++k) {
        TPoint from{near(-40, 554), near(-40, 384)};
        TPoint to;
        switch (k % 4) {
        case 0: to = {from.x + near(-6, 6), from.y + near(-6, 6)}; break;  // whiskers
        case 1: to = {near(-40, 554), near(-40, 384)}; break;              // across the arena
        case 2: to = {far(), far()}; break;                                // an index gone wild
        default:
            from = {far(), far()};
            to = {near(0, 513), near(0, 343)};
            break;
        }
        const int width = 1 + (k / 4) % 2;
        const TRect& clip = clips[(k / 8) % std::size(clips)];
        const std::vector<TPoint> got = quarvex::view::linePixels(from, to, width, clip);
        const std::vector<TPoint> want = ruleLine(from, to, width, clip);
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("line (%1,%2)-(%3,%4) width %5: %6 pixels, the rule gives %7")
                                 .arg(from.x)
                                 .arg(from.y)
                                 .arg(to.x)
                                 .arg(to.y)
                                 .arg(width)
                                 .arg(got.size())
                                 .arg(want.size())));
    }
}

// Robots drawn by the canvas, whose lines are written on a fast path when
// they stay inside the image, against a picture set pixel by pixel from the
// rules: the outline and black inside of each body, then its lines, robot
// after robot.
void ArenaCanvasTest::canvasPaintsWhatTheRulesGive() {
    std::mt19937 random(1217u);
    const auto near = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    TArenaCanvas canvas(QSize(300, 200));
    QImage want(300, 200, QImage::Format_RGB32);
    for (int round = 0; round < 20; ++round) {
        canvas.clearArena({0, 0, 300, 200});
        want.fill(Qt::black);
        for (int r = 0; r < 60; ++r) {
            quarvex::TRobotFigure f;
            f.colour = int32_t(random() & 0xFFFFFF);
            const int x = near(-10, 310), y = near(-10, 210);
            f.body = {x - 5, y - 5, x + 5 + near(-6, 1), y + 5 + near(-6, 1)};
            f.whisker[0] = {x + near(-5, 5), y + near(-5, 5)};
            f.whisker[1] = {x, y};
            f.whisker[2] = {x + near(-5, 5), y + near(-5, 5)};
            f.hasActionLine = near(0, 1) == 1;
            f.actionLineWidth = near(1, 2);
            f.actionFrom = {x, y};
            f.actionTo = {near(-50, 350), near(-50, 250)};
            canvas.drawRobot(f);

            const QRgb c = TArenaCanvas::colourOf(f.colour).rgb();
            for (int py = std::max(f.body.top, 0); py < std::min(f.body.bottom, 200); ++py)
                for (int px = std::max(f.body.left, 0); px < std::min(f.body.right, 300); ++px) {
                    const bool inner =
                        px > f.body.left && px < f.body.right - 1 && py > f.body.top && py < f.body.bottom - 1;
                    want.setPixel(px, py, inner ? kBlack : c);
                }
            const TRect image{0, 0, 300, 200};
            std::vector<TPoint> lit = ruleLine(f.whisker[0], f.whisker[1], 1, image);
            for (const TPoint& p : ruleLine(f.whisker[1], f.whisker[2], 1, image)) lit.push_back(p);
            if (f.hasActionLine)
                for (const TPoint& p : ruleLine(f.actionFrom, f.actionTo, f.actionLineWidth, image)) lit.push_back(p);
            for (const TPoint& p : lit) want.setPixel(p.x, p.y, c);
        }
        QCOMPARE(canvas.image(), want);
    }
}

void ArenaCanvasTest::selectionFrameLeavesInsideAlone() {
    Scene s;
    s.add(5.5f, 100.0f, 0.0f);
    s.draw();
    s.canvas.drawSelectionFrame(quarvex::selectionFrame(s.world.robots[0]));
    // Frame (-1, 93)-(12, 107): left edge outside the image, right edge at column 11.
    for (int y = 93; y <= 106; ++y) QCOMPARE(s.at(11, y), kWhite);
    for (int x = 0; x <= 11; ++x) {
        QCOMPARE(s.at(x, 93), kWhite);
        QCOMPARE(s.at(x, 106), kWhite);
        QCOMPARE(s.at(x, 107), kBlack);
    }
    QCOMPARE(s.at(12, 100), kBlack);
    QCOMPARE(s.at(0, 100), kRedRgb);  // the body's left edge, T(0.5) = 0
    QCOMPARE(s.at(5, 100), kRedRgb);  // whisker point: the frame does not fill
    QCOMPARE(s.at(3, 100), kBlack);
}

void ArenaCanvasTest::clearFillsOnlyTheArena() {
    Scene s;
    s.canvas.drawSelectionFrame({9, 24, 51, 61});   // border outside the cleared rectangle
    s.canvas.drawSelectionFrame({20, 30, 40, 50});  // entirely inside it
    s.canvas.clearArena({10, 25, 50, 60});
    QCOMPARE(s.at(9, 40), kWhite);
    QCOMPARE(s.at(50, 40), kWhite);  // right coordinate lies outside the fill
    QCOMPARE(s.at(30, 24), kWhite);
    QCOMPARE(s.at(30, 60), kWhite);  // bottom likewise
    QCOMPARE(s.at(20, 40), kBlack);
    QCOMPARE(s.at(30, 30), kBlack);
}

void ArenaCanvasTest::laterRobotPaintsOverEarlier() {
    Scene s;
    s.add(100.0f, 100.0f, 0.0f, kRed);
    s.add(100.0f, 100.0f, 0.0f, 0xFF0000);  // blue, same spot, later in the table
    s.draw();
    QCOMPARE(s.at(95, 95), qRgb(0, 0, 255));
    QCOMPARE(s.at(102, 97), qRgb(0, 0, 255));
}

void ArenaCanvasTest::resizeKeepsThePicture() {
    Scene s;
    s.add(100.0f, 100.0f, 0.0f);
    s.draw();
    s.canvas.resize(QSize(600, 400));
    QCOMPARE(s.canvas.image().size(), QSize(600, 400));
    QCOMPARE(s.at(95, 95), kRedRgb);
    QCOMPARE(s.at(550, 380), kBlack);
    s.canvas.resize(QSize(90, 90));
    QCOMPARE(s.canvas.image().size(), QSize(90, 90));
    s.draw();  // drawing beyond a shrunken image is clipped, not a fault
    QCOMPARE(s.at(89, 89), kBlack);
}

QTEST_APPLESS_MAIN(ArenaCanvasTest)
#include "arena_canvas_test.moc"
