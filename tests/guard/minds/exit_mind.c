/* Ends the process it runs in. */
#include <stdlib.h>

#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    (void)block;
    exit(3);
}
