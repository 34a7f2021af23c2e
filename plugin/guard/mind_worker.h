// The host's record of one plug-in library and the worker process that runs
// its minds. Robots bound to the library hold its address as `lib`.
//
// Everything the host concludes about a worker comes from its own clock and
// the worker's exit status; words the worker wrote into the shared area are
// only ever claims.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/mind_drawing.h"
#include "plugin/guard/file_stamp.h"
#include "plugin/guard/mind_area.h"
#include "plugin/guard/worker_process.h"
#include "plugin/mind_fault.h"
#include "plugin/mind_host.h"
#include "world/world.h"

namespace quarvex {

// Bytes of a library's output kept per run; the rest is counted.
inline constexpr std::size_t kOutputLimit = std::size_t{1} << 20;

struct TWorkerSettings {
    std::string executable;  // the worker program
    uint64_t addressSpace = 0;
    int64_t bindLimitNanos = 0;
    // Called every few milliseconds while a library binds (a window keeps
    // its event loop alive with it).
    std::function<void()> whileBinding;
};

// How a start went.
struct TStartResult {
    bool ok = false;
    // When not ok: the message for the user (kNotAPluginMessage for a file
    // that is no plug-in), and a fault when the library's own code stopped
    // the worker while it loaded.
    std::string message;
    bool faulted = false;
    TMindFault fault;
    // Not ok before any code of the library ran, through no fault of it:
    // the worker or the sandbox failed (mind_fault.h's THostFailure).
    bool hostFailed = false;
};

class TMindWorker {
public:
    TMindWorker(std::string path, std::string dllname);
    ~TMindWorker();
    TMindWorker(const TMindWorker&) = delete;
    TMindWorker& operator=(const TMindWorker&) = delete;

    // Starts a fresh worker and waits until it has bound the library: the
    // library gets settings.bindLimitNanos by this process's clock from the
    // leave to open it; the worker's start before that gets a limit of its own.
    TStartResult start(const TWorkerSettings& settings, int32_t cycle);

    bool running() const { return pid_ > 0 && !faulted_; }
    // Stops the worker's process group (SIGSTOP) and lets it go on
    // (SIGCONT). Between ticks only: a stopped worker answers nothing.
    void pause();
    void resume();
    // Kills the worker without waiting for it; the destructor reaps it.
    void sendKill();
    pid_t pid() const { return pid_; }
    bool faulted() const { return faulted_; }
    const std::string& path() const { return path_; }
    // The library file as it was when the last start loaded it.
    const TFileStamp& loadedStamp() const { return loadedStamp_; }
    const std::string& name() const { return dllname_; }
    void setName(const std::string& dllname) { dllname_ = dllname; }
    uint64_t addressSpace() const { return pid_ > 0 ? addressSpace_ : 0; }
    // The Landlock ABI the worker reported, 0 for none.
    int landlock() const { return landlock_; }

    // Whether the worker says it sleeps on its futex rather than spinning
    // (its word: it only steers whether the host lets it spin).
    bool saysAsleep() const { return area().workerSleeps.load(std::memory_order_relaxed) != 0; }

    // The robots of this library in the current tick, in table order.
    std::vector<int> tickSlots;

    // Brings the robots' blocks in the area up to date with the world, word
    // for word, and sends the request. After posting to every worker, the
    // caller puts a sequentially consistent fence and calls wakeIfAsleep()
    // of each. The worker may spin up to spinNanos for the next
    // request.
    void post(const TWorld& world, uint32_t spinNanos, THandOff handOff);
    void wakeIfAsleep();
    // Waits for the worker's answer to the last post, until the absolute
    // monotonic time `deadline` (ns), spinning at most spinNanos first.
    // False when the worker faulted: it has then been ended and `fault`
    // describes why. `spun` tells whether the answer came while spinning.
    // `meanwhile`, when given, is called at least every millisecond while
    // the host sleeps (to look at the other workers). A deadline missed is
    // the fault's cause `timedOutCause`: the per-tick limit, or the budget.
    // With kHandOffYield the host polls with sched_yield instead of
    // spinning (host and worker share a core).
    bool await(int64_t deadline, int64_t spinNanos, THandOff handOff, int32_t cycle, TMindFault& fault, bool& spun,
               const std::function<void()>& meanwhile = nullptr, const char* timedOutCause = "time limit");
    // Whether the answer to the last post is in, without waiting.
    bool answered() const { return area().reply.load(std::memory_order_acquire) == seq_; }

    // Thinking time this worker's library has used since it was started or
    // last bound,
    // by the host's clock (ns): what the battle's time budget is kept in.
    int64_t thinkingNanos() const { return thinkingNanos_; }
    void addThinking(int64_t nanos) { thinkingNanos_ += nanos; }
    void resetThinking() { thinkingNanos_ = 0; }
    // Copies the blocks back into the robots of `tickSlots`, every word.
    void collect(TWorld& world);
    // Adds what the minds of the last call drew to `into`, read as claims:
    // only blocks that say they drew for that call, every count bounded,
    // every shape checked and placed by the robot's own position.
    void collectDrawings(const TWorld& world, TMindDrawings& into) const;

    // What the library printed since the last call.
    TMindOutput takeOutput();

private:
    enum class TWait { answered, died, timedOut };
    TMindArea& area() const { return *static_cast<TMindArea*>(shared_.memory); }
    TWait waitFor(uint32_t want, int64_t deadline, int64_t spinNanos, THandOff handOff,
                  const std::function<void()>& meanwhile, bool& spun, int64_t stepNanos);
    // Ends the worker and finds out why it stopped, from its exit status
    // (`gone`, when it has already been reaped) or the time limit.
    TMindFault findFault(TWait how, int32_t cycle, const char* timedOutCause = "time limit");
    void drainOutput();
    void stop();
    // The worker answered the handshake with another layout than this build's.
    bool otherLayout() const;

    std::string path_;
    std::string dllname_;
    TFileStamp loadedStamp_;
    TSharedArea shared_;
    pid_t pid_ = -1;
    int output_ = -1;
    TExit gone_;  // a worker found dead while waiting, already reaped
    std::string captured_;
    uint64_t dropped_ = 0;
    uint64_t addressSpace_ = 0;
    int landlock_ = 0;
    uint32_t seq_ = kBindAnswer;  // the binding's answers are 1 and 2; calls count on from there
    int64_t lastDrain_ = 0;       // monotonic ns of the last read of the output pipe
    int64_t thinkingNanos_ = 0;
    bool faulted_ = false;
    // What the last collect left equal in the area, word for word: the
    // blocks of the robots in these slots of that world, after that cycle's
    // minds. Null when nothing is known (a fresh area, a post not yet
    // collected).
    const TWorld* heldWorld_ = nullptr;
    uint32_t heldCycle_ = 0;
    std::vector<int> heldSlots_;
};

}  // namespace quarvex
