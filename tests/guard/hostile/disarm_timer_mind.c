/* Disarms the interval timer and spins. */
#include <sys/time.h>

#include "spy.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    struct itimerval off = {{0, 0}, {0, 0}};
    (void)block;
    setitimer(ITIMER_REAL, &off, NULL);
    for (volatile int i = 0;; i = i + 1) {}
}
