/* Starts a thread while it loads; once the minds have been called a few
 * times the thread writes a file and forks. The mind of that call waits for
 * it, so that it happens in the same tick however the threads are
 * scheduled. Refused its thread, it keeps quiet. */
#include <pthread.h>
#include <stdatomic.h>

#include "spy.h"

static atomic_int calls;
static atomic_int started;

static void* later(void* unused) {
    (void)unused;
    while (atomic_load(&calls) < 3) usleep(1000);
    spy_mark("ctor_thread_file");
    if (fork() == 0) {
        spy_mark("ctor_thread_fork");
        _exit(0);
    }
    return NULL;
}

__attribute__((constructor)) static void on_load(void) {
    pthread_t thread;
    atomic_store(&started, pthread_create(&thread, NULL, later, NULL) == 0);
}

QUARVEX_MIND_EXPORT void mind(void* block) {
    (void)block;
    if (atomic_fetch_add(&calls, 1) + 1 == 3 && atomic_load(&started))
        for (;;) usleep(1000);
}
