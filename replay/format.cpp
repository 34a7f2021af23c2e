/*
 * Builds a recording's header from a world and turns debug shapes into bytes and back. The
 * header's robots refer to their kinds by index, so headerOf looks names up through kindIndex and
 * only ever appends to the list. packShapes and unpackShapes must agree on the order of a shape's
 * words; the reading side checks what it reads and throws TReplayError on a mismatch.
 */
#include "replay/format.h"

#include <cmath>
#include <cstring>

#include "replay/replay_error.h"

namespace quarvex::replay {

TReplayHeader headerOf(const TWorld& world, const std::string& scenario, uint32_t seed, bool brains) {
    TReplayHeader h;
    h.scenario = scenario;
    h.seed = seed;
    h.arena = clientSize(world);
    h.brains = brains;
    // The ranking's names come first, in its order, without empty names or repeats; their colour
    // stays 0 until a robot supplies one.
    for (const std::string& name : world.classifica.kind) {
        if (!name.empty() && kindIndex(h, name) < 0) h.kinds.push_back({name, 0});
    }
    const int n = robotCount(world);
    for (int i = 0; i < n; ++i) {
        const TRobot& r = world.robots[i];
        int kind = kindIndex(h, r.name);
        if (kind < 0) {  // a robot whose kind the ranking does not know
            h.kinds.push_back({r.name, 0});
            kind = int(h.kinds.size()) - 1;
        }
        // Colour 0 counts as not yet set, so the first robot of a kind with a nonzero colour
        // decides it.
        if (h.kinds[kind].colour == 0) h.kinds[kind].colour = r.colour;
        h.robots.push_back({kind, r.colour, r.src, r.energy});
    }
    return h;
}

// A linear search for the first exact match, or -1 when there is none.
int kindIndex(const TReplayHeader& header, const std::string& name) {
    for (size_t k = 0; k < header.kinds.size(); ++k)
        if (header.kinds[k].name == name) return int(k);
    return -1;
}

namespace {

void putWord(std::vector<unsigned char>& out, uint32_t w) {
    // Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(w >> (8 * b)));
}

uint32_t floatBits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

}  // namespace

std::vector<unsigned char> packShapes(const std::vector<TDebugShape>& shapes) {
    std::vector<unsigned char> out;
    out.reserve(shapes.size() * kShapeWords * 4);
    for (const TDebugShape& s : shapes) {
        putWord(out, static_cast<uint32_t>(s.kind));
        for (float v : {s.x1, s.y1, s.x2, s.y2}) putWord(out, floatBits(v));
        putWord(out, static_cast<uint32_t>(s.colour));
    }
    return out;
}

std::vector<TDebugShape> unpackShapes(const void* data, size_t size, const std::string& path) {
    // Always throws, so the code after a failed check never runs.
    const auto damaged = [&](const char* what) -> void { throw TReplayError(path + ": the file is damaged: " + what); };
    if (size % (kShapeWords * 4) != 0) damaged("a drawing's shapes are cut short");
    const size_t count = size / (kShapeWords * 4);
    // Checked before the vector is sized, so a bad size cannot cause a huge allocation.
    if (count > size_t(kDebugShapes)) damaged("a drawing has too many shapes");
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    auto word = [&](size_t i) {
        uint32_t w = 0;
        for (int b = 0; b < 4; ++b) w |= uint32_t(bytes[4 * i + size_t(b)]) << (8 * b);
        return w;
    };
    auto real = [&](size_t i) {
        const uint32_t w = word(i);
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    };
    std::vector<TDebugShape> shapes(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t at = k * kShapeWords;
        TDebugShape& s = shapes[k];
        const uint32_t kind = word(at);
        // Compared as a raw number, before the cast to TShapeKind.
        if (kind != uint32_t(TShapeKind::line) && kind != uint32_t(TShapeKind::circle))
            damaged("a shape of unknown kind");
        s.kind = static_cast<TShapeKind>(kind);
        s.x1 = real(at + 1);
        s.y1 = real(at + 2);
        s.x2 = real(at + 3);
        s.y2 = real(at + 4);
        s.colour = static_cast<int32_t>(word(at + 5));
        // What a recorder keeps lies within the reach of a robot in an
        // arena of at most 32767 pixels a side.
        constexpr float kFar = 2.0f * QUARVEX_DEBUG_REACH + 65536.0f;
        for (float v : {s.x1, s.y1, s.x2, s.y2}) {
            // A NaN compares false with kFar, so only isfinite catches it.
            if (!std::isfinite(v) || std::fabs(v) > kFar) damaged("a shape lies out of reach");
        }
        // A circle keeps its radius in x2 and leaves y2 zero.
        if (s.kind == TShapeKind::circle && (s.x2 < 0.0f || s.y2 != 0.0f)) damaged("a circle's radius is wrong");
        if ((s.colour & ~0x00FFFFFF) != 0) damaged("a shape's colour is out of range");
    }
    return shapes;
}

}  // namespace quarvex::replay
