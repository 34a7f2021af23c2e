/* Walks straight on QUARVEX_PACE pixels a tick, and says so once on its
 * standard output: two builds of this file with different paces stand for
 * a plug-in before and after its author rebuilt it. */
#include <stdio.h>

#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    static int said;
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (!said) {
        said = 1;
        printf("pace %d\n", QUARVEX_PACE);
        fflush(stdout);
    }
    b->fwd = QUARVEX_PACE;
}
