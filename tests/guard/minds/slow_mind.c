/* Takes 20 ms over every call, well inside any per-tick limit: a mind that
 * only a budget over the whole battle stops. */
#include <time.h>

#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    const struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, 0);
    ((QuarvexBrain*)block)->fwd = 1;
}
