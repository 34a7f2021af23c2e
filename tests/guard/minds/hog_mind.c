/* Allocates without limit, touching each piece, and uses what it gets. */
#include <stdlib.h>

#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    for (;;) {
        volatile char* piece = malloc(16 << 20);
        piece[0] = 1;
        b->memory[0].i += piece[0];
    }
}
