// Bringing one brain block up to date with another by storing only the
// cache lines' worth of bytes that differ. A line left alone stays where it
// is: shared between host and worker rather than pulled from one core's
// cache to the other's every tick.
#pragma once

#include <cstddef>
#include <vector>

#include "world/quarvex_brain.h"

namespace quarvex {

// Which runs of a block a copy covers: all seven, or only the two the
// tick writes into (the first, with the senses, and the last, with the
// commands); the memory words between are the mind's alone.
enum class TRuns { all, tick };

// Makes `to` equal to `from`, word for word, storing only the 64-byte runs
// (the last one 48 bytes) that differ; with TRuns::tick, within the first
// and the last run only. Runs count from the block's start,
// so in the shared area, whose blocks start on a cache line, each run is
// one line. Each run of `from` is read once and the bytes compared are the
// bytes stored: a process that writes `from` meanwhile can change what
// arrives, never make a run arrive other than as compared. The widest way
// this processor has is chosen once.
template <TRuns Which = TRuns::all>
void copyChangedLines(const QuarvexBrain& from, QuarvexBrain& to);
template <>
void copyChangedLines<TRuns::all>(const QuarvexBrain& from, QuarvexBrain& to);
template <>
void copyChangedLines<TRuns::tick>(const QuarvexBrain& from, QuarvexBrain& to);

// Every way of copyChangedLines<which> this processor can run, for tests.
using TLineCopy = void (*)(const QuarvexBrain& from, QuarvexBrain& to);
struct TLineCopier {
    const char* name;
    TLineCopy copy;
};
std::vector<TLineCopier> lineCopiers(TRuns which = TRuns::all);

// Asks for the lines of a block that move between host and worker every
// tick (the senses' and the commands'), a few blocks ahead of their use: a
// block's worth of comparisons is too long for the processor to reach the
// next block's loads by itself, so without this the lines arrive one by one.
inline constexpr int kPrefetchAhead = 6;
template <int ForWriting>
inline void prefetchTickLines(const QuarvexBrain& block) {
    const auto* b = reinterpret_cast<const char*>(&block);
#if defined(__x86_64__)
    if constexpr (ForWriting != 0) {
        // PREFETCHW: the line arrives owned, so the stores to it do not
        // each wait for the other core to let go of it. A processor
        // without it takes the instruction for a no-op.
        asm volatile("prefetchw %0" : : "m"(*b));
        asm volatile("prefetchw %0" : : "m"(*(b + offsetof(QuarvexBrain, fwd))));
        return;
    }
#endif
    __builtin_prefetch(b, ForWriting);
    __builtin_prefetch(b + offsetof(QuarvexBrain, fwd), ForWriting);
}

}  // namespace quarvex
