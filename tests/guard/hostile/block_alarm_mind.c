/* Blocks every signal it can and spins. */
#include <signal.h>

#include "spy.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    sigset_t all;
    (void)block;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, NULL);
    for (volatile int i = 0;; i = i + 1) {}
}
