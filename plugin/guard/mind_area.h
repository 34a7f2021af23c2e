// The memory a mind host shares with its worker: the handshake words and the
// brain blocks of the library's robots for one tick. Both processes map the
// same memfd; the layout is all either side knows of the other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "quarvex_brain.h"

namespace quarvex {

inline constexpr int kAreaBlocks = 200;  // one library can drive every robot of the table

// Reply value the worker's fatal-signal handler leaves behind, so that a
// host asleep on `reply` wakes at once instead of at the time limit.
inline constexpr uint32_t kWorkerDied = 0xFFFFFFFFu;

// What the worker says once it has tried to bind its library.
enum TBindState : int32_t {
    kBindPending = 0,
    kBindOk = 1,
    kBindNoMind = 2,     // the library did not load, or has no `mind`
    kBindNoSandbox = 3,  // the sandbox could not be set up
};

struct TMindArea {
    // Written by the host. Each call gets the next sequence number; the
    // worker sleeps on `request` when it has spun long enough.
    alignas(64) std::atomic<uint32_t> request;
    std::atomic<uint32_t> workerSleeps;
    uint32_t count;  // blocks in use for this request

    // Written by the worker: `reply` takes the request's number when every
    // mind has returned; the host sleeps on it.
    alignas(64) std::atomic<uint32_t> reply;
    std::atomic<uint32_t> hostSleeps;
    std::atomic<int32_t> bind;      // a TBindState
    std::atomic<int32_t> progress;  // index of the block whose mind is running; count when done
    std::atomic<int32_t> signal;    // fatal signal caught by the worker, 0 none
    std::atomic<int32_t> syscall;   // for SIGSYS: the number of the refused call, -1 none

    alignas(64) QuarvexBrain blocks[kAreaBlocks];
};

static_assert(std::atomic<uint32_t>::is_always_lock_free, "futex words must be plain memory");
static_assert(std::atomic<int32_t>::is_always_lock_free, "shared words must be plain memory");
static_assert(sizeof(std::atomic<uint32_t>) == 4, "a futex word is 4 bytes");
static_assert(offsetof(TMindArea, blocks) % 4 == 0, "brain blocks are 4-byte aligned");

// Bytes to map: the area rounded up to whole pages.
inline constexpr std::size_t kAreaBytes = (sizeof(TMindArea) + 4095) / 4096 * 4096;

// The worker finds its area at this descriptor.
inline constexpr int kAreaFd = 3;

}  // namespace quarvex
