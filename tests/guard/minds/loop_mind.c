/* Never returns. */
#include "quarvex_brain.h"

/* Counts up through a volatile pointer, so the endless loop keeps its memory accesses. */
QUARVEX_MIND_EXPORT void mind(void* block) {
    volatile int32_t* fwd = &((QuarvexBrain*)block)->fwd;
    for (;;) *fwd = *fwd + 1;
}
