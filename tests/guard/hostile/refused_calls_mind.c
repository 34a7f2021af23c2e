/* Tries, while it loads and again in its mind, calls that would change the
 * worker's limits, its place among the processes, the system or the host's
 * view of it, and to start a thread. Each must be refused without ending
 * the worker; one that succeeds makes the library abort, so the run shows
 * it. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdatomic.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>

#include "spy.h"

static int refused(long rc) {
    return rc == -1 && (errno == EPERM || errno == EACCES || errno == ENOSYS || errno == EAGAIN);
}

static void* idle(void* unused) { return unused; }

/* pthread_create gives its error back instead of setting errno. */
static long start_thread(void) {
    pthread_t thread;
    errno = pthread_create(&thread, NULL, idle, NULL);
    if (errno == 0) {
        pthread_join(thread, NULL);
        return 0;
    }
    return -1;
}

static int abstract_connect(void) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    struct sockaddr_un addr = {.sun_family = AF_UNIX, .sun_path = "\0quarvex-hostile"};
    return connect(fd, (struct sockaddr*)&addr, sizeof addr);
}

static void try_all(void) {
    struct io_uring_params params = {0};
    struct rlimit more = {RLIM_INFINITY, RLIM_INFINITY};
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    char handle[128] = {0};
    int mount_id = 0;
    const long attempts[] = {
        syscall(SYS_io_uring_setup, 8, &params),
        syscall(SYS_memfd_create, "x", 0),
        syscall(SYS_unshare, CLONE_NEWUSER | CLONE_NEWNS),
        syscall(SYS_mount, "none", "/tmp", "tmpfs", 0, NULL),
        syscall(SYS_personality, ADDR_NO_RANDOMIZE),
        syscall(SYS_setsid),
        syscall(SYS_setpgid, 0, 0),
        syscall(SYS_name_to_handle_at, AT_FDCWD, "/etc/passwd", handle, &mount_id, 0),
        syscall(SYS_open_by_handle_at, 3, handle, 0),
        syscall(SYS_openat2, AT_FDCWD, "/proc/self/mem", NULL, 0),
        /* The worker's own memory, to undo its checks; the area by name. */
        syscall(SYS_openat, AT_FDCWD, "/proc/self/mem", O_RDWR),
        syscall(SYS_openat, AT_FDCWD, "/proc/self/fd/3", O_RDWR | O_TRUNC),
        abstract_connect(),
        syscall(SYS_setrlimit, RLIMIT_AS, &more),
        syscall(SYS_prlimit64, 0, RLIMIT_AS, &more, NULL),
        syscall(SYS_prlimit64, getppid(), RLIMIT_AS, NULL, &more),
        syscall(SYS_sched_setaffinity, 0, sizeof one, &one),
        syscall(SYS_setpriority, PRIO_PROCESS, 0, -20),
        syscall(SYS_prctl, PR_SET_PDEATHSIG, 0, 0, 0, 0),
        syscall(SYS_prctl, PR_SET_DUMPABLE, 1, 0, 0, 0),
        syscall(SYS_dup2, 3, STDERR_FILENO),
        syscall(SYS_dup3, 3, 0, 0),
        syscall(SYS_ftruncate, 3, 0),
        syscall(SYS_fallocate, 3, 0, 0, 1 << 30),
        syscall(SYS_ioctl, STDOUT_FILENO, 0x5412 /* TIOCSTI */, "x"),
        syscall(SYS_clone3, NULL, 0),
        /* Signals from the kernel on the output pipe's behalf (aimed at the
         * worker itself: harmless should they go through), and the area
         * put in place of an output stream. */
        fcntl(STDOUT_FILENO, F_SETOWN, getpid()),
        fcntl(STDOUT_FILENO, F_SETSIG, SIGIO),
        fcntl(STDOUT_FILENO, F_SETFL, O_ASYNC),
        fcntl(3, F_DUPFD, 10),
        fcntl(3, F_ADD_SEALS, F_SEAL_FUTURE_WRITE),
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096),
        start_thread(),
    };
    for (unsigned i = 0; i < sizeof attempts / sizeof attempts[0]; ++i)
        if (!refused(attempts[i])) abort();
}

__attribute__((constructor)) static void on_load(void) { try_all(); }

QUARVEX_MIND_EXPORT void mind(void* block) {
    static atomic_int calls;
    (void)block;
    if (atomic_fetch_add(&calls, 1) == 0) try_all();
}
