#include "plugin/guard/guarded_minds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "plugin/guard/handshake.h"
#include "plugin/guard/library_file.h"
#include "plugin/guard/source_libraries.h"

namespace quarvex {

namespace {

// The host spins this long for a reply before it sleeps; minds of a
// well-behaved library answer a tick within microseconds. A worker may spin
// up to kWorkerSpinNanos for its next request.
constexpr int64_t kHostSpinNanos = 50'000;
constexpr uint32_t kWorkerSpinNanos = 1'000'000;
// After this many ticks in a row whose answers came only after the host
// had given up spinning, it stops spinning (the workers are not getting a
// core of their own), and tries again now and then.
constexpr int kMissesBeforeSleeping = 8;
constexpr int kRetrySpinEvery = 256;
// On a shared core each side polls this long with sched_yield before it
// sleeps on its futex: far longer than a tick's hand-off takes in a
// tournament, shorter than the window's shortest interval between ticks,
// so that a worker sleeps through that gap (and is woken on its own core)
// rather than take turns on the core with nobody.
constexpr int64_t kYieldPollNanos = 200'000;
// How often the host looks whether the machine has idle cores to spin on.
constexpr int64_t kLoadCheckNanos = 50'000'000;
// The least address space a worker can load a library in.
constexpr uint64_t kMinAddressSpace = uint64_t{64} << 20;

int64_t toNanos(double seconds) {
    // Range first: a float beyond int64 cannot be converted.
    if (!(seconds > 0.0)) return 0;
    if (seconds > 1e9) return int64_t{1000000000} * 1000000000;
    return static_cast<int64_t>(std::llround(seconds * 1e9));
}

// Said once per process: where the kernel has no Landlock, workers can
// still open files while their library loads.
void noteLandlock(int abi) {
    static bool said = false;
    if (abi > 0 || said) return;
    said = true;
    std::fprintf(stderr,
                 "quarvex: this kernel has no Landlock; plug-ins are confined by their system-call filter "
                 "alone and may read files while they load\n");
}

}  // namespace

uint64_t workerMemoryBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return uint64_t{4} << 30;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2;
}

TGuardedMinds::TGuardedMinds(TGuardOptions options)
    : options_(std::move(options)), spinNanos_(options_.spin ? kHostSpinNanos : 0), idleCores_(kLoadCheckNanos) {
    // Built once: finishMinds hands it to every wait of a tick.
    lookAround_ = [this] {
        const int64_t now = monotonicNanos();
        for (std::size_t j = awaited_ + 1; j < active_.size(); ++j) {
            if (seenAt_[j] == 0 && active_[j]->answered()) seenAt_[j] = now;
        }
    };
    settings_.executable = options_.workerPath.empty() ? defaultWorkerPath() : options_.workerPath;
    settings_.bindLimitNanos = toNanos(options_.bindTimeLimit);
    settings_.whileBinding = options_.whileBinding;
}

TGuardedMinds::~TGuardedMinds() {
    // Every worker is told first and reaped after (by its destructor): none
    // waits awake for a next request while another one is ended.
    for (const auto& w : workers_) w->sendKill();
}

uint64_t TGuardedMinds::addressSpaceForNext() const {
    uint64_t used = 0;
    for (const auto& w : workers_) used += w->addressSpace();
    const uint64_t left = options_.memoryBudget > used ? options_.memoryBudget - used : 0;
    uint64_t share = options_.addressSpace;
    if (options_.expectedLibraries > 0)
        share = std::min(share, options_.memoryBudget / static_cast<uint64_t>(options_.expectedLibraries));
    return std::min(share, left);
}

std::optional<TBinding> TGuardedMinds::bindMind(const std::string& dllpath, const std::string& dllname,
                                                TMessages& messages) {
    wake();
    // After the host failed once, the battle will not start: the other
    // libraries need not try (and the user needs one message, not one each).
    if (!hostFailures_.empty()) return std::nullopt;
    const std::string path = loaderPath(dllpath);
    TMindWorker* worker = workerForFile(path);
    // A library rebuilt since its worker loaded it is loaded afresh, so that
    // its author sees the new build at the next battle without a restart.
    if (worker != nullptr && worker->running() && worker->loadedStamp() == fileStamp(path)) {
        worker->setName(dllname);
        // A new battle: its budget starts afresh, though the library lives on.
        worker->resetThinking();
        return TBinding{worker, nullptr};
    }
    // A new library, a rebuilt one, or one whose worker faulted or never
    // bound: start afresh.
    std::unique_ptr<TMindWorker> fresh;
    if (worker == nullptr) {
        fresh = std::make_unique<TMindWorker>(path, dllname);
        worker = fresh.get();
    } else {
        TMindOutput earlier = worker->takeOutput();
        if (!earlier.text.empty() || earlier.dropped != 0) finishedOutput_.push_back(std::move(earlier));
    }
    worker->setName(dllname);
    settings_.addressSpace = addressSpaceForNext();
    if (settings_.addressSpace < kMinAddressSpace) {
        hostFailures_.push_back({dllname, "not enough memory left for another mind worker"});
        messages.showMessage(hostFailures_.back().message, dllname);
        return std::nullopt;
    }
    const TStartResult started = worker->start(settings_, cycle_);
    if (fresh) workers_.push_back(std::move(fresh));  // kept even when it failed: it holds what it printed
    if (started.ok) {
        noteLandlock(worker->landlock());
        return TBinding{worker, nullptr};
    }
    if (started.hostFailed) hostFailures_.push_back({dllname, started.message});
    messages.showMessage(started.message, dllname);
    if (!started.faulted) return std::nullopt;
    // The library's own code stopped its worker while it loaded: a fault
    // like any other. Its robots are placed and stand still, as they would
    // after a fault in a tick.
    faults_.push_back(started.fault);
    return TBinding{worker, nullptr};
}

std::optional<TBinding> TGuardedMinds::bindSources(const std::string& dllpath, const std::string& dllname,
                                                   TMessages& messages) {
    const TSourceBinding* known =
        options_.sourceLibraries != nullptr ? options_.sourceLibraries->find(dllpath) : nullptr;
    if (known == nullptr) return bindMind(dllpath, dllname, messages);
    wake();
    const std::string path = loaderPath(dllpath);
    TMindWorker* record = workerForFile(path);
    if (record != nullptr && record->running()) {
        record->setName(dllname);
        return TBinding{record, nullptr};
    }
    if (record == nullptr) {
        // Never started: it holds the library's place, so that robots point
        // at this host's record and a later bind of the same file for
        // robots that think starts its worker.
        workers_.push_back(std::make_unique<TMindWorker>(path, dllname));
        record = workers_.back().get();
    }
    record->setName(dllname);
    if (!known->output.empty() || known->dropped != 0)
        finishedOutput_.push_back(TMindOutput{dllname, known->output, known->dropped});
    if (known->bound && !known->faulted) return TBinding{record, nullptr};
    messages.showMessage(known->message, dllname);
    if (!known->faulted) return std::nullopt;
    TMindFault fault = known->fault;
    fault.plugin = dllname;
    fault.cycle = cycle_;
    faults_.push_back(std::move(fault));
    return TBinding{record, nullptr};
}

TMindWorker* TGuardedMinds::workerOf(const void* lib) const {
    for (const auto& w : workers_) {
        if (w.get() == lib) return w.get();
    }
    return nullptr;
}

TMindWorker* TGuardedMinds::workerForFile(const std::string& path) const {
    for (const auto& w : workers_) {
        if (sameFile(w->path(), path)) return w.get();
    }
    return nullptr;
}

bool TGuardedMinds::faulted(const void* lib) const {
    const TMindWorker* w = workerOf(lib);
    return w != nullptr && w->faulted();
}

void TGuardedMinds::rest() {
    // Never in the middle of a tick: its answers are taken first.
    if (started_) finishMinds(*startedWorld_);
    for (const auto& w : workers_) w->pause();
    resting_ = true;
}

void TGuardedMinds::wake() {
    if (!resting_) return;
    resting_ = false;
    for (const auto& w : workers_) w->resume();
}

std::vector<pid_t> TGuardedMinds::workerPids() const {
    std::vector<pid_t> pids;
    for (const auto& w : workers_) {
        if (w->running()) pids.push_back(w->pid());
    }
    return pids;
}

void TGuardedMinds::callMinds(TWorld& world) {
    startMinds(world);
    finishMinds(world);
}

void TGuardedMinds::startMinds(TWorld& world) {
    wake();
    // A tick started and never finished is finished first: its workers'
    // answers are still to be taken.
    if (started_) finishMinds(*startedWorld_);
    cycle_ = world.cycle;
    for (TMindWorker* w : active_) w->tickSlots.clear();
    active_.clear();

    // Group the thinking robots by library, in table order; robots bound in
    // this process are called here while the workers run.
    local_.clear();  // kept from tick to tick: no allocation once warm
    const void* lastLib = nullptr;
    TMindWorker* last = nullptr;
    for (int i = 0; i < kSlots && world.robots[i].occupied(); ++i) {
        TRobot& r = world.robots[i];
        if (r.src) continue;
        if (r.lib != lastLib || last == nullptr) {
            lastLib = r.lib;
            last = workerOf(r.lib);
        }
        if (last == nullptr) {
            if (r.mindfn != nullptr) local_.push_back(i);
            continue;
        }
        // A faulted library's robots write nothing: their blocks stay as they are.
        if (!last->running() || last->tickSlots.size() == kAreaBlocks) continue;
        if (last->tickSlots.empty()) active_.push_back(last);
        last->tickSlots.push_back(i);
    }

    // Spinning pays only while host and workers each have a core. When the
    // answers keep coming after the spin has given up, the cores are busy
    // elsewhere: sleep on the futex instead, and try spinning again later.
    // Nobody spins, host or worker, unless the machine has a core free for
    // each of them: this process and its workers count themselves out of
    // the machine's runnable tasks while they spin.
    // On a shared core the hand-off polls with sched_yield instead, which
    // takes the core from nobody but this run.
    int spinners = 1;
    for (const TMindWorker* w : active_) spinners += w->saysAsleep() ? 0 : 1;
    const bool sameCore = options_.sameCore;
    const bool coresFree = !sameCore && !active_.empty() && options_.spin &&
                           idleCores_.allows(1 + static_cast<int>(active_.size()), spinners, monotonicNanos());
    const int64_t hostSpin = sameCore ? kYieldPollNanos : coresFree ? spinNanos_ : 0;
    const uint32_t workerSpin = sameCore ? static_cast<uint32_t>(kYieldPollNanos) : hostSpin > 0 ? kWorkerSpinNanos : 0;
    coresFree_ = coresFree;
    hostSpin_ = hostSpin;
    handOff_ = sameCore ? kHandOffYield : kHandOffSpin;
    for (TMindWorker* w : active_) w->post(world, workerSpin, handOff_);
    // One fence for all workers: it waits for the stores of every post.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (TMindWorker* w : active_) w->wakeIfAsleep();
    for (int i : local_) {
        if (drawings_ != nullptr) {
            TDrawingScope scope(*drawings_, i, world.robots[i]);
            world.robots[i].mindfn(&world.robots[i].brain);
        } else {
            world.robots[i].mindfn(&world.robots[i].brain);
        }
    }
    posted_ = monotonicNanos();
    started_ = true;
    startedWorld_ = &world;
}

void TGuardedMinds::finishMinds(TWorld&) {
    if (!started_) return;
    started_ = false;
    // The blocks go back to the robots they came from.
    TWorld& world = *startedWorld_;
    const bool coresFree = coresFree_;
    const int64_t hostSpin = hostSpin_;
    // The workers think side by side: the host's spin is one window for
    // all of them, not one per worker.
    const int64_t tickDeadline = posted_ + toNanos(options_.timeLimit);
    const int64_t budget = toNanos(options_.timeBudget);
    const int64_t spinEnd = posted_ + hostSpin;
    // Each worker is charged the time from the post until its answer was
    // seen. While the host waits for one, it looks at the others now and
    // then, so that a slow library's tick is not charged to the quick ones
    // waited for after it.
    seenAt_.assign(active_.size(), 0);
    static const std::function<void()> kNoLook;
    bool allSpun = true;
    for (std::size_t current = 0; current < active_.size(); ++current) {
        TMindWorker* w = active_[current];
        awaited_ = current;
        TMindFault fault;
        bool spun = false;
        const int64_t spinLeft = hostSpin > 0 ? std::max<int64_t>(spinEnd - monotonicNanos(), 1) : 0;
        const int64_t budgetLeft = std::max<int64_t>(0, budget - w->thinkingNanos());
        const bool budgetFirst = posted_ + budgetLeft < tickDeadline;
        const int64_t deadline = budgetFirst ? posted_ + budgetLeft : tickDeadline;
        const bool othersPending = current + 1 < active_.size();
        if (w->await(deadline, spinLeft, handOff_, world.cycle, fault, spun, othersPending ? lookAround_ : kNoLook,
                     budgetFirst ? "time budget" : "time limit")) {
            const int64_t seen = seenAt_[current] != 0 ? seenAt_[current] : monotonicNanos();
            w->addThinking(seen - posted_);
            w->collect(world);
            if (drawings_ != nullptr) w->collectDrawings(world, *drawings_);
        } else {
            faults_.push_back(std::move(fault));
        }
        allSpun = allSpun && spun;
    }
    if (coresFree) {
        if (spinNanos_ > 0) {
            spinMisses_ = allSpun ? 0 : spinMisses_ + 1;
            if (spinMisses_ >= kMissesBeforeSleeping) spinNanos_ = 0, spinMisses_ = 0;
        } else if (++spinMisses_ >= kRetrySpinEvery) {
            spinNanos_ = kHostSpinNanos, spinMisses_ = 0;
        }
    }
}

std::vector<TMindFault> TGuardedMinds::takeFaults() {
    std::vector<TMindFault> taken;
    taken.swap(faults_);
    return taken;
}

std::vector<THostFailure> TGuardedMinds::takeHostFailures() {
    std::vector<THostFailure> taken;
    taken.swap(hostFailures_);
    return taken;
}

std::vector<TMindOutput> TGuardedMinds::takeOutput() {
    std::vector<TMindOutput> taken;
    taken.swap(finishedOutput_);
    for (const auto& w : workers_) {
        TMindOutput out = w->takeOutput();
        if (!out.text.empty() || out.dropped != 0) taken.push_back(std::move(out));
    }
    return taken;
}

}  // namespace quarvex
