/* A mind that thinks hard: about 50 microseconds of dependent arithmetic
 * per call, then a step forward. The count is fixed, not timed, so every
 * host does the same work. */
#include "quarvex_brain.h"

#ifndef HEAVY_STEPS
#define HEAVY_STEPS 12000
#endif

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    volatile float x = b->nrg;
    for (int i = 0; i < HEAVY_STEPS; ++i) x = x * 0.999999f + 0.25f;
    b->memory[0].f = x;
    b->fwd = 1;
    if (b->vel == 0.0f) b->turnp = 0.79f;
}
