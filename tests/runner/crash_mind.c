/* A mind that faults on its fifth call when its robot was created heading
 * into the upper half-plane (about half of the seeds): a tournament must
 * report those runs as failed and complete the others. It never turns, so
 * its heading is the one population drew. */
#include "quarvex_brain.h"

static int calls;

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (++calls == 5 && b->dir > 3.14f) {
        volatile int* nowhere = 0;
        *nowhere = 1;
    }
}
