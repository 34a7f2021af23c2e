// The arena picture, pixel by pixel: what the tick's drawing calls leave in
// the off-screen image.
#include <QtTest>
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

    quarvex::TRobot& add(float x, float y, float heading, int32_t colour = kRed)
    {
        const int i = quarvex::robotCount(world);
        quarvex::TRobot& r = world.robots[i];
        r.colour = colour;
        r.x = x;
        r.y = y;
        r.heading = heading;
        return r;
    }
    void draw()
    {
        for (int i = 0; i < quarvex::robotCount(world); ++i)
            canvas.drawRobot(quarvex::robotFigure(world, i));
    }
    QRgb at(int x, int y) const { return canvas.image().pixel(x, y); }
};

Pixels toList(const std::vector<TPoint>& points)
{
    Pixels out;
    for (const TPoint& p : points)
        out.append(QPoint(p.x, p.y));
    return out;
}

const TRect kWholeArena{0, 0, 514, 344};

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
    void selectionFrameLeavesInsideAlone();
    void clearFillsOnlyTheArena();
    void laterRobotPaintsOverEarlier();
    void resizeKeepsThePicture();
};

void ArenaCanvasTest::robotAtHeadingZero()
{
    Scene s;
    s.add(100.0f, 100.0f, 0.0f);
    s.draw();

    // The whisker stroke: (102,97) -> (100,100) -> (103,103), end point left out.
    const std::set<std::pair<int, int>> whisker{{102, 97}, {101, 98},  {101, 99},
                                                {100, 100}, {101, 101}, {102, 102}};
    for (int y = 93; y <= 107; ++y) {
        for (int x = 93; x <= 107; ++x) {
            const bool outline = x >= 95 && x <= 104 && y >= 95 && y <= 104 &&
                                 (x == 95 || x == 104 || y == 95 || y == 104);
            const bool stroke = whisker.count({x, y}) > 0;
            const QRgb expected = outline || stroke ? kRedRgb : kBlack;
            QVERIFY2(s.at(x, y) == expected, qPrintable(QStringLiteral("pixel (%1,%2)").arg(x).arg(y)));
        }
    }
    QCOMPARE(s.at(103, 103), kBlack);
    QCOMPARE(s.at(105, 100), kBlack);  // right edge lies just outside
    QCOMPARE(s.at(100, 105), kBlack);
}

void ArenaCanvasTest::actionLineWidths_data()
{
    QTest::addColumn<int>("act");
    QTest::addColumn<bool>("wide");
    QTest::newRow("attack") << -1 << true;
    QTest::newRow("signal 5") << 5 << false;
    QTest::newRow("signal -3") << -3 << false;
}

void ArenaCanvasTest::actionLineWidths()
{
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

void ArenaCanvasTest::linePixels_data()
{
    QTest::addColumn<TPoint>("from");
    QTest::addColumn<TPoint>("to");
    QTest::addColumn<int>("width");
    QTest::addColumn<Pixels>("expected");

    QTest::newRow("horizontal, end left out")
        << TPoint{0, 0} << TPoint{3, 0} << 1 << Pixels{{0, 0}, {1, 0}, {2, 0}};
    QTest::newRow("zero length paints nothing") << TPoint{5, 5} << TPoint{5, 5} << 1 << Pixels{};
    QTest::newRow("diagonal") << TPoint{100, 100} << TPoint{103, 103} << 1
                              << Pixels{{100, 100}, {101, 101}, {102, 102}};
    QTest::newRow("whisker arm, steep") << TPoint{102, 97} << TPoint{100, 100} << 1
                                        << Pixels{{102, 97}, {101, 98}, {101, 99}};
    // Halfway between two pixels: the upper one on flat lines...
    QTest::newRow("flat tie, rightward") << TPoint{0, 0} << TPoint{4, 2} << 1
                                         << Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    QTest::newRow("flat tie, leftward") << TPoint{4, 2} << TPoint{0, 0} << 1
                                        << Pixels{{4, 2}, {3, 1}, {2, 1}, {1, 0}};
    // ...the left one on steep lines.
    QTest::newRow("steep tie, downward") << TPoint{0, 0} << TPoint{2, 4} << 1
                                         << Pixels{{0, 0}, {0, 1}, {1, 2}, {1, 3}};
    QTest::newRow("steep tie, upward") << TPoint{2, 4} << TPoint{0, 0} << 1
                                       << Pixels{{2, 4}, {1, 3}, {1, 2}, {0, 1}};
    QTest::newRow("wide flat: end painted, band above")
        << TPoint{10, 10} << TPoint{12, 10} << 2
        << Pixels{{10, 10}, {10, 9}, {11, 10}, {11, 9}, {12, 10}, {12, 9}};
    QTest::newRow("wide steep: band to the left")
        << TPoint{10, 10} << TPoint{10, 12} << 2
        << Pixels{{10, 10}, {9, 10}, {10, 11}, {9, 11}, {10, 12}, {9, 12}};
    QTest::newRow("clipped at the image's edge")
        << TPoint{-2, 0} << TPoint{2, 0} << 1 << Pixels{{0, 0}, {1, 0}};
}

void ArenaCanvasTest::linePixels()
{
    QFETCH(TPoint, from);
    QFETCH(TPoint, to);
    QFETCH(int, width);
    QFETCH(Pixels, expected);
    QCOMPARE(toList(quarvex::view::linePixels(from, to, width, kWholeArena)), expected);
}

void ArenaCanvasTest::farLineIsClipped()
{
    // An index a mind wrote can send a line anywhere; only what lies in the
    // image is walked.
    const auto pixels = quarvex::view::linePixels({100, 100}, {2000000000, 100}, 2, kWholeArena);
    QCOMPARE(int(pixels.size()), 2 * (514 - 100));
    const auto steep = quarvex::view::linePixels({100, 100}, {-2147483647 - 1, 2147483647}, 1, kWholeArena);
    QVERIFY(steep.size() <= 514);
    for (const TPoint& p : steep)
        QVERIFY(p.x >= 0 && p.x < 514 && p.y >= 0 && p.y < 344);
}

void ArenaCanvasTest::selectionFrameLeavesInsideAlone()
{
    Scene s;
    s.add(5.5f, 100.0f, 0.0f);
    s.draw();
    s.canvas.drawSelectionFrame(quarvex::selectionFrame(s.world.robots[0]));
    // Frame (-1, 93)-(12, 107): left edge outside the image, right edge at column 11.
    for (int y = 93; y <= 106; ++y)
        QCOMPARE(s.at(11, y), kWhite);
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

void ArenaCanvasTest::clearFillsOnlyTheArena()
{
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

void ArenaCanvasTest::laterRobotPaintsOverEarlier()
{
    Scene s;
    s.add(100.0f, 100.0f, 0.0f, kRed);
    s.add(100.0f, 100.0f, 0.0f, 0xFF0000);  // blue, same spot, later in the table
    s.draw();
    QCOMPARE(s.at(95, 95), qRgb(0, 0, 255));
    QCOMPARE(s.at(102, 97), qRgb(0, 0, 255));
}

void ArenaCanvasTest::resizeKeepsThePicture()
{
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
