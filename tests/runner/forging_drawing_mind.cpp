// A guarded mind that writes the shared area's drawing of its block itself,
// claiming more than the bounds allow and numbers that are none. Alone of
// its kind, its block is the area's first.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "plugin/guard/mind_area.h"

extern "C" __attribute__((visibility("default"))) void mind(void* block) {
    auto* area =
        reinterpret_cast<quarvex::TMindArea*>(static_cast<char*>(block) - offsetof(quarvex::TMindArea, blocks));
    if (&area->blocks[0].brain != block) return;
    quarvex::TAreaDrawing& d = area->drawings[0];
    for (int s = 0; s < QUARVEX_DEBUG_SHAPES; ++s) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        d.shape[s] = {s % 2 ? 7 : QUARVEX_DEBUG_LINE, s % 3 ? 1.0f : nan, 2.0f, s % 5 ? 3.0f : 1e38f, 4.0f, -1};
    }
    std::memset(d.text, 0xFF, sizeof d.text);
    d.shapes = 0xFFFFFFFFu;
    d.textBytes = 0xFFFFFFFFu;
    d.dropped = 0xFFFFFFFFu;
    area->blocks[0].drawnFor = area->request.load();
}
