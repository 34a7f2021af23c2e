// The memory a mind host shares with its worker: the handshake words and the
// brain blocks of the library's robots for one tick. Both processes map the
// same memfd; the layout is all either side knows of the other, so both
// check it before anything else (see TAreaHeader).
//
// Everything the worker writes here may have been written by the library
// instead: the host reads it as a claim, never as a finding.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "world/quarvex_brain.h"

namespace quarvex {

inline constexpr int kAreaBlocks = 200;  // one library can drive every robot of the table

// Raise it with every change of TMindArea or of what its words mean.
inline constexpr uint32_t kAreaVersion = 6;
inline constexpr uint32_t kAreaMagic = 0x51564D41;  // "QVMA"

// Reply value the worker's fatal-signal handler leaves behind, so that a
// host asleep on `reply` wakes at once instead of at the time limit.
inline constexpr uint32_t kWorkerDied = 0xFFFFFFFFu;

// How a waiting side stays awake before it sleeps on its futex: spinning
// on its own core, or polling with sched_yield on a core it shares with the
// other side (each poll lets the other side run at once, for about a
// microsecond a switch, where a futex wake from another core costs tens).
enum THandOff : uint32_t {
    kHandOffSpin = 0,
    kHandOffYield = 1,
};

// Binding takes two answers. The first (reply 1) comes before the library
// is opened, while only the worker's own code has run: its header, its
// Landlock ABI and either kBindReady or why it cannot go on. The host reads
// them then, and only then lets the worker open the library (request 1):
// from there on the library's constructors can write every word of the
// area, so the second answer (reply 2: kBindOk, or why not) is the
// library's word as much as the worker's.
inline constexpr uint32_t kReadyAnswer = 1;
inline constexpr uint32_t kGoRequest = 1;
inline constexpr uint32_t kBindAnswer = 2;

// What the worker says in its answers to the binding.
enum TBindState : int32_t {
    kBindPending = 0,
    kBindOk = 1,
    kBindNoMind = 2,     // the library did not load, or has no `mind`
    kBindNoSandbox = 3,  // the sandbox could not be set up
    kBindWrongArea = 4,  // the worker was built for another layout
    kBindReady = 5,      // sandboxed, waiting for the host's leave to open the library
};

// Who is who: the host fills `host*`, the worker checks them against its
// own build and answers with `worker*` in its first answer to the binding.
struct TAreaHeader {
    uint32_t hostMagic;
    uint32_t hostVersion;
    uint32_t hostBytes;  // sizeof(TMindArea) as the host knows it
    uint32_t workerMagic;
    uint32_t workerVersion;
    uint32_t workerBytes;
    int32_t landlock;  // the worker's Landlock ABI, 0 when the kernel has none
};

// The worker's answer: its version and size first, its magic last, with a
// release. A host polling the header while the worker writes it (it looks
// now and then while it waits) sees the magic only with the rest, and never
// takes a half-written answer for another build's.
inline void answerHeader(TAreaHeader& h, uint32_t version, uint32_t bytes) {
    h.workerVersion = version;
    h.workerBytes = bytes;
    __atomic_store_n(&h.workerMagic, kAreaMagic, __ATOMIC_RELEASE);
}
// Whether the worker has answered; read before its version and size.
inline bool workerAnswered(const TAreaHeader& h) {
    return __atomic_load_n(&h.workerMagic, __ATOMIC_ACQUIRE) == kAreaMagic;
}

// One robot's brain block, on cache lines of its own: the senses (words 0
// to 12) sit in the block's first line and the commands (100 to 107) in its
// last, so that a tick whose minds keep their memory as it was moves two
// lines a robot between host and worker, and no line is shared by two
// robots (whose minds run at different times).
struct alignas(64) TAreaBlock {
    QuarvexBrain brain;
    // The request whose mind call drew into this block's TAreaDrawing;
    // anything else: it holds nothing of this tick. In the commands' line,
    // which moves anyway, so that minds that never draw cost no line more.
    uint32_t drawnFor;
};
static_assert(sizeof(TAreaBlock) == 448, "seven cache lines a block");
static_assert(offsetof(QuarvexBrain, fwd) / 64 == (sizeof(QuarvexBrain) - 1) / 64,
              "the commands share the block's last line");

// What one robot's mind drew and wrote in one call, as the worker claims:
// the calls as they were made (quarvex_brain.h), the counts as the worker
// says. The host bounds every count and checks every number again.
struct TAreaShape {
    int32_t kind;
    float a, b, c, d;
    int32_t colour;
};
struct alignas(64) TAreaDrawing {
    uint32_t shapes;     // used places of `shape`
    uint32_t textBytes;  // used bytes of `text`, no NUL
    uint32_t dropped;    // calls the worker dropped or cut short
    TAreaShape shape[QUARVEX_DEBUG_SHAPES];
    char text[QUARVEX_DEBUG_TEXT];
};

struct TMindArea {
    TAreaHeader header;

    // Written by the host. Each call gets the next sequence number; the
    // worker sleeps on `request` when it has spun long enough.
    alignas(64) std::atomic<uint32_t> request;
    std::atomic<uint32_t> workerSleeps;
    uint32_t count;      // blocks in use for this request
    uint32_t spinNanos;  // how long the worker may wait awake for the next request
    uint32_t handOff;    // how it waits awake: a THandOff

    // Written by the worker: `reply` takes the request's number when every
    // mind has returned; the host sleeps on it.
    alignas(64) std::atomic<uint32_t> reply;
    std::atomic<uint32_t> hostSleeps;
    std::atomic<int32_t> bind;     // a TBindState
    std::atomic<int32_t> signal;   // fatal signal the worker says it caught, 0 none
    std::atomic<int32_t> syscall;  // for SIGSYS: the refused call it names, -1 none

    // Written by the worker before every mind call: the index of the block
    // whose mind is running, count when done. A line of its own, since the
    // host spins on `reply` meanwhile: sharing that line, every store
    // would have to take it back from the host's core.
    alignas(64) std::atomic<int32_t> progress;

    TAreaBlock blocks[kAreaBlocks];
    // Read by the host only for blocks whose drawnFor names the request.
    TAreaDrawing drawings[kAreaBlocks];
};

static_assert(std::atomic<uint32_t>::is_always_lock_free, "futex words must be plain memory");
static_assert(std::atomic<int32_t>::is_always_lock_free, "shared words must be plain memory");
static_assert(sizeof(std::atomic<uint32_t>) == 4, "a futex word is 4 bytes");
static_assert(offsetof(TMindArea, blocks) % 64 == 0, "brain blocks start on a cache line");

// Bytes to map: the area rounded up to whole pages.
inline constexpr std::size_t kAreaBytes = (sizeof(TMindArea) + 4095) / 4096 * 4096;

// The worker finds its area at this descriptor.
inline constexpr int kAreaFd = 3;

}  // namespace quarvex
