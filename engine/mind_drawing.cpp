/*
 * Turns debugging calls made by minds into per-robot drawings. A TDrawingScope notes for its
 * thread who is thinking; quarvex_debug_v1 compares the caller's block with that note and passes
 * the call to the slot's drawing as text or shape. Lookups scan the list, so the order is put
 * right only in finish().
 */
#include "engine/mind_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/debug_limits.h"

namespace quarvex {

namespace {

void countDropped(uint32_t& dropped) {
    // Stays at the largest value: wrapping to 0 would make empty() report that nothing was
    // dropped.
    if (dropped != UINT32_MAX) ++dropped;
}

// Who is thinking on this thread now, for quarvex_debug_v1.
struct TCurrentMind {
    TMindDrawings* into = nullptr;
    int32_t slot = -1;
    const void* brain = nullptr;
    float x = 0.0f, y = 0.0f, cosdir = 0.0f, sindir = 0.0f;
};
thread_local TCurrentMind current;

}  // namespace

void TMindDrawing::addShape(int32_t kind, float a, float b, float c, float d, int32_t colour, float x, float y,
                            float cosdir, float sindir) {
    const bool line = kind == QUARVEX_DEBUG_LINE;
    if (static_cast<int>(shapes.size()) >= kDebugShapes || !debugShapeKept(kind, a, b, c, d)) {
        countDropped(dropped);
        return;
    }
    // The robot's frame: forward is (cos, sin), right is (-sin, cos).
    auto px = [&](float f, float r) { return x + f * cosdir - r * sindir; };
    // With the robot at (100, 100), cosdir 0 and sindir 1, a point 10 forward and 5 right lands on
    // (95, 110).
    auto py = [&](float f, float r) { return y + f * sindir + r * cosdir; };
    TDebugShape shape;
    shape.colour = colour & 0x00FFFFFF;
    shape.x1 = px(a, b);
    shape.y1 = py(a, b);
    if (line) {
        shape.kind = TShapeKind::line;
        shape.x2 = px(c, d);
        shape.y2 = py(c, d);
    } else {
        // Turning keeps lengths, so the radius is stored as given.
        shape.kind = TShapeKind::circle;
        shape.x2 = c;
    }
    shapes.push_back(shape);
}

void TMindDrawing::addText(const char* in, std::size_t len) {
    // The min keeps the unsigned subtraction from wrapping once the text is full.
    const std::size_t room =
        static_cast<std::size_t>(kDebugTextBytes) - std::min(text.size(), std::size_t{kDebugTextBytes});
    std::size_t n = 0;
    while (n < len && in[n] != '\0') ++n;
    if (n > room) countDropped(dropped);
    for (std::size_t i = 0; i < std::min(n, room); ++i) {
        const unsigned char ch = static_cast<unsigned char>(in[i]);
        // Replaced byte by byte: a newline becomes one '?', a two-byte UTF-8 character two.
        text.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?');
    }
}

TMindDrawing& TMindDrawings::forSlot(int32_t slot) {
    // Repeated calls from one mind find their entry here without a scan. A new entry may move the
    // others, so don't hold a returned reference across calls for other slots.
    if (!robots.empty() && robots.back().slot == slot) return robots.back();
    for (TMindDrawing& d : robots) {
        if (d.slot == slot) return d;
    }
    robots.push_back({});
    robots.back().slot = slot;
    return robots.back();
}

const TMindDrawing* TMindDrawings::find(int32_t slot) const {
    for (const TMindDrawing& d : robots) {
        if (d.slot == slot) return &d;
    }
    return nullptr;
}

void TMindDrawings::finish() {
    // A robot whose calls were all dropped stays, because empty() also looks at the count.
    std::erase_if(robots, [](const TMindDrawing& d) { return d.empty(); });
    // Slots are unique (forSlot): no order among equals to keep.
    std::sort(robots.begin(), robots.end(),
              [](const TMindDrawing& a, const TMindDrawing& b) { return a.slot < b.slot; });
}

TDrawingScope::TDrawingScope(TMindDrawings& into, int32_t slot, const TRobot& robot) {
    current = {&into, slot, &robot.brain, robot.x, robot.y, robot.cosdir, robot.sindir};
}

// Resets to nobody, not to an earlier scope, so scopes on one thread must not nest.
TDrawingScope::~TDrawingScope() { current = {}; }

}  // namespace quarvex

// The host's end of the debugging calls for minds called in this process.
extern "C" __attribute__((visibility("default"))) void quarvex_debug_v1(void* brain, int32_t kind, float a, float b,
                                                                        float c, float d, int32_t colour,
                                                                        const char* text) {
    using quarvex::current;
    if (current.into == nullptr || brain != current.brain) return;
    quarvex::TMindDrawing& drawing = current.into->forSlot(current.slot);
    if (kind == QUARVEX_DEBUG_TEXT_KIND) {
        // One byte more than the room lets addText notice an overlong text without reading
        // further: with 10 bytes left it looks at 11 at most.
        if (text != nullptr)
            drawing.addText(text, quarvex::kDebugTextBytes -
                                      std::min<std::size_t>(drawing.text.size(), quarvex::kDebugTextBytes) + 1);
        return;
    }
    drawing.addShape(kind, a, b, c, d, colour, current.x, current.y, current.cosdir, current.sindir);
}
