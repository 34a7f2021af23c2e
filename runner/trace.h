// The trace: one JSON line with the whole robot table after population and
// after every tick, and a last line with the ranking.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "engine/frame.h"
#include "plugin/mind_fault.h"
#include "world/world.h"

namespace quarvex {

class TTrace {
public:
    // Writes to out, which stays the caller's.
    explicit TTrace(std::FILE* out) : out_(out) { line_.reserve(1 << 16); }

    // {"cycle": C, "count": N, "ended": E, "robots": [...]}, one object per
    // occupied slot in slot order. With the frame of the tick just run (it
    // asked for wantsMinds), each thinking robot's object also holds what
    // its mind was given and what it wrote: "received" and "wrote".
    void writeState(const TWorld& world, bool ended, const TFrame* tick = nullptr);
    // {"ranking": [{"kind": K, "lastdeath": D, "alive": N}, ...]}: the
    // first eight entries of a ranking, with the thinking robots each kind
    // had left.
    void writeRanking(const TClassifica& ranked, const std::array<int, kKinds>& alive);
    // {"fault": {"plugin": P, "cycle": C, "slot": S, "cause": R}}: a guarded
    // plug-in stopped working in this tick (or, in cycle 0, while it
    // loaded). "worker_report": W follows when the worker named a refused
    // system call.
    void writeFault(const TMindFault& fault);

    // False once a write failed.
    bool ok() const { return ok_; }

private:
    void flushLine();

    std::FILE* out_;
    std::string line_;  // reused: its capacity settles after the first ticks
    bool ok_ = true;
};

}  // namespace quarvex
