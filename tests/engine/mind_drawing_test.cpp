// The host's keeping of a mind's drawing: shapes turned from the robot's
// frame into arena pixels, the bounds, and the calls quarvex_debug_v1 keeps
// or drops while a mind runs in this process.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/frame.h"
#include "engine/mind_drawing.h"
#include "engine/tick.h"

namespace quarvex {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(KeptDrawing, ShapesTurnFromTheRobotsFrameIntoArenaPixels) {
    // Heading straight down the screen: forward is +y, right is -x.
    TMindDrawing d;
    d.addShape(QUARVEX_DEBUG_LINE, 10.0f, 0.0f, 0.0f, 3.0f, 0x123456, 100.0f, 200.0f, 0.0f, 1.0f);
    d.addShape(QUARVEX_DEBUG_CIRCLE, 0.0f, -4.0f, 2.5f, 0.0f, int32_t(0xAB00FF00u), 100.0f, 200.0f, 0.0f, 1.0f);
    ASSERT_EQ(d.shapes.size(), 2u);
    EXPECT_EQ(d.shapes[0], (TDebugShape{TShapeKind::line, 100.0f, 210.0f, 97.0f, 200.0f, 0x123456}));
    EXPECT_EQ(d.shapes[1], (TDebugShape{TShapeKind::circle, 104.0f, 200.0f, 2.5f, 0.0f, 0x0000FF00}));
    EXPECT_EQ(d.dropped, 0u);
}

TEST(KeptDrawing, ShapesPastTheBoundsOrNotFiniteAreDroppedAndCounted) {
    struct TCase {
        const char* what;
        int32_t kind;
        float a, b, c, d;
    };
    const TCase dropped[] = {
        {"a NaN", QUARVEX_DEBUG_LINE, kNaN, 0, 1, 1},
        {"an infinity", QUARVEX_DEBUG_CIRCLE, 0, kInf, 1, 0},
        {"beyond reach", QUARVEX_DEBUG_LINE, 0, 0, 1, QUARVEX_DEBUG_REACH * 2},
        {"a negative radius", QUARVEX_DEBUG_CIRCLE, 0, 0, -1, 0},
        {"an unknown kind", 9, 0, 0, 1, 1},
        {"the text's kind", QUARVEX_DEBUG_TEXT_KIND, 0, 0, 0, 0},
    };
    for (const TCase& c : dropped) {
        SCOPED_TRACE(c.what);
        TMindDrawing d;
        d.addShape(c.kind, c.a, c.b, c.c, c.d, 1, 0, 0, 1, 0);
        EXPECT_TRUE(d.shapes.empty());
        EXPECT_EQ(d.dropped, 1u);
    }
    // A circle's unused fourth number is no reason to drop it.
    TMindDrawing circle;
    circle.addShape(QUARVEX_DEBUG_CIRCLE, 0, 0, 1, kNaN, 1, 0, 0, 1, 0);
    EXPECT_EQ(circle.shapes.size(), 1u);

    TMindDrawing flood;
    for (int i = 0; i < 100; ++i) flood.addShape(QUARVEX_DEBUG_LINE, 0, 0, float(i), 0, 1, 0, 0, 1, 0);
    ASSERT_EQ(flood.shapes.size(), size_t(kDebugShapes));
    EXPECT_EQ(flood.shapes.back().x2, float(kDebugShapes - 1)) << "the first ones are kept";
    EXPECT_EQ(flood.dropped, 100u - kDebugShapes);
}

TEST(KeptDrawing, TextsAreJoinedPrintableAndCutAtTheBound) {
    TMindDrawing d;
    d.addText("state\t1\n\xC3\xA9", 100);
    EXPECT_EQ(d.text, "state?1???");
    d.addText("", 100);
    EXPECT_EQ(d.dropped, 0u);
    const std::string longer(200, 'z');
    d.addText(longer.c_str(), 1000);
    EXPECT_EQ(d.text.size(), size_t(kDebugTextBytes));
    EXPECT_EQ(d.text.substr(10), std::string(kDebugTextBytes - 10, 'z'));
    EXPECT_EQ(d.dropped, 1u);
    // Full: nothing more is read beyond the one byte that says so.
    d.addText("more", 1);
    EXPECT_EQ(d.dropped, 2u);
    EXPECT_EQ(d.text.size(), size_t(kDebugTextBytes));
    // Bytes past len are never read, terminated or not.
    TMindDrawing cut;
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    cut.addText(unterminated, 3);
    EXPECT_EQ(cut.text, "abc");
}

TEST(KeptDrawing, RobotsAreKeptInSlotOrderAndEmptyOnesLeftOut) {
    TMindDrawings all;
    all.forSlot(5).text = "five";
    all.forSlot(2).shapes.push_back({});
    all.forSlot(7);  // called, drew nothing
    all.forSlot(5).text += "!";
    all.finish();
    ASSERT_EQ(all.robots.size(), 2u);
    EXPECT_EQ(all.robots[0].slot, 2);
    EXPECT_EQ(all.robots[1].slot, 5);
    EXPECT_EQ(all.find(5)->text, "five!");
    EXPECT_EQ(all.find(7), nullptr);
}

// A mind of this process: draws for its own block, and tries another's.
void drawingMind(void* brain) {
    auto* b = static_cast<TBrain*>(brain);
    b->fwd = 1;
    quarvex_debug_line(b, 0, 0, 5, 0, 0xFF);
    quarvex_debug_text(b, "me");
    quarvex_debug_circle(reinterpret_cast<char*>(b) + sizeof(TBrain), 0, 0, 1, 0xFF);
}

TEST(KeptDrawing, TheTickKeepsEachMindsCallsForItsOwnRobotOnly) {
    TWorld world;
    world.arena = {0, 30, 300, 300};
    for (int i = 0; i < 3; ++i) {
        TRobot& r = world.robots[i];
        r.colour = 0xFF;
        r.energy = 500.0f;
        r.x = 50.0f + 40.0f * float(i);
        r.y = 100.0f;
        r.heading = 0.0f;
        r.cosdir = 1.0f;
        r.sindir = 0.0f;
        r.mindfn = drawingMind;
    }
    world.robots[1].src = true;  // a source has no mind
    TDirectMinds minds;
    TFrame frame;
    frame.wantsDrawings = true;
    runTick(world, frame, minds);
    ASSERT_EQ(frame.drawings.robots.size(), 2u);
    for (const TMindDrawing& d : frame.drawings.robots) {
        ASSERT_EQ(d.shapes.size(), 1u) << "the call for the next block is dropped";
        const float x = 50.0f + 40.0f * float(d.slot);
        EXPECT_EQ(d.shapes[0], (TDebugShape{TShapeKind::line, x, 100.0f, x + 5.0f, 100.0f, 0xFF}));
        EXPECT_EQ(d.text, "me");
    }
    EXPECT_EQ(frame.drawings.robots[0].slot, 0);
    EXPECT_EQ(frame.drawings.robots[1].slot, 2);

    // Not asked for: nothing kept, and the minds' calls go nowhere.
    TFrame plain;
    runTick(world, plain, minds);
    EXPECT_TRUE(plain.drawings.robots.empty());
    // Outside a tick nobody listens.
    TBrain loose{};
    drawingMind(&loose);
}

}  // namespace
}  // namespace quarvex
