/*
 * Runs one tick on a single stopwatch, charging each stretch between laps to the phase just
 * finished. The minds are called inside mindsAndActions, so a wrapper laps the same stopwatch from
 * there. Times add to what the caller's TPhaseTimes holds, so one object can sum many ticks.
 */
#include "bench/phases.h"

#include <chrono>

#include "engine/tick.h"

namespace quarvex::bench {

namespace {

using TClock = std::chrono::steady_clock;

class TStopwatch {
public:
    explicit TStopwatch(TPhaseTimes& times) : times_(times), last_(TClock::now()) {}
    // Adds the time since the last lap to the phase.
    void lap(int phase) {
        const TClock::time_point now = TClock::now();
        times_.seconds[phase] += std::chrono::duration<double>(now - last_).count();
        // The same reading ends this lap and starts the next, so no time falls between phases.
        last_ = now;
    }

private:
    TPhaseTimes& times_;
    TClock::time_point last_;
};

// Times the mind calls; what the actions pass does after them is the rest.
class TTimedMinds : public TMindCaller {
public:
    TTimedMinds(TMindCaller& minds, TStopwatch& watch) : minds_(minds), watch_(watch) {}
    void callMinds(TWorld& world) override {
        minds_.callMinds(world);
        // Work mindsAndActions does before this call counts as minds too.
        watch_.lap(kMinds);
    }

private:
    TMindCaller& minds_;
    TStopwatch& watch_;
};

}  // namespace

const char* phaseName(int phase) {
    // In TPhase's order; phase must be from 0 to kPhaseCount - 1.
    static const char* const names[kPhaseCount] = {"start",  "upkeep", "removal", "robot_count", "vision",
                                                   "status", "minds",  "actions", "end_of_run"};
    return names[phase];
}

bool timedTick(TWorld& world, TFrame& frame, TMindCaller& minds, TPhaseTimes& times) {
    TStopwatch watch(times);
    TTimedMinds timedMinds(minds, watch);
    startTick(world, frame);
    watch.lap(kStart);
    upkeep(world, frame);
    watch.lap(kUpkeep);
    removal(world, frame);
    watch.lap(kRemoval);
    countRobots(world, frame);
    watch.lap(kRobotCount);
    vision(world);
    watch.lap(kVision);
    statusRefresh(world, frame);
    watch.lap(kStatus);
    const bool acted = mindsAndActions(world, clientSize(world), timedMinds, &frame);
    watch.lap(kActions);
    // False from mindsAndActions ends the run, and timedTick then returns true.
    if (!acted) endOfRun(world, frame);
    watch.lap(kEndOfRun);
    return !acted;
}

}  // namespace quarvex::bench
