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
    // Words asked for are all written again by the tick: kept at their
    // size, they are not zeroed first, every tick.
    if (wantsBrainWords.empty()) brainWords.clear();
    brainWordsSink.written = 0;
    ended = false;
}

namespace {

// Robots whose words are gathered in the tick's cache before they are
// streamed to a sink: 16 robots' words are a whole number of 64-byte lines
// whatever their count, so every piece starts on a line of its own.
constexpr size_t kSinkRobots = 16;
// The most words of a robot that go to a sink; more go to brainWords.
constexpr size_t kSinkWords = 128;

// Writes the words of robots [0, robots) with gather(i, out), which writes
// robot i's `perRobot` words at out: into the frame's sink when it has room
// (a piece of robots at a time, gathered on the stack and streamed out),
// else into brainWords.
template <typename TGather>
void writeWords(TFrame& frame, size_t robots, size_t perRobot, const TGather& gather) {
    TFrame::TWordSink& sink = frame.brainWordsSink;
    const size_t words = robots * perRobot;
    if (sink.at && words <= sink.room && perRobot <= kSinkWords) {
        uint32_t piece[kSinkRobots * kSinkWords];
        for (size_t first = 0; first < robots; first += kSinkRobots) {
            const size_t n = std::min(kSinkRobots, robots - first);
            for (size_t i = 0; i < n; ++i) gather(first + i, piece + i * perRobot);
            streamCopy(sink.at + first * perRobot, piece, 4 * n * perRobot);
        }
        sink.written = words;
        frame.brainWords.clear();
        return;
    }
    frame.brainWords.resize(words);
    uint32_t* out = frame.brainWords.data();
    for (size_t i = 0; i < robots; ++i) gather(i, out + i * perRobot);
}

}  // namespace

void keepBrainWords(const TWorld& world, TFrame& frame) {
    constexpr int kBlockWords = int(sizeof(TBrain) / 4);
    size_t robots = 0;
    while (robots < size_t(kSlots) && world.robots[robots].colour != 0) ++robots;
    const std::span<const int> wanted = frame.wantsBrainWords;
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
        writeWords(frame, robots, wanted.size(), [&](size_t i, uint32_t* out) {
            for (const int w : wanted) {
                *out = 0u;
                if (w >= 0 && w < kBlockWords) std::memcpy(out, blockOf(i) + 4 * size_t(w), 4);
                ++out;
            }
        });
        return;
    }
    // The senses and the commands whole, as two copies of a fixed size
    // each: what a recording asks for, once per robot and tick.
    constexpr size_t kSenses = offsetof(TBrain, dir) / 4 + 1;
    constexpr size_t kFirstCommand = offsetof(TBrain, fwd) / 4;
    constexpr size_t kCommands = offsetof(TBrain, act) / 4 + 1 - kFirstCommand;
    if (runCount == 2 && runs[0].first == 0 && runs[0].length == kSenses && runs[1].first == kFirstCommand &&
        runs[1].length == kCommands) {
        writeWords(frame, robots, kSenses + kCommands, [&](size_t i, uint32_t* out) {
            std::memcpy(out, blockOf(i), 4 * kSenses);
            std::memcpy(out + kSenses, blockOf(i) + 4 * kFirstCommand, 4 * kCommands);
        });
        return;
    }
    writeWords(frame, robots, wanted.size(), [&](size_t i, uint32_t* out) {
        // A plain word loop: short runs cost more as library calls.
        for (size_t r = 0; r < runCount; ++r) {
            const auto* from = blockOf(i) + 4 * runs[r].first;
            for (size_t j = 0; j < runs[r].length; ++j) std::memcpy(out + j, from + 4 * j, 4);
            out += runs[r].length;
        }
    });
}

}  // namespace quarvex
