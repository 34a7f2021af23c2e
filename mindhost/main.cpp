// quarvex-mindhost: the worker process of one mind plug-in. The program
// starts it with the library's path, the address-space limit and its own
// pid, and the shared area at descriptor 3. It binds the library, reports,
// shuts itself into the sandbox and then calls minds whenever the program
// asks, until the program ends it.
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugin/guard/handshake.h"
#include "plugin/guard/mind_area.h"
#include "plugin/guard/sandbox.h"

namespace {

using quarvex::TMindArea;

TMindArea* area = nullptr;

// How long the worker keeps spinning for the next request before it
// sleeps. When ticks follow each other closely (a runner, a short timer
// interval) it spins through about twice the last gap between requests,
// so it is awake when the next one comes; when they are far apart it
// spins briefly and sleeps instead of burning a core.
constexpr int64_t kMinSpinNanos = 50'000;
constexpr int64_t kMaxSpinNanos = 1'000'000;

int64_t spinBudget(int64_t lastGap) {
    if (lastGap > kMaxSpinNanos) return kMinSpinNanos;
    return std::min(std::max(2 * lastGap, kMinSpinNanos), kMaxSpinNanos);
}

void reply(uint32_t value) {
    area->reply.store(value);
    if (area->hostSleeps.load() != 0) quarvex::futexWake(area->reply);
}

// A mind that faults: tell the program which signal (and which refused
// call) ended the worker, wake it, and die. Only async-signal-safe work.
void onFatalSignal(int sig, siginfo_t* info, void*) {
    area->syscall.store(sig == SIGSYS ? info->si_syscall : -1);
    area->signal.store(sig);
    reply(quarvex::kWorkerDied);
    syscall(SYS_exit_group, 128 + sig);
}

void catchFatalSignals() {
    // A mind that overflows its stack still gets its SIGSEGV reported.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);

    struct sigaction sa{};
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
        sigaction(sig, &sa, nullptr);
}

bool mapArea() {
    void* p = mmap(nullptr, quarvex::kAreaBytes, PROT_READ | PROT_WRITE, MAP_SHARED, quarvex::kAreaFd, 0);
    if (p == MAP_FAILED) return false;
    area = static_cast<TMindArea*>(p);
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void limitResources(unsigned long long addressSpace) {
    // A faulting mind must not write a core file: the worker may not write files.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // The address sanitizer's shadow memory alone is terabytes of address
    // space: a sanitized worker (test builds only) goes without the limit.
    if (kSanitized) return;
    rlimit as{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &as);
}

// `done` is the request number read before the bind was reported: the
// program may post its first request the moment it sees the report.
void serve(QuarvexMindFn mind, uint32_t done) {
    int64_t lastGap = kMaxSpinNanos + 1;
    for (;;) {
        auto pending = [&] { return area->request.load(std::memory_order_acquire) != done; };
        const int64_t replied = quarvex::monotonicNanos();
        if (!quarvex::spinUntil(pending, spinBudget(lastGap))) {
            area->workerSleeps.store(1);
            while (!pending()) quarvex::futexWait(area->request, done, nullptr);
            area->workerSleeps.store(0);
        }
        lastGap = quarvex::monotonicNanos() - replied;
        done = area->request.load();
        const int n = static_cast<int>(area->count);
        for (int k = 0; k < n; ++k) {
            area->progress.store(k, std::memory_order_relaxed);
            mind(&area->blocks[k]);
        }
        area->progress.store(n, std::memory_order_relaxed);
        reply(done);
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit starts threads and reads /proc, which the sandbox
// refuses; a worker's leaks die with it anyway.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const char* path = argv[1];
    const unsigned long long addressSpace = std::strtoull(argv[2], nullptr, 10);
    const pid_t parent = static_cast<pid_t>(std::strtol(argv[3], nullptr, 10));

    // The worker lives no longer than the program that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) return 3;

    if (!mapArea()) return 4;
    close_range(quarvex::kAreaFd, ~0u, 0);
    limitResources(addressSpace);
    catchFatalSignals();

    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    void* entry = lib ? dlsym(lib, "mind") : nullptr;
    if (entry == nullptr) {
        area->bind.store(quarvex::kBindNoMind);
        reply(1);
        return 0;
    }
    if (!quarvex::enterSandbox()) {
        area->bind.store(quarvex::kBindNoSandbox);
        reply(1);
        return 0;
    }
    const uint32_t done = area->request.load();
    area->bind.store(quarvex::kBindOk);
    reply(1);
    serve(reinterpret_cast<QuarvexMindFn>(entry), done);
}
