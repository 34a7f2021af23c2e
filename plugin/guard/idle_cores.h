// Whether the machine has a core free for each process that would spin.
// Spinning for an answer beats a futex sleep and wake by far while every
// spinner has a core of its own; on a machine whose cores are all taken it
// only takes time from the process being waited for, and from everyone
// else's work.
#pragma once

#include <sched.h>

#include <cstdint>
#include <optional>

namespace quarvex {

// Runnable tasks right now, machine-wide (the fourth field of
// /proc/loadavg, which counts this process too); empty when unreadable.
std::optional<int> runnableTasks();

// The cores this process may run on.
int usableCores();

// Pins the calling thread (and so what it starts from now on: threads,
// forked and spawned processes) to one core. False when the kernel refuses.
bool pinToCore(int core);
// Pins the calling thread to the core it runs on now; false when it cannot.
bool pinToThisCore();

// While it lives, the calling thread may run on every core again, so that
// the threads it starts meanwhile (a recorder's) are not held to the core
// it is pinned to.
class TAllCoresWhile {
public:
    TAllCoresWhile();
    ~TAllCoresWhile();
    TAllCoresWhile(const TAllCoresWhile&) = delete;
    TAllCoresWhile& operator=(const TAllCoresWhile&) = delete;

private:
    cpu_set_t saved_;
    bool restore_ = false;
};

// True when, besides the `spinners` of ours that are running now, the other
// runnable tasks leave a core for each of `wanted` spinners.
bool coresFreeFor(int wanted, int spinners, int runnable, int cores);

// Asks the machine at most once per `everyNanos` of the host's clock and
// remembers the answer in between, so that a tick costs no system call.
class TIdleCoreCheck {
public:
    explicit TIdleCoreCheck(int64_t everyNanos) : everyNanos_(everyNanos) {}
    bool allows(int wanted, int spinners, int64_t now);

private:
    int64_t everyNanos_;
    bool asked_ = false;
    int64_t askedAt_ = 0;
    bool allowed_ = true;
    int cores_ = 0;
};

}  // namespace quarvex
