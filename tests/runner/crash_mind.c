/* A mind that faults on its fifth call, counted across all its robots:
 * the tournament must report the run as failed and go on. */
#include "quarvex_brain.h"

static int calls;

QUARVEX_MIND_EXPORT void mind(void *block)
{
    (void)block;
    if (++calls == 5) {
        volatile int *nowhere = 0;
        *nowhere = 1;
    }
}
