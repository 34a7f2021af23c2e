#include "runner/workers.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

#include "plugin/guard/idle_cores.h"
#include "plugin/guard/worker_process.h"
#include "plugin/mind_fault.h"
#include "runner/battle.h"
#include "runner/child_result.h"
#include "runner/clipped.h"
#include "runner/core_slots.h"
#include "runner/mind_hosts.h"
#include "runner/mind_output.h"
#include "runner/scenario_roster.h"
#include "world/shown_name.h"

namespace quarvex {

namespace {

using nlohmann::json;

struct TWorker {
    pid_t pid = -1;
    int fd = -1;
    int64_t id = 0;
    uint32_t seed = 0;
    int core = -1;       // the run's own core, see TCoreSlots
    TScenario scenario;  // to check what the child sends back against
    std::string output;
};

void writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(4);
        written += static_cast<std::size_t>(n);
    }
}

// Exit status of a run whose battle threw (a plug-in message it could not
// take, a system error).
constexpr int kRunErrorExit = 3;
// Exit status of a run that did not start because the host could not run a
// library; the pipe then holds {"host_failure": why}.
constexpr int kHostFailureExit = 5;

// The child's whole life: one battle, its outcome down the pipe, and out
// without running the parent's exit handlers or flushing its buffers. Its
// minds run in workers of their own, as in a single run: no plug-in code
// runs in this process, which holds the world and the result pipe.
[[noreturn]] void runChild(const TOptions& options, const TScenario& scenario, int run, uint32_t seed,
                           const std::string& replayName, int jobs, int core, const TSourceLibraries& sources, int fd) {
    // Before any worker starts: they and their threads inherit the core.
    const bool pinned = core >= 0 && pinToCore(core);
    // A faulting mind should not leave a core file per run behind.
    const struct rlimit noCore { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);
    // The tournament's table is the parent's; anything this run prints
    // goes to standard error.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    try {
        TCollectedMessages messages;
        std::unique_ptr<TMindHost> minds = makeMindHost(options, scenario, jobs, pinned, &sources);
        // One replay per run, named by its seed (and rotation).
        const std::string name = replayName.empty() ? std::to_string(seed) : replayName;
        const TRecording recording{options.record + "/" + name + ".qreplay", options.recordBrains, options.recordLimit};
        const TBattleOutcome outcome = runBattle(scenario, seed, scenario.ticks, *minds, messages, nullptr,
                                                 options.record.empty() ? nullptr : &recording);
        if (!outcome.hostFailures.empty()) {
            minds.reset();
            writeAll(fd, json{{"host_failure", describeHostFailure(outcome.hostFailures.front())}}.dump());
            _exit(kHostFailureExit);
        }
        if (!outcome.recordError.empty())
            std::fprintf(stderr, "quarvex-run: run with seed %u: recording failed: %s\n", seed,
                         outcome.recordError.c_str());
        // Saved here, or counted for the parent's note at the end.
        const std::vector<TMindOutput> printedOutput = minds->takeOutput();
        if (!options.mindOutput.empty()) saveMindOutput(options.mindOutput, run, printedOutput);
        // Workers end here, before the result is out.
        minds.reset();
        json result = {{"cycles", outcome.cycles}, {"ended", outcome.ended}, {"left", outcome.robotsLeft}};
        json& ranking = result["ranking"] = json::array();
        for (const TRankEntry& e : rankedKinds(outcome)) ranking.push_back({e.kind, e.lastdeath, e.alive});
        json& shown = result["messages"] = json::array();
        for (const auto& m : messages.shown) shown.push_back(shownName(m.caption) + ": " + m.text);
        json& faults = result["faults"] = json::array();
        for (const TMindFault& f : outcome.faults) faults.push_back(faultJson(f));
        if (options.mindOutput.empty() && options.noteUnsavedOutput) {
            json& printed = result["printed"] = json::array();
            for (const auto& [plugin, lines] : printedLines(printedOutput)) printed.push_back({plugin, lines});
        }
        writeAll(fd, result.dump());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarvex-run: run with seed %u: %s\n", seed, shownName(e.what()).c_str());
        _exit(kRunErrorExit);
    }
    _exit(0);
}

// A run counts only when the child exited cleanly and said everything, and
// what it said is a sound result of this scenario.
void finishRecord(TRunRecord& record, int status, const std::string& output, const TScenario& scenario,
                  std::set<std::string>& seen, TPrintedLines& printed, TProgress& progress) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == kHostFailureExit) {
        // The run's word that it never started: it can only cost its own
        // result, so it is taken, the text made safe for a terminal.
        record.hostFailed = true;
        const json said = json::parse(output, nullptr, false);
        std::string why = "the host could not run a plug-in";
        if (said.is_object() && said.contains("host_failure") && said["host_failure"].is_string())
            why = clipped(said["host_failure"].get<std::string>(), 300);
        for (char& c : why) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        }
        record.failure = "the battle did not start: " + why;
        return;
    }
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        record.failure = waitStatusCause(status);
        return;
    }
    TChildResult result = readChildResult(output, scenario);
    if (!result.ok) {
        record.failure = result.failure;
        return;
    }
    record.cycles = result.cycles;
    record.ended = result.ended;
    record.robotsLeft = result.robotsLeft;
    record.ranking = std::move(result.ranking);
    record.faults = std::move(result.faults);
    // The parent ranks by the faults itself rather than take the order.
    rankFaultsLast(record.ranking, record.faults);
    record.messages = result.messages;
    addPrintedLines(printed, result.printed);
    for (const std::string& m : result.messages) {
        const std::string line = "quarvex-run: " + m;
        if (seen.insert(line).second) progress.note(line);
    }
    record.ok = true;
}

// The signal that asked the tournament to stop; 0 while none has.
volatile sig_atomic_t gStopSignal = 0;

void onStopSignal(int sig) { gStopSignal = sig; }

// SIGINT and SIGTERM set gStopSignal for the tournament's lifetime. Without
// SA_RESTART, so that the wait for the runs returns at once.
class TStopSignals {
public:
    TStopSignals() {
        gStopSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~TStopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

// Whatever ends the tournament, no run outlives it: the ones still going
// are killed with their whole process group and reaped.
struct TRunningWorkers {
    std::vector<TWorker> list;
    ~TRunningWorkers() {
        for (const TWorker& w : list) {
            ::kill(-w.pid, SIGKILL);
            ::close(w.fd);
        }
        for (const TWorker& w : list) {
            while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
        if (list.empty()) return;
        // A killed run's mind workers die with it (they ask the kernel for
        // that) and, orphaned, come to this process (a subreaper): wait
        // for them too, so that nothing a run started outlives the
        // tournament, not even as a zombie.
        for (;;) {
            if (waitpid(-1, nullptr, 0) > 0) continue;
            if (errno != EINTR) break;
        }
    }
};

// In a new child, before anything else: default signal handling again, a
// process group of its own, and death with the parent.
void detachChild(pid_t parent) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the line above.
    if (getppid() != parent) _exit(1);
}

}  // namespace

int availableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

TWorkerRuns runInWorkers(const TOptions& options, const TScenario& scenario, int seeds, int rotations, int jobs,
                         TProgress& progress) {
    TWorkerRuns result;
    std::vector<TRunRecord>& records = result.records;
    const int runs = seeds * rotations;
    records.resize(static_cast<std::size_t>(runs));
    for (int k = 0; k < runs; ++k) {
        records[static_cast<std::size_t>(k)].run = k;
        records[static_cast<std::size_t>(k)].seed = *scenario.seed + static_cast<uint32_t>(k / rotations);
        records[static_cast<std::size_t>(k)].rotation = k % rotations;
    }
    int next = 0;
    result.stopSignal = runBattles(
        options, jobs,
        [&]() -> std::optional<TBattleJob> {
            if (next >= runs) return std::nullopt;
            const int run = next++;
            const TRunRecord& r = records[static_cast<std::size_t>(run)];
            // With one rotation the replays keep the names they always had.
            std::string replay = rotations > 1 ? std::to_string(r.seed) + "-" + std::to_string(r.rotation) : "";
            return TBattleJob{run, rotatedScenario(scenario, r.rotation), r.seed, std::move(replay)};
        },
        [&](int64_t run, TRunRecord& record) {
            record.run = static_cast<int>(run);
            record.rotation = records[static_cast<std::size_t>(run)].rotation;
            records[static_cast<std::size_t>(run)] = std::move(record);
        },
        progress);
    return result;
}

int runBattles(const TOptions& options, int jobs, const std::function<std::optional<TBattleJob>()>& next,
               const std::function<void(int64_t id, TRunRecord& record)>& finished, TProgress& progress) {
    TRunningWorkers running;
    std::vector<TWorker>& workers = running.list;
    std::set<std::string> seen;
    TPrintedLines printed;  // what the runs' libraries printed, when nothing saved it
    bool more = true;
    int done = 0, failed = 0;
    // A child's pipe must not outlive the parent's interest in it.
    signal(SIGPIPE, SIG_IGN);
    // Processes the runs start and leave behind come to this process (see
    // TRunningWorkers).
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const TStopSignals stopSignals;
    const pid_t parent = getpid();
    TCoreSlots cores;
    // A core of its own for each run once the runs keep every core busy
    // (two processes each, a host and a worker): fewer runs spin on free
    // cores, which the kernel may move them between, as single runs do.
    const bool pinRuns = 2 * static_cast<long>(jobs) > static_cast<long>(cores.cores().size());
    // Done here once rather than in every run.
    if (!options.unguarded) prepareWorkerStarts();
    // Found out here, once, and handed to every run by the fork.
    TSourceLibraries sources;

    while ((more || !workers.empty()) && gStopSignal == 0) {
        while (more && static_cast<int>(workers.size()) < jobs && gStopSignal == 0) {
            std::optional<TBattleJob> job = next();
            if (!job) {
                more = false;
                break;
            }
            learnSourceLibraries(sources, options, job->scenario, jobs);
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
            // Nothing buffered may be written twice, once by each process.
            std::fflush(nullptr);
            const int core = pinRuns ? cores.take() : -1;
            const pid_t pid = fork();
            if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
            if (pid == 0) {
                detachChild(parent);
                ::close(fds[0]);
                // The run number names the minds' output files.
                runChild(options, job->scenario, static_cast<int>(std::min<int64_t>(job->id, INT32_MAX)), job->seed,
                         job->replayName, jobs, core, sources, fds[1]);
            }
            // Both sides set the group, so that it exists before either
            // goes on: a kill of the group cannot miss the child.
            setpgid(pid, pid);
            ::close(fds[1]);
            workers.push_back({pid, fds[0], job->id, job->seed, core, std::move(job->scenario), {}});
        }
        if (workers.empty()) break;

        std::vector<pollfd> polls;
        for (const TWorker& w : workers) polls.push_back({w.fd, POLLIN, 0});
        // Wakes now and then to keep the elapsed time on the bar moving.
        const int ready = poll(polls.data(), polls.size(), 500);
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        if (ready <= 0) {
            progress.update(done, failed);
            continue;
        }

        for (std::size_t i = workers.size(); i-- > 0;) {
            if (polls[i].revents == 0) continue;
            TWorker& w = workers[i];
            char buf[65536];
            const ssize_t n = ::read(w.fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                // Drained but not kept beyond what an honest result needs.
                if (w.output.size() <= kMaxChildResultBytes) w.output.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            // End of the pipe: the child has finished or died.
            ::close(w.fd);
            int status = 0;
            while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
            TRunRecord record;
            record.seed = w.seed;
            record.finished = true;
            finishRecord(record, status, w.output, w.scenario, seen, printed, progress);
            ++done;
            if (!record.ok) {
                ++failed;
                progress.note("quarvex-run: run " + std::to_string(w.id) + " (seed " + std::to_string(record.seed) +
                              ") failed: " + record.failure);
            }
            progress.update(done, failed);
            const int64_t id = w.id;
            if (w.core >= 0) cores.give(w.core);
            workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
            finished(id, record);
        }
    }
    for (const auto& [plugin, lines] : printed) progress.note(unsavedOutputNote(plugin, lines));
    return gStopSignal;
}

}  // namespace quarvex
