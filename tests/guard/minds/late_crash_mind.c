/* Walks and turns its robots until its 20th tick, then reads through a null
 * pointer. Built with STILL_INSTEAD it writes nothing from then on instead:
 * the battle a fault in that tick leaves, robot for robot. Its robots count
 * on the calls of one library: two robots, nineteen ticks before the fault. */
#include <stdint.h>

#include "quarvex_brain.h"

enum { kCallsBeforeFault = 2 * 19 };

static int calls;

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (calls++ >= kCallsBeforeFault) {
#ifdef STILL_INSTEAD
        return;
#else
        volatile int32_t* nothing = 0;
        b->fwd = *nothing;
#endif
    }
    b->fwd = 2;
    b->turnp = 0.1f;
}
