/* A mind that counts its calls in a variable of the library, so a test can
 * tell whether a later bind reached the same loaded copy. */
#include "quarvex_brain.h"

static int32_t calls;

QUARVEX_MIND_EXPORT void mind(void* brain) {
    QuarvexBrain* b = (QuarvexBrain*)brain;
    b->memory[0].i = ++calls;
    b->fwd = 1;
}
