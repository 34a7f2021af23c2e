// A small battle for the replay tests: robots of three kinds with different
// energies, so that they die at different ticks and the table closes up
// under the survivors; their minds walk, turn, attack, signal and change
// colour. Each robot carries its identity in memory[0], written before the
// first tick, which the minds never touch: the identity the recorder tracks
// can be checked against it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/tick.h"
#include "fixture.h"
#include "replay/recorder.h"
#include "replay/tick_record.h"

namespace quarvex::test {

// The colours the battle's minds draw in: no robot has them.
inline constexpr int32_t kHeadingLine = 0x0000A5FF;  // orange
inline constexpr int32_t kSightCircle = 0x00FF00FF;  // magenta

inline void busyMind(int slot, TBrain& b) {
    (void)slot;
    const int32_t self = b.memory[0].i;
    b.fwd = 1 + self % 3;
    b.turnp = (self % 2) ? 0.1f : 0.0f;
    b.turnm = (self % 2) ? 0.0f : 0.05f;
    b.act = 0;
    if (b.sendist < 40.0f) b.act = (b.sencol != b.col) ? QUARVEX_ACT_ATTACK : 7;
    b.newcol = (b.memory[1].i++ % 97 == 50) ? 0x00FFFF : 0;
    // Every third robot draws for its author: where it heads, what it
    // remembers seeing, and what it does.
    if (self % 3 == 0) {
        quarvex_debug_line(&b, 0.0f, 0.0f, 12.0f, 0.0f, kHeadingLine);
        if (b.sendist < 50000.0f) quarvex_debug_circle(&b, b.sendist, 0.0f, 3.0f, kSightCircle);
        quarvex_debug_text(&b, b.act == QUARVEX_ACT_ATTACK ? "attacking" : b.act ? "signalling" : "walking");
    }
}

inline void populateBattle(TWorld& world) {
    static const int32_t colours[] = {kRed, kGreen, kBlue};
    static const char* const kinds[] = {"red.so", "green.so", "blue.so"};
    int slot = 0;
    for (int k = 0; k < 3; ++k) {
        world.classifica.kind[size_t(k)] = kinds[k];
        for (int i = 0; i < 8; ++i, ++slot) {
            RobotSpec s;
            s.x = 40.0f + 55.0f * float(i);
            s.y = 60.0f + 90.0f * float(k);
            s.heading = 0.7f * float(slot);
            s.energy = 15.0f + 11.0f * float((slot * 7) % 13);  // 15 to 147: deaths spread out
            s.colour = colours[k];
            s.name = kinds[k];
            placeRobot(world, slot, s);
            world.robots[size_t(slot)].brain.memory[0].i = slot;
        }
    }
    world.robots[size_t(slot)].colour = 0;
    world.robots[2].src = true;  // a source among them
    world.selected = 9;
}

// The record a tick should be read back as, from the live frame and world.
inline replay::TTickRecord expectedRecord(const TFrame& frame, const TWorld& world, bool brains) {
    replay::TTickRecord r;
    r.frame = frame;
    for (int i = 0; i < frame.robotCount; ++i) r.ids.push_back(world.robots[size_t(i)].brain.memory[0].i);
    r.brains = frame.brains;
    if (!brains) {
        // Only the senses and commands are kept.
        for (TBrain& b : r.brains) {
            TBrain kept{};
            for (int w : replay::kInspectorWords) replay::setBrainWord(kept, w, replay::brainWord(b, w));
            b = kept;
        }
    }
    return r;
}

// The same battle run beside a recorded one, unrecorded, with a frame that
// takes every robot's whole brain block: the records a file should hold
// come from it, and so owe nothing to what the recorder was handed.
struct TTwin {
    explicit TTwin(const TWorld& start) : world(std::make_unique<TWorld>(start)) {
        frame.wantsPicture = true;
        frame.wantsBrains = true;
        frame.wantsDrawings = true;
    }
    // Its next tick, as the file should hold it.
    replay::TTickRecord tick(bool brains) {
        runTick(*world, frame, minds);
        return expectedRecord(frame, *world, brains);
    }

    std::unique_ptr<TWorld> world;
    FnMinds minds{busyMind};
    TFrame frame;
};

// Runs the battle for `ticks` ticks (or to its end), recording it into
// `path` when it is not empty; returns the records the file should hold.
// With openTicks, the tick writes the brain words into the recording
// itself (as the runner has it) instead of the recorder copying them.
inline std::vector<replay::TTickRecord> runBattle(const std::string& path, bool brains, int ticks,
                                                  std::vector<uint64_t>* hashes = nullptr, bool openTicks = false) {
    auto world = makeWorld();
    populateBattle(*world);
    TTwin twin(*world);
    FnMinds minds(busyMind);
    TFrame frame;
    std::unique_ptr<replay::TReplayRecorder> recorder;
    if (!path.empty()) recorder = std::make_unique<replay::TReplayRecorder>(path, *world, "test", 5u, brains);
    // Asks only for what the recorder keeps.
    if (recorder) recorder->prepare(frame);
    std::vector<replay::TTickRecord> records;
    for (int t = 0; t < ticks; ++t) {
        if (recorder && openTicks) recorder->openTick(frame);
        const bool ended = runTick(*world, frame, minds);
        if (recorder) recorder->addTick(frame);
        records.push_back(twin.tick(brains));
        if (hashes) hashes->push_back(hashTable(*world));
        if (ended) break;
    }
    if (recorder) recorder->finish(world->classifica);
    return records;
}

}  // namespace quarvex::test
