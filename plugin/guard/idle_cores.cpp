/*
 * Judges whether spinning would take a core from other work, by setting the kernel's count of
 * runnable tasks against the cores the calling thread may use. The verdict is kept for an
 * interval, so calls within it skip /proc. Separate helpers pin the thread to one core or widen
 * its mask for a scope.
 */
#include "plugin/guard/idle_cores.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>

namespace quarvex {

std::optional<int> runnableTasks() {
    const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[128];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return std::nullopt;
    text[n] = '\0';
    double one, five, fifteen;
    int running = 0, total = 0;
    // From "0.50 0.40 0.30 3/412" this takes the 3; a line that does not parse counts as unknown.
    if (std::sscanf(text, "%lf %lf %lf %d/%d", &one, &five, &fifteen, &running, &total) != 5 || running < 0)
        return std::nullopt;
    return running;
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

bool pinToCore(int core) {
    if (core < 0 || core >= CPU_SETSIZE) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

bool pinToThisCore() {
    const int here = sched_getcpu();
    return here >= 0 && pinToCore(here);
}

TAllCoresWhile::TAllCoresWhile() {
    CPU_ZERO(&saved_);
    if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
    const long online = sysconf(_SC_NPROCESSORS_CONF);
    cpu_set_t all;
    CPU_ZERO(&all);
    for (long c = 0; c < online && c < CPU_SETSIZE; ++c) CPU_SET(static_cast<int>(c), &all);
    // The kernel keeps to the cores this process's cgroup allows.
    restore_ = sched_setaffinity(0, sizeof all, &all) == 0;
}

TAllCoresWhile::~TAllCoresWhile() {
    // Pid 0 means the calling thread, so the object has to end on the thread that made it.
    if (restore_) sched_setaffinity(0, sizeof saved_, &saved_);
}

// Spinners already sit in the runnable count, so they come out before wanted goes in: 6 runnable,
// 2 spinners and 3 wanted need 4 + 3 = 7 cores.
bool coresFreeFor(int wanted, int spinners, int runnable, int cores) {
    const int others = runnable > spinners ? runnable - spinners : 0;
    return others + wanted <= cores;
}

bool TIdleCoreCheck::allows(int wanted, int spinners, int64_t now) {
    if (asked_ && now - askedAt_ < everyNanos_) return allowed_;
    asked_ = true;
    askedAt_ = now;
    if (cores_ == 0) cores_ = usableCores();
    const std::optional<int> runnable = runnableTasks();
    // Unknown load: spin, as the answers themselves still show whether it pays.
    allowed_ = !runnable || coresFreeFor(wanted, spinners, *runnable, cores_);
    return allowed_;
}

}  // namespace quarvex
