/* Prints one line per call on standard error, numbered by the robot's own
 * count, and a greeting on standard output once it is loaded. */
#include <stdio.h>

#include "quarvex_brain.h"

__attribute__((constructor)) static void hello(void) {
    printf("talker loaded\n");
    fflush(stdout);
}

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    fprintf(stderr, "call %d\n", ++b->memory[0].i);
    b->turnp = 0.1f;
}
