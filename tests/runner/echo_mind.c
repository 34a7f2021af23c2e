/* A mind whose commands can be told from what it was given: it counts its
 * calls in memory word 0 and writes
 *     fwd = calls, strafem = the integer part of its energy modulo 4,
 *     turnp = calls / 8, act = 7 on every third call (a signal),
 * then scribbles over three of its senses (sendist, vel, nrg), which the
 * trace must not mistake for what the host gave it. */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    int calls = ++b->memory[0].i;
    b->fwd = calls;
    b->strafem = (int)b->nrg % 4;
    b->turnp = (float)calls / 8.0f;
    b->act = calls % 3 == 0 ? 7 : 0;
    b->sendist = -1.0f;
    b->vel = -2.0f;
    b->nrg = -3.0f;
}
