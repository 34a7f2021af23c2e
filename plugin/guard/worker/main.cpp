// quarvex-mindhost: the worker process of one mind plug-in. The program
// starts it with the library's path, the address-space limit and its own
// pid, the shared area at descriptor 3 and a pipe to the program's capture
// of the library's output as standard output and error. It checks that it
// speaks the program's layout of the area, shuts itself into its sandbox,
// says so, and opens the library only when the program, having read that
// answer, lets it: no code of the library runs outside the sandbox, nor
// before the program knows what the worker itself said. Then it tightens
// the sandbox for the mind calls and calls minds whenever the program
// asks, until the program ends it.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "installed/installed_paths.h"
#include "plugin/guard/changed_lines.h"
#include "plugin/guard/handshake.h"
#include "plugin/guard/mind_area.h"
#include "plugin/guard/seccomp_filters.h"
#include "plugin/guard/std_streams.h"
#include "plugin/guard/worker/drop_rights.h"
#include "plugin/guard/worker/landlock.h"
#include "world/debug_limits.h"

namespace {

using quarvex::TMindArea;

TMindArea* area = nullptr;

// The block whose mind is being called and the request it answers, for
// quarvex_debug_v1; -1 between calls.
int drawingBlock = -1;
uint32_t drawingRequest = 0;

// How long the worker keeps spinning for the next request before it
// sleeps: about twice the last gap between requests, within what the host
// allows (nothing, when the machine's cores are all busy).
constexpr int64_t kMinSpinNanos = 20'000;

int64_t spinBudget(int64_t lastGap, int64_t allowed) {
    if (allowed <= 0 || lastGap > allowed) return 0;
    return std::min(std::max(2 * lastGap, kMinSpinNanos), allowed);
}

void reply(uint32_t value) {
    area->reply.store(value);
    if (area->hostSleeps.load() != 0) quarvex::futexWake(area->reply);
}

// A mind that faults: note which signal (and which refused call), wake the
// host, and die of the same signal, so that the host sees it in the exit
// status. Only async-signal-safe work: stores, a futex wake, a signal to
// itself. SA_RESETHAND has put the default action back; the signal stays
// blocked until the handler returns, and then kills.
void onFatalSignal(int sig, siginfo_t* info, void*) {
    area->syscall.store(sig == SIGSYS ? info->si_syscall : -1);
    area->signal.store(sig);
    reply(quarvex::kWorkerDied);
    syscall(SYS_tgkill, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), sig);
}

void catchFatalSignals() {
    // A mind that overflows its stack still gets its SIGSEGV reported.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigfillset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) sigaction(sig, &sa, nullptr);
}

// The area must be as large as this build's layout before it is touched:
// a shorter file would fault on the first access.
bool mapArea() {
    struct stat st {};
    if (fstat(quarvex::kAreaFd, &st) != 0 || st.st_size < static_cast<off_t>(quarvex::kAreaBytes)) return false;
    void* p = mmap(nullptr, quarvex::kAreaBytes, PROT_READ | PROT_WRITE, MAP_SHARED, quarvex::kAreaFd, 0);
    if (p == MAP_FAILED) return false;
    area = static_cast<TMindArea*>(p);
    return true;
}

// Answers the host's header with this build's, and says whether they agree.
bool sameLayout() {
    quarvex::TAreaHeader& h = area->header;
    quarvex::answerHeader(h, quarvex::kAreaVersion, sizeof(TMindArea));
    return h.hostMagic == quarvex::kAreaMagic && h.hostVersion == quarvex::kAreaVersion &&
           h.hostBytes == sizeof(TMindArea);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void limitResources(unsigned long long addressSpace) {
    // A faulting mind must not write a core file, and nothing may trace
    // the worker or read its memory.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The address sanitizer's shadow memory alone is terabytes of address
    // space: a sanitized worker (test builds only) goes without the limit.
    if (kSanitized) return;
    rlimit as{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &as);
}

void serve(QuarvexMindFn mind, uint32_t done) {
    int64_t lastGap = INT64_MAX;
    for (;;) {
        auto pending = [&] { return area->request.load(std::memory_order_acquire) != done; };
        const int64_t replied = quarvex::monotonicNanos();
        const int64_t budget = spinBudget(lastGap, static_cast<int64_t>(area->spinNanos));
        const bool yield = area->handOff == quarvex::kHandOffYield;
        if (budget == 0 || !(yield ? quarvex::yieldUntil(pending, budget) : quarvex::spinUntil(pending, budget))) {
            // Said before the last look at `request`; the host looks at
            // this word only after its request (and a fence): one of the
            // two sees the other's store.
            area->workerSleeps.store(1);
            while (area->request.load() == done) quarvex::futexWait(area->request, done, nullptr);
            area->workerSleeps.store(0);
        }
        lastGap = quarvex::monotonicNanos() - replied;
        done = area->request.load();
        const int n = std::min(static_cast<int>(area->count), quarvex::kAreaBlocks);
        for (int k = 0; k < n; ++k) {
            // The host has just written these lines: fetch them while
            // the minds before them run.
            quarvex::prefetchTickLines<1>(area->blocks[std::min(k + quarvex::kPrefetchAhead, n - 1)].brain);
            area->progress.store(k, std::memory_order_relaxed);
            drawingBlock = k;
            drawingRequest = done;
            mind(&area->blocks[k].brain);
        }
        drawingBlock = -1;
        area->progress.store(n, std::memory_order_relaxed);
        // What the minds printed reaches the host's capture with their tick.
        std::fflush(stdout);
        reply(done);
    }
}

// Why the worker cannot bind, as its answer to the binding step it is at.
[[noreturn]] void answer(quarvex::TBindState state, uint32_t step) {
    area->bind.store(state);
    reply(step);
    _exit(0);
}

// Says that the worker is sandboxed and ready, and waits for the host's
// leave to open the library: until then only this program's code has
// written the area, and the host reads its header meanwhile.
void awaitLeaveToLoad() {
    area->bind.store(quarvex::kBindReady);
    reply(quarvex::kReadyAnswer);
    while (area->request.load() != quarvex::kGoRequest) quarvex::futexWait(area->request, 0, nullptr);
}

}  // namespace

// The worker's end of the minds' debugging calls (quarvex_brain.h): the
// calls go into the area as they were made, for the host to check. A
// block's drawing is emptied by its first call of a request.
extern "C" __attribute__((visibility("default"))) void quarvex_debug_v1(void* brain, int32_t kind, float a, float b,
                                                                        float c, float d, int32_t colour,
                                                                        const char* text) {
    if (drawingBlock < 0 || brain != &area->blocks[drawingBlock].brain) return;
    quarvex::TAreaBlock& block = area->blocks[drawingBlock];
    quarvex::TAreaDrawing& drawing = area->drawings[drawingBlock];
    if (block.drawnFor != drawingRequest) {
        drawing.shapes = drawing.textBytes = drawing.dropped = 0;
        block.drawnFor = drawingRequest;
    }
    auto drop = [&] {
        if (drawing.dropped != UINT32_MAX) ++drawing.dropped;
    };
    if (kind == QUARVEX_DEBUG_TEXT_KIND) {
        if (text == nullptr) return;
        const uint32_t used = std::min<uint32_t>(drawing.textBytes, QUARVEX_DEBUG_TEXT);
        const std::size_t room = QUARVEX_DEBUG_TEXT - used;
        const std::size_t n = strnlen(text, room + 1);
        if (n > room) drop();
        std::memcpy(drawing.text + used, text, std::min(n, room));
        drawing.textBytes = used + static_cast<uint32_t>(std::min(n, room));
        return;
    }
    if (drawing.shapes >= QUARVEX_DEBUG_SHAPES || !quarvex::debugShapeKept(kind, a, b, c, d)) {
        drop();
        return;
    }
    drawing.shape[drawing.shapes++] = {kind, a, b, c, d, colour};
}

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit starts threads and reads /proc, which the sandbox
// refuses; a worker's leaks die with it anyway.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
    quarvex::ensureStandardStreams();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quarvex-mindhost %s\n", quarvex::quarvexVersion());
        return 0;
    }
    if (argc != 4 && argc != 5) return 2;
    const char* path = argv[1];
    const unsigned long long addressSpace = std::strtoull(argv[2], nullptr, 10);
    const pid_t parent = static_cast<pid_t>(std::strtol(argv[3], nullptr, 10));
    // The unprivileged user and group, when the program looked them up.
    std::optional<quarvex::TUnprivilegedIds> ids;
    if (argc == 5 && !(ids = quarvex::parseIdsArgument(argv[4]))) return 2;

    // The worker lives no longer than the program that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) return 3;

    if (!mapArea()) return 4;
    if (!sameLayout()) answer(quarvex::kBindWrongArea, quarvex::kReadyAnswer);
    // The filters the program compiled for its workers, when it did;
    // otherwise the worker compiles its own.
    std::optional<quarvex::TCompiledFilters> compiled;
    if (fcntl(quarvex::kFiltersFd, F_GETFD) >= 0) {
        if (auto given = quarvex::readFiltersFile(quarvex::kFiltersFd)) compiled = quarvex::forThisProcess(*given);
    }
    close_range(quarvex::kAreaFd + 1, ~0u, 0);
    // No rights before anything else: started by root, the worker goes on
    // as nobody, with the library opened beforehand if only root may read it.
    const quarvex::TDroppedRights rights = quarvex::dropRights(path, ids);
    if (!rights.ok) answer(quarvex::kBindNoSandbox, quarvex::kReadyAnswer);
    // A change of user clears the parent-death signal.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) return 3;
    limitResources(addressSpace);
    catchFatalSignals();

    const int landlock = quarvex::restrictFiles(rights.rulePath, quarvex::loaderFolders());
    area->header.landlock = landlock;
    if (landlock < 0 || !quarvex::enterLoadSandbox(compiled ? &*compiled : nullptr))
        answer(quarvex::kBindNoSandbox, quarvex::kReadyAnswer);
    awaitLeaveToLoad();

    void* lib = dlopen(rights.loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = lib ? dlsym(lib, "mind") : nullptr;
    if (entry == nullptr) answer(quarvex::kBindNoMind, quarvex::kBindAnswer);
    if (!quarvex::enterMindSandbox(compiled ? &*compiled : nullptr))
        answer(quarvex::kBindNoSandbox, quarvex::kBindAnswer);

    const uint32_t done = area->request.load();
    area->bind.store(quarvex::kBindOk);
    reply(quarvex::kBindAnswer);
    serve(reinterpret_cast<QuarvexMindFn>(entry), done);
}
