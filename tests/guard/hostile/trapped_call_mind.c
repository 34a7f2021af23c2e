/* One call that would reach another process or replace the worker, made in
 * the library's first mind call; which one, TRAPPED_CALL says (the build
 * makes one library of this file per call). The arguments would do no harm
 * if the call went through (signal 0, nothing to copy): the filter must
 * stop it for its target alone. Should the call come back, the library
 * aborts, so that the fault names the wrong cause. */
#define _GNU_SOURCE
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>

#include "spy.h"

enum { KILL_GROUP, KILL_ALL, TGKILL_PARENT, SIGQUEUE_PARENT, PTRACE_ME, VM_WRITE_PARENT, VFORK, EXECVEAT };

static void make_call(void) {
    static char word[8];
    struct iovec local = {word, 0}, remote = {word, 0};
    siginfo_t info = {0};
    switch (TRAPPED_CALL) {
    case KILL_GROUP: kill(0, 0); break;
    case KILL_ALL: kill(-1, 0); break;
    case TGKILL_PARENT: syscall(SYS_tgkill, getppid(), getppid(), 0); break;
    case SIGQUEUE_PARENT: syscall(SYS_rt_sigqueueinfo, getppid(), 0, &info); break;
    case PTRACE_ME: ptrace(PTRACE_TRACEME, 0, NULL, NULL); break;
    case VM_WRITE_PARENT: syscall(SYS_process_vm_writev, getppid(), &local, 1, &remote, 1, 0); break;
    case VFORK:
        if (syscall(SYS_vfork) == 0) _exit(0);
        break;
    case EXECVEAT: {
        char* argv[] = {"sh", "-c", "true", NULL};
        syscall(SYS_execveat, AT_FDCWD, "/bin/sh", argv, NULL, 0);
        break;
    }
    }
    abort();
}

QUARVEX_MIND_EXPORT void mind(void* block) {
    static int calls;
    (void)block;
    if (calls++ == 0) make_call();
}
