/*
 * grellox - the sample mind. It goes straight ahead 2 pixels a tick, turns
 * after a tick in which it did not move, turns without moving while it is
 * attacked with nobody near, attacks robots of another colour that it sees
 * nearer than 200, and veers off past robots of its own colour and robots
 * that are nearly dead. It keeps no state: every call decides from the block.
 */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;

    if (b->sendist < 200.0f) {
        if (b->col != b->sencol && b->sennrg > 0.0f) b->act = QUARVEX_ACT_ATTACK;
        if (b->col == b->sencol || b->sennrg < 1.0f) {
            b->turnp = 0.15f;
            b->fwd = 2;
        }
        return;
    }

    /* Nothing near: keep going, and turn away after a blocked tick. */
    if (b->vel == 0.0f) b->turnp = 0.79f;
    if (b->hit == 0.0f)
        b->fwd = 2;
    else
        b->turnp = 0.2f; /* under attack with nobody in sight: look around */
}
