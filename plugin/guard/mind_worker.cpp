#include "mind_worker.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "handshake.h"

namespace quarvex {

namespace {

// The host spins this long for a reply before it sleeps; minds of a
// well-behaved library answer a tick within microseconds.
constexpr int64_t kHostSpinNanos = 50'000;
// While asleep the host looks this often whether the worker died without a
// word (killed from outside).
constexpr int64_t kLivenessNanos = 10'000'000;

}  // namespace

TMindWorker::TMindWorker(std::string path, std::string dllname)
    : path_(std::move(path)), dllname_(std::move(dllname)) {}

TMindWorker::~TMindWorker() {
    stop();
    releaseSharedArea(shared_);
}

void TMindWorker::stop() {
    if (pid_ > 0) endWorker(pid_);
    pid_ = -1;
}

TBindState TMindWorker::start(const TWorkerSettings& settings) {
    stop();
    faulted_ = false;
    if (shared_.memory == nullptr) shared_ = createSharedArea(kAreaBytes);
    if (shared_.memory == nullptr) return kBindNoMind;
    std::memset(shared_.memory, 0, kAreaBytes);
    new (shared_.memory) TMindArea{};
    area().syscall.store(-1);
    seq_ = 1;

    pid_ = startWorker(settings.executable, path_, settings.addressSpace, shared_.fd);
    if (pid_ <= 0) {
        pid_ = -1;
        return kBindNoMind;
    }
    TMindFault ignored;
    const bool answered = await(monotonicNanos() + settings.bindLimitNanos, 0, ignored);
    const TBindState state = answered ? static_cast<TBindState>(area().bind.load()) : kBindNoMind;
    faulted_ = false;
    if (state != kBindOk) stop();
    return state;
}

void TMindWorker::post(const TWorld& world) {
    TMindArea& a = area();
    const int n = static_cast<int>(tickSlots.size());
    for (int k = 0; k < n; ++k)
        std::memcpy(&a.blocks[k], &world.robots[tickSlots[k]].brain, sizeof(QuarvexBrain));
    a.count = static_cast<uint32_t>(n);
    a.progress.store(-1, std::memory_order_relaxed);
    if (++seq_ == kWorkerDied) seq_ = 2;
    a.request.store(seq_);
    if (a.workerSleeps.load() != 0) futexWake(a.request);
}

bool TMindWorker::await(int64_t deadline, int32_t cycle, TMindFault& fault) {
    TMindArea& a = area();
    const uint32_t want = seq_;
    auto answered = [&] {
        const uint32_t r = a.reply.load(std::memory_order_acquire);
        return r == want || r == kWorkerDied;
    };
    TExit gone;  // a worker found dead while waiting, already reaped
    if (!spinUntil(answered, kHostSpinNanos)) {
        a.hostSleeps.store(1);
        for (;;) {
            const uint32_t seen = a.reply.load();
            if (seen == want || seen == kWorkerDied) break;
            const int64_t now = monotonicNanos();
            if (now >= deadline) break;
            const timespec until = toTimespec(std::min(deadline, now + kLivenessNanos));
            futexWait(a.reply, seen, &until);
            if (!answered()) {
                gone = pollWorker(pid_);
                if (gone.ended) break;
            }
        }
        a.hostSleeps.store(0);
    }
    if (a.reply.load(std::memory_order_acquire) == want) return true;

    const TExit exit = gone.ended ? gone : endWorker(pid_);
    pid_ = -1;
    TFaultKind kind;
    if (a.signal.load() != 0) kind = TFaultKind::signal;             // its own handler told us
    else if (!gone.ended && exit.signal == SIGKILL) kind = TFaultKind::timeLimit;  // we ended it
    else kind = exit.signal != 0 ? TFaultKind::signal : TFaultKind::exited;
    fail(fault, cycle, kind, exit);
    return false;
}

void TMindWorker::fail(TMindFault& fault, int32_t cycle, TFaultKind kind, const TExit& exit) {
    faulted_ = true;
    const TMindArea& a = area();
    fault = TMindFault{};
    fault.plugin = dllname_;
    fault.path = path_;
    fault.cycle = cycle;
    const int progress = a.progress.load();
    fault.slot = tickSlots.empty() ? -1
                 : progress >= 0 && progress < static_cast<int>(tickSlots.size()) ? tickSlots[progress]
                                                                               : tickSlots.front();
    fault.kind = kind;
    fault.signal = kind != TFaultKind::signal ? 0 : a.signal.load() != 0 ? a.signal.load() : exit.signal;
    fault.syscall = fault.signal == SIGSYS ? a.syscall.load() : -1;
    fault.status = exit.status;
    fault.cause = faultCause(fault);
}

void TMindWorker::collect(TWorld& world) const {
    const TMindArea& a = area();
    const int n = static_cast<int>(tickSlots.size());
    for (int k = 0; k < n; ++k)
        std::memcpy(&world.robots[tickSlots[k]].brain, &a.blocks[k], sizeof(QuarvexBrain));
}

}  // namespace quarvex
