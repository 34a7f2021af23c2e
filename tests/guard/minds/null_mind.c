/* Reads through a null pointer. */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    volatile int32_t* nothing = 0;
    b->fwd = *nothing;
}
