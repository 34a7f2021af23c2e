#include "frame.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace quarvex {

void TFrame::clear() {
    cycle = 0;
    arena = {};
    // A picture asked for is drawn whole again by the tick, robot by robot
    // into the places it had: kept at its size, the tick writes each
    // robot's picture in place instead of growing the list robot by robot.
    if (!wantsPicture) drawn.clear();
    deaths.clear();
    statusClosed = false;
    robotCount = 0;
    hasStatus = false;
    status = {};
    selectionFrame = {};
    brains.clear();
    // Words asked for are all written again by the tick: kept at their
    // size, they are not zeroed first, every tick.
    if (wantsBrainWords.empty()) brainWords.clear();
    ended = false;
}

void keepBrainWords(const TWorld& world, TFrame& frame) {
    constexpr int kBlockWords = int(sizeof(TBrain) / 4);
    size_t robots = 0;
    while (robots < size_t(kSlots) && world.robots[robots].colour != 0) ++robots;
    const std::span<const int> wanted = frame.wantsBrainWords;
    // The words asked for, as runs of words in a row within the block (the
    // senses and the commands are two such runs), found once per tick.
    struct TRun {
        size_t first, length;
    };
    std::array<TRun, kBlockWords> runs;
    size_t runCount = 0;
    bool inBlock = true;
    for (size_t k = 0; k < wanted.size(); ++k) {
        if (wanted[k] < 0 || wanted[k] >= kBlockWords) inBlock = false;
        if (runCount > 0 && runs[runCount - 1].first + runs[runCount - 1].length == size_t(wanted[k]))
            ++runs[runCount - 1].length;
        else if (runCount < runs.size())
            runs[runCount++] = {size_t(wanted[k]), 1};
        else
            inBlock = false;
    }
    frame.brainWords.resize(wanted.size() * robots);
    uint32_t* out = frame.brainWords.data();
    if (!inBlock) {
        // Asked for words no block has (they read as 0), or for too many runs.
        for (size_t i = 0; i < robots; ++i) {
            const auto* block = reinterpret_cast<const unsigned char*>(&world.robots[i].brain);
            for (const int w : wanted) {
                *out = 0u;
                if (w >= 0 && w < kBlockWords) std::memcpy(out, block + 4 * size_t(w), 4);
                ++out;
            }
        }
        return;
    }
    // The senses and the commands whole, as two copies of a fixed size
    // each: what a recording asks for, once per robot and tick.
    constexpr size_t kSenses = offsetof(TBrain, dir) / 4 + 1;
    constexpr size_t kFirstCommand = offsetof(TBrain, fwd) / 4;
    constexpr size_t kCommands = offsetof(TBrain, act) / 4 + 1 - kFirstCommand;
    if (runCount == 2 && runs[0].first == 0 && runs[0].length == kSenses && runs[1].first == kFirstCommand &&
        runs[1].length == kCommands) {
        for (size_t i = 0; i < robots; ++i) {
            const auto* block = reinterpret_cast<const unsigned char*>(&world.robots[i].brain);
            std::memcpy(out, block, 4 * kSenses);
            std::memcpy(out + kSenses, block + 4 * kFirstCommand, 4 * kCommands);
            out += kSenses + kCommands;
        }
        return;
    }
    for (size_t i = 0; i < robots; ++i) {
        const auto* block = reinterpret_cast<const unsigned char*>(&world.robots[i].brain);
        // A plain word loop: short runs cost more as library calls.
        for (size_t r = 0; r < runCount; ++r) {
            const auto* from = block + 4 * runs[r].first;
            for (size_t j = 0; j < runs[r].length; ++j) std::memcpy(out + j, from + 4 * j, 4);
            out += runs[r].length;
        }
    }
}

}  // namespace quarvex
