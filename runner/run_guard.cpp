#include "run_guard.h"

#include <seccomp.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "plugin/guard/sandbox.h"

namespace quarvex {

namespace {

// What the fault handler needs to name the mind that was running. Written
// by the tick's thread only, read by the handler on the same thread.
int gResultFd = -1;
const TWorld* gWorld = nullptr;
volatile sig_atomic_t gSlot = -1;

// The time limit is watched by a timer that fires four times per limit
// rather than armed and disarmed around every tick's minds (two system calls
// a tick). A call of the minds still running after four firings has taken
// between one and one and a quarter limits.
constexpr int kWatchesPerLimit = 4;
volatile sig_atomic_t gCall = 0;       // counts the calls of the minds
volatile sig_atomic_t gInMinds = 0;    // a call is under way
volatile sig_atomic_t gWatchedCall = -1;
volatile sig_atomic_t gStrikes = 0;

// Async-signal-safe text building.
struct TFaultText {
    char text[512];
    std::size_t used = 0;
    void raw(const char* s) {
        for (; *s != '\0' && used + 1 < sizeof text; ++s) text[used++] = *s;
    }
    // Inside the JSON string: no quotes, backslashes or controls.
    void add(const char* s) {
        for (; *s != '\0' && used + 1 < sizeof text; ++s) {
            const char c = *s == '"' || *s == '\\' || static_cast<unsigned char>(*s) < 0x20 ? '?' : *s;
            text[used++] = c;
        }
    }
    void add(long long n) {
        char digits[24];
        int k = 0;
        const bool negative = n < 0;
        unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        do {
            digits[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative) add("-");
        while (k > 0) {
            const char d[2] = {digits[--k], '\0'};
            add(d);
        }
    }
};

void onFault(int sig, siginfo_t* info, void*) {
    if (sig == SIGALRM) {
        if (!gInMinds) {
            gStrikes = 0;
            return;
        }
        if (gCall != gWatchedCall) {
            gWatchedCall = gCall;
            gStrikes = 1;
            return;
        }
        gStrikes = gStrikes + 1;
        if (gStrikes <= kWatchesPerLimit) return;
    }
    TFaultText f;
    f.raw("{\"fault\": \"");
    const int slot = gSlot;
    if (gWorld != nullptr && slot >= 0 && slot < kSlots) {
        f.add(gWorld->robots[slot].name.c_str());
        f.add(": cycle ");
        f.add(static_cast<long long>(gWorld->cycle));
        f.add(", slot ");
        f.add(static_cast<long long>(slot));
        f.add(": ");
    }
    if (sig == SIGALRM) {
        f.add("time limit");
    } else {
        f.add("SIG");
        const char* abbrev = sigabbrev_np(sig);
        f.add(abbrev != nullptr ? abbrev : "?");
        if (sig == SIGSYS) {
            const char* call = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, info->si_syscall);
            f.add(" (");
            if (call != nullptr)
                f.add(call);
            else
                f.add(static_cast<long long>(info->si_syscall));
            f.add(")");
        }
    }
    f.raw("\"}");
    if (gResultFd >= 0) {
        const ssize_t ignored = write(gResultFd, f.text, f.used);
        (void)ignored;
    }
    _exit(kRunFaultExit);
}

void startWatch(double limit) {
    const double period = limit / kWatchesPerLimit;
    itimerval t{};
    const double whole = std::floor(period);
    t.it_interval.tv_sec = static_cast<time_t>(whole);
    t.it_interval.tv_usec = static_cast<suseconds_t>((period - whole) * 1e6);
    if (t.it_interval.tv_sec == 0 && t.it_interval.tv_usec == 0) t.it_interval.tv_usec = 1;
    t.it_value = t.it_interval;
    setitimer(ITIMER_REAL, &t, nullptr);
}

}  // namespace

TRunGuard::TRunGuard(int resultFd, double timeLimit, uint64_t addressSpace)
    : resultFd_(resultFd), timeLimit_(timeLimit), addressSpace_(addressSpace) {}

std::optional<TBinding> TRunGuard::bindMind(const std::string& dllpath, const std::string& dllname,
                                            TMessages& messages) {
    return minds_.bindMind(dllpath, dllname, messages);
}

void TRunGuard::lockDown() {
    locked_ = true;
    gResultFd = resultFd_;
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGALRM, SIGTRAP}) sigaction(sig, &action, nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's shadow memory alone is terabytes of address
    // space, and its runtime makes system calls of its own (pipes to probe
    // memory) that the filter refuses: a sanitized build (tests only) keeps
    // the time limit and the fault report but goes without the lock-down.
    (void)addressSpace_;
#else
    const rlimit as{addressSpace_, addressSpace_};
    setrlimit(RLIMIT_AS, &as);
    if (!enterRunSandbox(resultFd_)) throw std::runtime_error("the sandbox could not be set up");
#endif
    startWatch(timeLimit_);
}

void TRunGuard::callMinds(TWorld& world) {
    if (!locked_) lockDown();
    gWorld = &world;
    gCall = gCall + 1;
    gInMinds = 1;
    for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
        TRobot& r = world.robots[i];
        if (r.src) continue;
        gSlot = i;
        r.mindfn(&r.brain);
    }
    gSlot = -1;
    gInMinds = 0;
}

}  // namespace quarvex
