#include "engine/frame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "engine/stream_copy.h"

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
    drawings.clear();
    minds.clear();
    // Words asked for are all written again by the tick: kept at their
    // size, they are not zeroed first, every tick.
    if (wantsBrainWords.empty()) brainWords.clear();
    brainWordsKept = 0;
    ended = false;
}

namespace {

// Robots whose words are gathered in the tick's cache before they are
// streamed to the frame's room: 16 robots' words are a whole number of
// 64-byte lines whatever their count, so every piece starts on a line of
// its own.
constexpr size_t kRoomRobots = 16;
// The most words of a robot that are streamed; more are written in place.
constexpr size_t kRoomWords = 128;

// Calls write(robots, perRobot, gather) once, with the robots in the
// table and gather(i, at) writing robot i's `perRobot` words at `at`: the
// words named by `wanted`, a word outside the block reading as 0.
template <typename TWrite>
size_t withGather(const TWorld& world, std::span<const int> wanted, const TWrite& write) {
    constexpr int kBlockWords = int(sizeof(TBrain) / 4);
    size_t robots = 0;
    while (robots < size_t(kSlots) && world.robots[robots].colour != 0) ++robots;
    const auto blockOf = [&](size_t i) { return reinterpret_cast<const unsigned char*>(&world.robots[i].brain); };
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
    if (!inBlock) {
        // Asked for words no block has (they read as 0), or for too many runs.
        return write(robots, wanted.size(), [&](size_t i, uint32_t* out) {
            for (const int w : wanted) {
                *out = 0u;
                if (w >= 0 && w < kBlockWords) std::memcpy(out, blockOf(i) + 4 * size_t(w), 4);
                ++out;
            }
        });
    }
    // The senses and the commands whole, as two copies of a fixed size
    // each: what a recording asks for, once per robot and tick.
    constexpr size_t kSenses = offsetof(TBrain, dir) / 4 + 1;
    constexpr size_t kFirstCommand = offsetof(TBrain, fwd) / 4;
    constexpr size_t kCommands = offsetof(TBrain, act) / 4 + 1 - kFirstCommand;
    if (runCount == 2 && runs[0].first == 0 && runs[0].length == kSenses && runs[1].first == kFirstCommand &&
        runs[1].length == kCommands) {
        return write(robots, kSenses + kCommands, [&](size_t i, uint32_t* out) {
            std::memcpy(out, blockOf(i), 4 * kSenses);
            std::memcpy(out + kSenses, blockOf(i) + 4 * kFirstCommand, 4 * kCommands);
        });
    }
    return write(robots, wanted.size(), [&](size_t i, uint32_t* out) {
        // A plain word loop: short runs cost more as library calls.
        for (size_t r = 0; r < runCount; ++r) {
            const auto* from = blockOf(i) + 4 * runs[r].first;
            for (size_t j = 0; j < runs[r].length; ++j) std::memcpy(out + j, from + 4 * j, 4);
            out += runs[r].length;
        }
    });
}

}  // namespace

size_t keepBrainWords(const TWorld& world, std::span<const int> wanted, std::span<uint32_t> out) {
    return withGather(world, wanted, [&](size_t robots, size_t perRobot, const auto& gather) -> size_t {
        if (robots * perRobot > out.size()) return 0;
        for (size_t i = 0; i < robots; ++i) gather(i, out.data() + i * perRobot);
        return robots * perRobot;
    });
}

void keepBrainWords(const TWorld& world, TFrame& frame) {
    frame.brainWordsKept =
        withGather(world, frame.wantsBrainWords, [&](size_t robots, size_t perRobot, const auto& gather) -> size_t {
            const std::span<uint32_t> room = frame.brainWordsRoom;
            const size_t words = robots * perRobot;
            if (room.data() && words <= room.size() && perRobot <= kRoomWords) {
                // Into the room a piece of robots at a time, gathered on the
                // stack and streamed out with stores that bypass the cache: the
                // room is another thread's to read, and neither the words nor
                // the room's lines take the tick's cache.
                uint32_t piece[kRoomRobots * kRoomWords];
                for (size_t first = 0; first < robots; first += kRoomRobots) {
                    const size_t n = std::min(kRoomRobots, robots - first);
                    for (size_t i = 0; i < n; ++i) gather(first + i, piece + i * perRobot);
                    streamCopy(room.data() + first * perRobot, piece, 4 * n * perRobot);
                }
                frame.brainWords.clear();
                return words;
            }
            frame.brainWords.resize(words);
            for (size_t i = 0; i < robots; ++i) gather(i, frame.brainWords.data() + i * perRobot);
            return 0;
        });
}

static_assert(offsetof(TBrain, dir) - offsetof(TBrain, nrg) == 4 * 12, "the senses are words 0 to 12");
static_assert(offsetof(TBrain, act) - offsetof(TBrain, fwd) == 4 * 7, "the commands are words 100 to 107");

void keepMindSenses(const TWorld& world, TFrame& frame) {
    frame.minds.clear();
    for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
        TFrame::TMindWords& words = frame.minds.emplace_back();
        std::memcpy(words.senses.data(), &world.robots[i].brain.nrg, sizeof words.senses);
    }
}

void keepMindCommands(const TWorld& world, TFrame& frame) {
    // Minds neither add robots nor take them away: the same slots as before.
    for (size_t i = 0; i < frame.minds.size(); ++i)
        std::memcpy(frame.minds[i].wrote.data(), &world.robots[i].brain.fwd, sizeof frame.minds[i].wrote);
}

}  // namespace quarvex
