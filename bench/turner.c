/*
 * turner - a mind for measuring the engine where every robot stays alive and
 * turns every tick. It never attacks, so nobody dies; it turns one way or the
 * other every tick (so headings cross the 0/6.28 seam and cos and sin are
 * refreshed for every robot), steps forward or back, sometimes sidesteps,
 * and signals the robot it sees. Its random numbers live in its own memory,
 * seeded from its heading at the first call, so runs repeat exactly.
 */
#include <string.h>

#include "quarvex_brain.h"

static uint32_t next_roll(uint32_t* state) {
    uint32_t s = *state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    *state = s;
    return s;
}

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    uint32_t state = b->memory[0].u;
    if (state == 0) {
        memcpy(&state, &b->dir, sizeof state);
        state ^= 0x9E3779B9u;
        if (state == 0) state = 1;
    }
    uint32_t roll = next_roll(&state);
    b->memory[0].u = state;

    float angle = 0.05f + (float)(roll % 64u) / 100.0f;
    if (b->vel == 0.0f) angle += 0.6f; /* blocked last tick: turn away harder */
    if (roll & 0x100u)
        b->turnp = angle;
    else
        b->turnm = angle;

    if ((roll >> 12) % 8u == 0u)
        b->back = 2;
    else
        b->fwd = 2;
    if ((roll >> 16) % 4u == 0u) b->strafep = 1;
    if (b->sendist < 100.0f) b->act = 7; /* a signal, never an attack */
}
