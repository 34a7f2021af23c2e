#include "frame.h"

#include <cstring>

namespace quarvex {

void TFrame::clear() {
    cycle = 0;
    arena = {};
    drawn.clear();
    deaths.clear();
    statusClosed = false;
    robotCount = 0;
    hasStatus = false;
    status = {};
    selectionFrame = {};
    brains.clear();
    brainWords.clear();
    ended = false;
}

void keepBrainWords(const TWorld& world, TFrame& frame) {
    constexpr int kBlockWords = int(sizeof(TBrain) / 4);
    size_t robots = 0;
    while (robots < size_t(kSlots) && world.robots[robots].colour != 0) ++robots;
    const std::span<const int> wanted = frame.wantsBrainWords;
    frame.brainWords.assign(wanted.size() * robots, 0u);
    // Robot by robot: each block is read once, from its few cache lines.
    for (size_t i = 0; i < robots; ++i) {
        const auto* block = reinterpret_cast<const unsigned char*>(&world.robots[i].brain);
        for (size_t k = 0; k < wanted.size(); ++k) {
            if (wanted[k] < 0 || wanted[k] >= kBlockWords) continue;
            std::memcpy(&frame.brainWords[k * robots + i], block + 4 * size_t(wanted[k]), 4);
        }
    }
}

}  // namespace quarvex
