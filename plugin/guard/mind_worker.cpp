#include "plugin/guard/mind_worker.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "plugin/guard/changed_lines.h"
#include "plugin/guard/handshake.h"

namespace quarvex {

namespace {

// While asleep the host looks this often whether the worker died without a
// word (killed from outside, or a library that forged the "died" reply) and
// empties its output pipe.
constexpr int64_t kLivenessNanos = 10'000'000;
// How often a host that waits for one worker looks at the others, when it
// was asked to: each worker's thinking time is the time until its answer
// was seen, so an answer that came while the host waited for another
// worker is seen at most this late.
constexpr int64_t kLookAroundNanos = 1'000'000;
// At most this much output is read in one go, so that a worker that floods
// its pipe cannot keep the host reading.
constexpr std::size_t kDrainPerCall = std::size_t{4} << 20;
// Highest system call number this host would name.
constexpr int kMaxSyscall = 1024;
// The worker's own start, up to its first answer, is not the library's
// time to load: it gets a limit of its own, never less than this, since a
// busy machine (or a sanitized build) can take a while to start a process.
constexpr int64_t kWorkerReadyNanos = 5'000'000'000;
// A worker that runs well has its output read at least this often, rather
// than with a system call every tick. A mind that fills the pipe sooner
// only waits for the host's next look while the host sleeps on its reply
// (every kLivenessNanos at most).
constexpr int64_t kDrainEveryNanos = 1'000'000;

// How an ended worker ended, as a fault's cause says it.
std::string exitCause(const TExit& exit) { return processEndCause(exit.signal, exit.status); }

}  // namespace

TMindWorker::TMindWorker(std::string path, std::string dllname)
    : path_(std::move(path)), dllname_(std::move(dllname)) {}

TMindWorker::~TMindWorker() {
    stop();
    releaseSharedArea(shared_);
}

void TMindWorker::stop() {
    if (pid_ > 0) {
        drainOutput();
        endWorker(pid_);
    }
    pid_ = -1;
    if (output_ >= 0) close(output_);
    output_ = -1;
}

void TMindWorker::sendKill() {
    if (pid_ > 0) killWorker(pid_);
}

void TMindWorker::pause() {
    if (running()) kill(-pid_, SIGSTOP);
}

void TMindWorker::resume() {
    if (running()) kill(-pid_, SIGCONT);
}

void TMindWorker::drainOutput() {
    if (output_ < 0) return;
    char buf[65536];
    std::size_t read = 0;
    while (read < kDrainPerCall) {
        const ssize_t n = ::read(output_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const auto got = static_cast<std::size_t>(n);
        read += got;
        const std::size_t room = kOutputLimit - std::min(kOutputLimit, captured_.size());
        captured_.append(buf, std::min(room, got));
        dropped_ += got - std::min(room, got);
    }
}

bool TMindWorker::otherLayout() const {
    const TAreaHeader& h = area().header;
    return workerAnswered(h) && (h.workerVersion != kAreaVersion || h.workerBytes != sizeof(TMindArea));
}

TMindOutput TMindWorker::takeOutput() {
    drainOutput();
    TMindOutput out{dllname_, std::move(captured_), dropped_};
    captured_.clear();
    dropped_ = 0;
    return out;
}

TStartResult TMindWorker::start(const TWorkerSettings& settings, int32_t cycle) {
    stop();
    faulted_ = false;
    thinkingNanos_ = 0;
    gone_ = TExit{};
    // Before the worker opens it: a build that lands meanwhile is seen as a change.
    loadedStamp_ = fileStamp(path_);
    TStartResult result;
    const bool freshArea = shared_.memory == nullptr;
    if (freshArea) shared_ = createSharedArea(kAreaBytes);
    if (shared_.memory == nullptr) {
        result.message = std::string("cannot make the memory shared with quarvex-mindhost: ") + std::strerror(errno);
        result.hostFailed = true;
        return result;
    }
    // All zeros is the empty area. A new file reads as zeros, and its pages
    // are only made as the worker and this process touch them (most
    // blocks and drawings of a battle of few robots never are); one used
    // before holds its last worker's words.
    static_assert(std::is_aggregate_v<TMindArea>, "the area is plain words: zeros are its empty state");
    if (!freshArea) std::memset(shared_.memory, 0, kAreaBytes);
    heldWorld_ = nullptr;
    TMindArea& a = area();
    a.header.hostMagic = kAreaMagic;
    a.header.hostVersion = kAreaVersion;
    a.header.hostBytes = sizeof(TMindArea);
    a.syscall.store(-1);
    seq_ = kBindAnswer;

    const TStartedWorker started = startWorker(settings.executable, path_, settings.addressSpace, shared_.fd);
    if (started.pid <= 0) {
        result.message = "cannot start the mind worker " + settings.executable + ": " + std::strerror(started.error);
        result.hostFailed = true;
        return result;
    }
    pid_ = started.pid;
    output_ = started.output;
    addressSpace_ = settings.addressSpace;

    // The first answer comes before the library is opened: what it says
    // is the worker's own word, read once here. Whatever the header says
    // later, the library may have written.
    const int64_t readyBy = monotonicNanos() + std::max(settings.bindLimitNanos, kWorkerReadyNanos);
    bool spun = false;
    TWait how = waitFor(kReadyAnswer, readyBy, 0, kHandOffSpin, settings.whileBinding, spun, kLivenessNanos);
    const TAreaHeader& h = a.header;
    const bool workerAnswer = workerAnswered(h);
    const uint32_t workerVersion = h.workerVersion;
    const bool sameLayout = workerAnswer && workerVersion == kAreaVersion && h.workerBytes == sizeof(TMindArea);
    const int32_t ready = a.bind.load();
    landlock_ = sameLayout ? h.landlock : 0;
    // Unless it binds, this worker is done with.
    tickSlots.clear();
    if (!sameLayout) {
        stop();
        result.message =
            workerAnswer ? settings.executable + " belongs to another version of Quarvex (its shared area is version " +
                               std::to_string(workerVersion) + ", this program's " + std::to_string(kAreaVersion) + ")"
                         : settings.executable + " is not a Quarvex mind worker (it did not answer the handshake)";
        result.hostFailed = true;
        return result;
    }
    if (how != TWait::answered) {
        // No code of the library has run yet (the worker opens it only on
        // the host's leave): the worker failed by itself, and the library
        // is not to blame for it.
        const std::string why = how == TWait::timedOut
                                    ? "did not get ready to load the plug-in in time"
                                    : "stopped (" + exitCause(gone_) + ") before it could load the plug-in";
        stop();
        result.message = settings.executable + " " + why;
        result.hostFailed = true;
        return result;
    }
    if (ready != kBindReady) {
        stop();
        result.message = ready == kBindNoSandbox ? "the sandbox for the plug-in could not be set up"
                                                 : settings.executable + " did not get ready to load the plug-in";
        result.hostFailed = true;
        return result;
    }
    // Leave to open the library; the worker waits on `request` for it.
    // The library's time to load starts now.
    const int64_t deadline = monotonicNanos() + settings.bindLimitNanos;
    a.request.store(kGoRequest);
    futexWake(a.request);
    how = waitFor(kBindAnswer, deadline, 0, kHandOffSpin, settings.whileBinding, spun, kLivenessNanos);
    if (how == TWait::answered && a.bind.load() == kBindOk) {
        result.ok = true;
        return result;
    }
    if (how == TWait::answered) {
        // The library's word as much as the worker's: it is the
        // library's own robots that are then not placed.
        const int32_t state = a.bind.load();
        stop();
        result.message =
            state == kBindNoSandbox ? "the sandbox for the plug-in could not be set up" : kNotAPluginMessage;
        return result;
    }
    // The library's own code (a constructor) crashed, was refused or never returned.
    result.fault = findFault(how, cycle);
    result.faulted = true;
    result.message = faultMessage(result.fault);
    return result;
}

// Every word of every block that differs from the robot's reaches the area:
// the comparison is with what the area holds now, read by this process,
// never with anything the worker reports, so the worker cannot make the
// host skip a word. A word the library changes after the comparison (a
// thread of its own) is a word its mind could as well have written in its
// call, and only ever one of its own robots'.
//
// The memory words between the first and the last line are written by
// minds only. So when every block still holds the robot this process
// brought it up to date with in the last collect, one tick before, only
// the two lines the tick writes into are compared. That knowledge is this
// process's own (the robots' slots, the world, its cycle), never the
// worker's; a worker that changed its memory lines after that collect
// only hands its own minds what they could as well have written.
void TMindWorker::post(const TWorld& world, uint32_t spinNanos, THandOff handOff) {
    TMindArea& a = area();
    const int n = static_cast<int>(tickSlots.size());
    const bool memoryHeld =
        heldWorld_ == &world && static_cast<uint32_t>(world.cycle) == heldCycle_ + 1u && heldSlots_ == tickSlots;
    const TLineCopy copy = memoryHeld ? copyChangedLines<TRuns::tick> : copyChangedLines<TRuns::all>;
    heldWorld_ = nullptr;  // until collected
    for (int k = 0; k < std::min(n, kPrefetchAhead); ++k) prefetchTickLines<1>(a.blocks[k].brain);
    for (int k = 0; k < n; ++k) {
        prefetchTickLines<1>(a.blocks[std::min(k + kPrefetchAhead, kAreaBlocks - 1)].brain);
        copy(world.robots[tickSlots[k]].brain, a.blocks[k].brain);
    }
    a.count = static_cast<uint32_t>(n);
    a.spinNanos = spinNanos;
    a.handOff = handOff;
    a.progress.store(-1, std::memory_order_relaxed);
    if (++seq_ == kWorkerDied) seq_ = kBindAnswer + 1;
    // Only a release: a full fence here would wait for every block's lines
    // to reach this core before going on to the next worker's blocks. The
    // caller puts one fence after all the posts, before wakeIfAsleep.
    a.request.store(seq_, std::memory_order_release);
}

// The worker says it sleeps after storing workerSleeps and before looking
// at `request` once more; with the caller's fence between the request and
// this look, one of the two sees the other's store, so a worker never
// sleeps through a request. (A worker that lies about sleeping only gets a
// wake it did not need, or waits for the host's time limit.)
void TMindWorker::wakeIfAsleep() {
    TMindArea& a = area();
    if (a.workerSleeps.load(std::memory_order_relaxed) != 0) futexWake(a.request);
}

TMindWorker::TWait TMindWorker::waitFor(uint32_t want, int64_t deadline, int64_t spinNanos, THandOff handOff,
                                        const std::function<void()>& meanwhile, bool& spun, int64_t stepNanos) {
    TMindArea& a = area();
    auto answered = [&] { return a.reply.load(std::memory_order_acquire) == want; };
    if (handOff == kHandOffYield) {
        // A dying worker's last word ends the poll at once: its exit
        // status is looked for below without waiting out the poll.
        // The others sharing the core answer in between: `meanwhile`
        // notes when, so that none is charged for the time this one took.
        auto replied = [&] {
            const uint32_t seen = a.reply.load(std::memory_order_acquire);
            if (seen == want || seen == kWorkerDied) return true;
            if (meanwhile) meanwhile();
            return false;
        };
        spun = spinNanos > 0 && yieldUntil(replied, std::min(spinNanos, deadline - monotonicNanos())) && answered();
    } else {
        spun = spinNanos > 0 && spinUntil(answered, spinNanos);
    }
    if (spun) return TWait::answered;
    a.hostSleeps.store(1);
    TWait how = TWait::timedOut;
    // A worker wakes the host only with the answer or "died". One that
    // wakes it otherwise (a reply word changed to anything else, or a wake
    // with no change at all) could keep it waking until the time limit:
    // from then on the host looks by its clock.
    bool byClock = false;
    for (;;) {
        const uint32_t seen = a.reply.load();
        if (seen == want) {
            how = TWait::answered;
            break;
        }
        const int64_t now = monotonicNanos();
        if (now >= deadline) break;
        // A "died" reply only shortens the wait for the exit status; the
        // worker may be lying, and then runs into the time limit.
        byClock = byClock || seen == kWorkerDied;
        const int64_t step = byClock ? std::min<int64_t>(1'000'000, stepNanos) : stepNanos;
        const int64_t wakeAt = std::min(deadline, now + step);
        const timespec until = toTimespec(wakeAt);
        if (byClock)
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        else
            futexWait(a.reply, seen, &until);
        if (answered()) continue;
        byClock = byClock || monotonicNanos() < wakeAt;
        drainOutput();
        if (meanwhile) meanwhile();
        // A worker of another build that says so needs no more waiting for.
        if (want == kReadyAnswer && otherLayout()) break;
        gone_ = pollWorker(pid_);
        if (gone_.ended) {
            how = TWait::died;
            break;
        }
    }
    a.hostSleeps.store(0);
    return how;
}

bool TMindWorker::await(int64_t deadline, int64_t spinNanos, THandOff handOff, int32_t cycle, TMindFault& fault,
                        bool& spun, const std::function<void()>& meanwhile, const char* timedOutCause) {
    const TWait how =
        waitFor(seq_, deadline, spinNanos, handOff, meanwhile, spun, meanwhile ? kLookAroundNanos : kLivenessNanos);
    if (how == TWait::answered) {
        // Output is read every millisecond or so, so that the pipe never
        // fills while the worker runs well.
        const int64_t now = monotonicNanos();
        if (now - lastDrain_ >= kDrainEveryNanos) {
            lastDrain_ = now;
            drainOutput();
        }
        return true;
    }
    fault = findFault(how, cycle, timedOutCause);
    return false;
}

TMindFault TMindWorker::findFault(TWait how, int32_t cycle, const char* timedOutCause) {
    faulted_ = true;
    drainOutput();
    const TExit exit = how == TWait::died ? gone_ : endWorker(pid_);
    pid_ = -1;
    drainOutput();
    close(output_);
    output_ = -1;

    const TMindArea& a = area();
    TMindFault fault;
    fault.plugin = dllname_;
    fault.cycle = cycle;
    const int progress = a.progress.load();
    fault.slot = tickSlots.empty()                                                ? -1
                 : progress >= 0 && progress < static_cast<int>(tickSlots.size()) ? tickSlots[progress]
                                                                                  : tickSlots.front();
    fault.cause = how == TWait::timedOut ? timedOutCause : exitCause(exit);
    // The refused call is the worker's word: named only when the worker
    // really died of SIGSYS, and kept apart from the cause.
    const int nr = a.syscall.load();
    if (how == TWait::died && exit.signal == SIGSYS && a.signal.load() == SIGSYS && nr >= 0 && nr < kMaxSyscall)
        fault.workerReport = syscallName(nr);
    return fault;
}

// Every word of every block comes back: a mind may have written any of
// them, and nothing the worker says narrows that down. Only the runs that
// differ are stored, so the robots' records keep their unchanged lines.
void TMindWorker::collect(TWorld& world) {
    const TMindArea& a = area();
    const int n = static_cast<int>(tickSlots.size());
    for (int k = 0; k < std::min(n, kPrefetchAhead); ++k) prefetchTickLines<0>(a.blocks[k].brain);
    for (int k = 0; k < n; ++k) {
        prefetchTickLines<0>(a.blocks[std::min(k + kPrefetchAhead, kAreaBlocks - 1)].brain);
        copyChangedLines(a.blocks[k].brain, world.robots[tickSlots[k]].brain);
    }
    // Each block now equals its robot's, every word.
    heldWorld_ = &world;
    heldCycle_ = static_cast<uint32_t>(world.cycle);
    heldSlots_ = tickSlots;
}

void TMindWorker::collectDrawings(const TWorld& world, TMindDrawings& into) const {
    const TMindArea& a = area();
    const int n = static_cast<int>(tickSlots.size());
    for (int k = 0; k < n; ++k) {
        if (__atomic_load_n(&a.blocks[k].drawnFor, __ATOMIC_RELAXED) != seq_) continue;
        // One copy, then only the copy is read: the worker may still be
        // writing the area.
        TAreaDrawing claim;
        std::memcpy(&claim, &a.drawings[k], sizeof claim);
        const TRobot& robot = world.robots[tickSlots[k]];
        TMindDrawing& drawing = into.forSlot(tickSlots[k]);
        const uint32_t shapes = std::min<uint32_t>(claim.shapes, kDebugShapes);
        for (uint32_t s = 0; s < shapes; ++s) {
            const TAreaShape& sh = claim.shape[s];
            drawing.addShape(sh.kind, sh.a, sh.b, sh.c, sh.d, sh.colour, robot.x, robot.y, robot.cosdir, robot.sindir);
        }
        drawing.addText(claim.text, std::min<uint32_t>(claim.textBytes, kDebugTextBytes));
        const uint64_t dropped = uint64_t{drawing.dropped} + claim.dropped;
        drawing.dropped = static_cast<uint32_t>(std::min<uint64_t>(dropped, UINT32_MAX));
    }
}

}  // namespace quarvex
