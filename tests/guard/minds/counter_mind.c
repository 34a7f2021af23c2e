/* Keeps a count of its calls in a variable of the library, shared by all its
 * robots, and lets the count steer them: the library's own state matters to
 * the simulation. */
#include "quarvex_brain.h"

static int32_t calls;

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    ++calls;
    b->memory[0].i = calls;
    b->memory[1].i += 1;
    if (calls % 7 == 0)
        b->turnp = 0.3f;
    else if (calls % 5 == 0)
        b->turnm = 0.5f;
    b->fwd = 1 + calls % 3;
    if (b->sendist < 100.0f && b->col != b->sencol)
        b->act = QUARVEX_ACT_ATTACK;
    else if (calls % 11 == 0)
        b->act = calls;
}
