/* Stops its own process. */
#include <signal.h>

#include "spy.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    (void)block;
    raise(SIGSTOP);
}
