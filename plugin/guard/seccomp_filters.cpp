#include "plugin/guard/seccomp_filters.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace quarvex {

namespace {

using TNumbers = std::initializer_list<int>;

class TFilter {
public:
    // Whatever is not listed fails with EPERM.
    TFilter() : ctx_(seccomp_init(SCMP_ACT_ERRNO(EPERM))) {
        // no_new_privs is set once, before the first filter; the second
        // filter could not set it again, as prctl is refused by then.
        // As a binary tree of system-call numbers: the kernel runs the program
        // once for every number when it is loaded (to find the calls it may
        // let through without running it), and as a list those runs took
        // about a sixth of a millisecond of every worker's start.
        ok_ = ctx_ != nullptr && seccomp_attr_set(ctx_, SCMP_FLTATR_CTL_TSYNC, 1) == 0 &&
              seccomp_attr_set(ctx_, SCMP_FLTATR_CTL_NNP, 0) == 0 &&
              seccomp_attr_set(ctx_, SCMP_FLTATR_CTL_OPTIMIZE, 2) == 0;
    }
    ~TFilter() {
        if (ctx_) seccomp_release(ctx_);
    }
    TFilter(const TFilter&) = delete;
    TFilter& operator=(const TFilter&) = delete;

    void allow(TNumbers numbers) { act(SCMP_ACT_ALLOW, numbers); }
    void fail(int error, TNumbers numbers) { act(SCMP_ACT_ERRNO(static_cast<uint32_t>(error)), numbers); }
    void fault(TNumbers numbers) { act(SCMP_ACT_TRAP, numbers); }
    template <class... Args>
    void rule(uint32_t action, int nr, Args... conditions) {
        if (seccomp_rule_add(ctx_, action, nr, sizeof...(conditions), conditions...) != 0) ok_ = false;
    }
    bool load() { return ok_ && seccomp_load(ctx_) == 0; }
    // The program as the kernel takes it, empty when it cannot be had.
    std::vector<sock_filter> program() {
        std::vector<sock_filter> insns;
        if (!ok_) return insns;
        const int fd = memfd_create("quarvex-filter", MFD_CLOEXEC);
        if (fd < 0) return insns;
        struct stat st {};
        if (seccomp_export_bpf(ctx_, fd) == 0 && fstat(fd, &st) == 0 && st.st_size > 0 &&
            st.st_size % static_cast<off_t>(sizeof(sock_filter)) == 0) {
            insns.resize(static_cast<std::size_t>(st.st_size) / sizeof(sock_filter));
            if (pread(fd, insns.data(), static_cast<std::size_t>(st.st_size), 0) != st.st_size) insns.clear();
        }
        close(fd);
        return insns;
    }

private:
    void act(uint32_t action, TNumbers numbers) {
        for (int nr : numbers) rule(action, nr);
    }
    scmp_filter_ctx ctx_;
    bool ok_ = false;
};

// What both filters share: the refusals that fault the library, and what
// any running code needs.
// Stands for the worker's process id in filters compiled before it
// exists: above any id the kernel hands out (at most 2^22), and unlike
// every other number the filters compare with.
constexpr uint32_t kSelfPlaceholder = 0x7FFFFFF7;

void addCommon(TFilter& f, uint32_t selfId) {
    const auto self = static_cast<scmp_datum_t>(selfId);
    // Processes: none may be made, replaced, traced or signalled.
    f.fault({SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(ptrace), SCMP_SYS(tkill),
             SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_send_signal), SCMP_SYS(pidfd_getfd), SCMP_SYS(process_vm_readv),
             SCMP_SYS(process_vm_writev), SCMP_SYS(process_madvise), SCMP_SYS(kcmp)});
    f.rule(SCMP_ACT_TRAP, SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    // Threads neither: minds are called one at a time and need none, and a
    // library allowed them could make threads until the system runs out of
    // process numbers, which every other program shares; no limit of the
    // worker stops that (RLIMIT_NPROC spares root). The library is told
    // what a full thread table tells it, and goes on. (glibc blocks every
    // signal around the clone of a new thread, so a trap there would kill
    // the worker without its report.)
    f.rule(SCMP_ACT_ERRNO(EAGAIN), SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    // clone3 hides its flags in memory a filter cannot read; told it is
    // missing, glibc falls back to clone.
    f.fail(ENOSYS, {SCMP_SYS(clone3)});
    // Signals to itself only (abort, raise).
    for (int nr : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)}) {
        f.rule(SCMP_ACT_ALLOW, nr, SCMP_A0(SCMP_CMP_EQ, self));
        f.rule(SCMP_ACT_TRAP, nr, SCMP_A0(SCMP_CMP_NE, self));
    }

    f.allow({// memory
             SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
             // waiting: the handshake, locks, sleeps, and calls interrupted by a stop
             SCMP_SYS(futex), SCMP_SYS(restart_syscall), SCMP_SYS(sched_yield), SCMP_SYS(nanosleep),
             SCMP_SYS(clock_nanosleep),
             // clocks and random numbers
             SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(time),
             SCMP_SYS(getrandom),
             // signals to itself and dying
             SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(sigaltstack), SCMP_SYS(getpid),
             SCMP_SYS(gettid), SCMP_SYS(exit), SCMP_SYS(exit_group),
             // what glibc's thread bookkeeping calls; the processors it may run on
             SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(set_tid_address), SCMP_SYS(sched_getaffinity),
             SCMP_SYS(getcpu), SCMP_SYS(close)});
    // Reading its own limits (glibc's thread start does), never setting any.
    f.rule(SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), SCMP_A0(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, 0));
    // The standard output and error, a pipe to the host's capture.
    for (int nr : {SCMP_SYS(write), SCMP_SYS(writev)}) {
        f.rule(SCMP_ACT_ALLOW, nr, SCMP_A0(SCMP_CMP_EQ, STDOUT_FILENO));
        f.rule(SCMP_ACT_ALLOW, nr, SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO));
    }
}

void addLoadRules(TFilter& f, uint32_t self) {
    addCommon(f, self);
    // The dynamic loader: finding, reading and mapping the library and its
    // dependencies. Which files it can open, Landlock decides.
    f.allow({SCMP_SYS(openat), SCMP_SYS(open), SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(lseek), SCMP_SYS(newfstatat),
             SCMP_SYS(fstat), SCMP_SYS(statx), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
             SCMP_SYS(readlink), SCMP_SYS(getcwd), SCMP_SYS(arch_prctl), SCMP_SYS(uname)});
    // Of fcntl, only the descriptor flags: the rest lets a constructor reach
    // past its worker. F_SETOWN with O_ASYNC on the output pipe has the
    // kernel signal the program (any signal, F_SETSIG) whenever it reads the
    // pipe, which only Landlock 6 and later would stop; F_DUPFD puts the
    // shared area where output is written.
    for (int cmd : {F_GETFD, F_SETFD, F_GETFL})
        f.rule(SCMP_ACT_ALLOW, SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(cmd)));
    // The worker's own second filter. A library may add filters of its own
    // too: they can only refuse more.
    f.allow({SCMP_SYS(seccomp)});
}

void addMindRules(TFilter& f, uint32_t self) {
    addCommon(f, self);
    // A library that looks for a file (sysconf reads /sys, some libraries
    // read their configuration) is told it may not. newfstatat stays
    // refused with the rest: with AT_EMPTY_PATH and a non-empty name it
    // would still look the name up.
    f.fail(EACCES, {SCMP_SYS(openat), SCMP_SYS(open), SCMP_SYS(openat2)});
}

// Loads a compiled program for every thread of this process, as
// seccomp_load does with TSYNC.
bool loadProgram(const std::vector<sock_filter>& insns) {
    if (insns.empty() || insns.size() > BPF_MAXINSNS) return false;
    sock_fprog prog{static_cast<unsigned short>(insns.size()), const_cast<sock_filter*>(insns.data())};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &prog) == 0;
}

}  // namespace

bool enterLoadSandbox(const TCompiledFilters* compiled) {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    if (compiled != nullptr) return loadProgram(compiled->load);
    TFilter f;
    addLoadRules(f, static_cast<uint32_t>(getpid()));
    return f.load();
}

bool enterMindSandbox(const TCompiledFilters* compiled) {
    if (compiled != nullptr) return loadProgram(compiled->mind);
    TFilter f;
    addMindRules(f, static_cast<uint32_t>(getpid()));
    return f.load();
}

std::optional<TCompiledFilters> compileFilters() {
    TCompiledFilters compiled;
    {
        TFilter f;
        addLoadRules(f, kSelfPlaceholder);
        compiled.load = f.program();
    }
    {
        TFilter f;
        addMindRules(f, kSelfPlaceholder);
        compiled.mind = f.program();
    }
    if (compiled.load.empty() || compiled.mind.empty()) return std::nullopt;
    return compiled;
}

std::optional<TCompiledFilters> forThisProcess(TCompiledFilters compiled) {
    const auto self = static_cast<uint32_t>(getpid());
    for (std::vector<sock_filter>* program : {&compiled.load, &compiled.mind}) {
        int replaced = 0;
        for (sock_filter& insn : *program) {
            if (insn.code == (BPF_JMP | BPF_JEQ | BPF_K) && insn.k == kSelfPlaceholder) {
                insn.k = self;
                ++replaced;
            }
        }
        // Without its own id a filter would refuse the worker its own
        // signals and let none through to others: not the filter meant.
        if (replaced == 0) return std::nullopt;
    }
    return compiled;
}

int filtersFile(const TCompiledFilters& compiled) {
    const int fd = memfd_create("quarvex-filters", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    const uint32_t counts[2] = {static_cast<uint32_t>(compiled.load.size()),
                                static_cast<uint32_t>(compiled.mind.size())};
    const std::size_t bytes[3] = {sizeof counts, compiled.load.size() * sizeof(sock_filter),
                                  compiled.mind.size() * sizeof(sock_filter)};
    const void* parts[3] = {counts, compiled.load.data(), compiled.mind.data()};
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) ok = write(fd, parts[k], bytes[k]) == static_cast<ssize_t>(bytes[k]);
    // Sealed: neither a worker nor anyone else can change what the next
    // worker loads.
    if (!ok || fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::optional<TCompiledFilters> readFiltersFile(int fd) {
    // Only a sealed file is taken: one that could still change is not
    // what the program compiled.
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & F_SEAL_WRITE) == 0) return std::nullopt;
    uint32_t counts[2] = {0, 0};
    if (pread(fd, counts, sizeof counts, 0) != static_cast<ssize_t>(sizeof counts)) return std::nullopt;
    if (counts[0] == 0 || counts[1] == 0 || counts[0] > BPF_MAXINSNS || counts[1] > BPF_MAXINSNS) return std::nullopt;
    TCompiledFilters compiled;
    compiled.load.resize(counts[0]);
    compiled.mind.resize(counts[1]);
    const std::size_t loadBytes = counts[0] * sizeof(sock_filter);
    const std::size_t mindBytes = counts[1] * sizeof(sock_filter);
    if (pread(fd, compiled.load.data(), loadBytes, sizeof counts) != static_cast<ssize_t>(loadBytes) ||
        pread(fd, compiled.mind.data(), mindBytes, static_cast<off_t>(sizeof counts + loadBytes)) !=
            static_cast<ssize_t>(mindBytes))
        return std::nullopt;
    return compiled;
}

}  // namespace quarvex
