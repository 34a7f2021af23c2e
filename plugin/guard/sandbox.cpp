#include "sandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <unistd.h>

#include <initializer_list>

namespace quarvex {

namespace {

bool allow(scmp_filter_ctx ctx, int nr) {
    return seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0) == 0;
}

// The standard streams are the only descriptors a worker writes to; it
// inherits them from the program and opens nothing else.
bool allowOnStdStreams(scmp_filter_ctx ctx, int nr) {
    return seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 1, SCMP_A0(SCMP_CMP_EQ, STDOUT_FILENO)) == 0 &&
           seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 1, SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO)) == 0;
}

bool allowOnDescriptor(scmp_filter_ctx ctx, int nr, int fd) {
    return seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 1, SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd))) == 0;
}

bool buildFilter(scmp_filter_ctx ctx) {
    for (int nr : {
             // memory
             SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap),
             SCMP_SYS(mprotect), SCMP_SYS(madvise),
             // the handshake, and syscalls interrupted by a stop
             SCMP_SYS(futex), SCMP_SYS(restart_syscall), SCMP_SYS(sched_yield),
             // the clock, when the vDSO is not used
             SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
             SCMP_SYS(time),
             // signals and dying: abort() blocks signals, looks up its own
             // ids and raises SIGABRT on itself
             SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(getpid),
             SCMP_SYS(gettid), SCMP_SYS(exit), SCMP_SYS(exit_group),
         }) {
        if (!allow(ctx, nr)) return false;
    }
    const scmp_datum_t self = static_cast<scmp_datum_t>(getpid());
    if (seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self)) != 0)
        return false;
    // stdio writes, and asks once whether a stream is a terminal
    for (int nr : {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(fstat)}) {
        if (!allowOnStdStreams(ctx, nr)) return false;
    }
    // glibc's fstat is newfstatat(fd, "", buf, AT_EMPTY_PATH); a path name
    // would reach the file system, so only the empty-path form passes.
    for (scmp_datum_t fd : {scmp_datum_t{STDOUT_FILENO}, scmp_datum_t{STDERR_FILENO}}) {
        if (seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 2, SCMP_A0(SCMP_CMP_EQ, fd),
                             SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) != 0)
            return false;
    }
    return true;
}

}  // namespace

bool enterSandbox() {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_TRAP);
    if (ctx == nullptr) return false;
    const bool ok = buildFilter(ctx) && seccomp_load(ctx) == 0;
    seccomp_release(ctx);
    return ok;
}

bool enterRunSandbox(int resultFd) {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_TRAP);
    if (ctx == nullptr) return false;
    const bool ok = buildFilter(ctx) && allowOnDescriptor(ctx, SCMP_SYS(write), resultFd) &&
                    allowOnDescriptor(ctx, SCMP_SYS(writev), resultFd) &&
                    allow(ctx, SCMP_SYS(setitimer)) && seccomp_load(ctx) == 0;
    seccomp_release(ctx);
    return ok;
}

}  // namespace quarvex
