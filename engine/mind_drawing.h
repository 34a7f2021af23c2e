// What minds draw and say for their authors (quarvex_debug_* in
// quarvex_brain.h), as the host keeps it: shapes in arena pixels and a
// short text per robot and tick. None of it is read by the simulation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/robot.h"

namespace quarvex {

inline constexpr int kDebugShapes = QUARVEX_DEBUG_SHAPES;
inline constexpr int kDebugTextBytes = QUARVEX_DEBUG_TEXT;

enum class TShapeKind : int32_t { line = QUARVEX_DEBUG_LINE, circle = QUARVEX_DEBUG_CIRCLE };

// A line from (x1, y1) to (x2, y2), or a circle round (x1, y1) of radius x2
// (y2 is 0), in arena pixels.
struct TDebugShape {
    TShapeKind kind = TShapeKind::line;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    int32_t colour = 0;
    bool operator==(const TDebugShape&) const = default;
};

// One robot's drawing of one tick. The text holds printable ASCII only.
struct TMindDrawing {
    int32_t slot = -1;  // the robot's slot when its mind was called
    std::vector<TDebugShape> shapes;
    std::string text;
    uint32_t dropped = 0;  // shapes and text bytes past the bounds or refused
    bool operator==(const TMindDrawing&) const = default;

    // Keeps a call of the given kind made with the robot standing at
    // (x, y) with heading cos/sin: a shape relative to it, turned into
    // arena pixels, or a count of it when past the bounds or not finite.
    void addShape(int32_t kind, float a, float b, float c, float d, int32_t colour, float x, float y, float cosdir,
                  float sindir);
    // Appends at most len bytes of text (fewer at a NUL), keeping what
    // fits in the bound and counting the rest.
    void addText(const char* text, std::size_t len);
    bool empty() const { return shapes.empty() && text.empty() && dropped == 0; }
};

// Every robot's drawing of one tick: only robots that drew or wrote
// something, by ascending slot.
struct TMindDrawings {
    std::vector<TMindDrawing> robots;

    // The robot's drawing, made when it has none yet.
    TMindDrawing& forSlot(int32_t slot);
    const TMindDrawing* find(int32_t slot) const;
    // Puts the robots in slot order and leaves out those with nothing.
    void finish();
    void clear() { robots.clear(); }
    bool operator==(const TMindDrawings&) const = default;
};

// While one lives, calls of quarvex_debug_v1 on this thread for `brain`
// land in `into` (robot standing as it stands now); calls for any other
// block are dropped. Without one, every call is dropped.
class TDrawingScope {
public:
    TDrawingScope(TMindDrawings& into, int32_t slot, const TRobot& robot);
    ~TDrawingScope();
    TDrawingScope(const TDrawingScope&) = delete;
    TDrawingScope& operator=(const TDrawingScope&) = delete;
};

}  // namespace quarvex
