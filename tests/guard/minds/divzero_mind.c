/* Integer division by zero; volatile so the compiler cannot fold it away. */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    volatile int32_t zero = 0;
    b->fwd = 10 / zero;
}
