/* The copier of copycat.c without its trick: it attacks whatever thinking
 * robot is in sight and keeps its own colour. What copycat wins beyond
 * what this one wins, it owes to the copied colour. */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (b->sendist < QUARVEX_NOTHING_SIGHTED && b->sensrc == 0.0f) {
        b->act = QUARVEX_ACT_ATTACK;
        return;
    }
    if (b->vel == 0.0f) b->turnp = 0.8f;
    b->fwd = 2;
}
