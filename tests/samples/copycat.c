/* The colour trick: take the colour of whatever thinking robot is in sight,
 * then attack it, relying on minds that spare robots of their own colour.
 * Otherwise it walks and turns when blocked, like the simplest mind. */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (b->sendist < QUARVEX_NOTHING_SIGHTED && b->sensrc == 0.0f) {
        if (b->sencol != b->col) b->newcol = (int)b->sencol;
        b->act = QUARVEX_ACT_ATTACK;
        return;
    }
    if (b->vel == 0.0f) b->turnp = 0.8f;
    b->fwd = 2;
}
