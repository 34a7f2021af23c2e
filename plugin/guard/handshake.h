// Futex waits and wakes on words of the shared area. The area is mapped by two
// processes, so the futexes are the shared kind (no FUTEX_PRIVATE_FLAG).
#pragma once

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace quarvex {

inline uint32_t* futexWord(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

// Sleeps while word still holds expected, at most until the absolute
// CLOCK_MONOTONIC time `until` (nullptr: no limit). Wakes early on a signal
// or a spurious wake; callers re-check their condition.
inline void futexWait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* until) {
    syscall(SYS_futex, futexWord(word), FUTEX_WAIT_BITSET, expected, until, nullptr, FUTEX_BITSET_MATCH_ANY);
}

inline void futexWake(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, futexWord(word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

inline int64_t monotonicNanos() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

inline timespec toTimespec(int64_t nanos) {
    return timespec{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
}

// Spins until ready() holds or spinNanos have passed; true when ready. A
// reply usually comes within microseconds, far sooner than a sleep and a
// wake would take. The spinner yields every kYieldEveryNanos, so that on a
// machine with fewer cores than busy processes it does not starve the one
// it waits for; not more often, since a yield is a system call, and one
// in the middle of a short wait makes the answer wait for it.
inline constexpr int64_t kYieldEveryNanos = 5'000;

template <class Ready>
bool spinUntil(Ready ready, int64_t spinNanos) {
    const int64_t start = monotonicNanos();
    const int64_t end = start + spinNanos;
    int64_t nextYield = start + kYieldEveryNanos;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            cpuRelax();
        }
        const int64_t now = monotonicNanos();
        if (now >= end) return ready();
        if (now >= nextYield) {
            sched_yield();
            nextYield = now + kYieldEveryNanos;
        }
    }
}

// Polls ready() with a sched_yield between looks until it holds or
// pollNanos have passed; true when ready. For two processes pinned to one
// core: each yield hands the core to the one being waited for, which is
// the cheapest hand-off the kernel offers between them, and while that one
// runs the poller costs nothing.
template <class Ready>
bool yieldUntil(Ready ready, int64_t pollNanos) {
    const int64_t end = monotonicNanos() + pollNanos;
    for (;;) {
        if (ready()) return true;
        if (monotonicNanos() >= end) return ready();
        sched_yield();
    }
}

}  // namespace quarvex
