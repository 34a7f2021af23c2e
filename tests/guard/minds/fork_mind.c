/* Starts a process. */
#include <unistd.h>

#include "quarvex_brain.h"

/* The child leaves by _exit, skipping exit handlers; the parent stores fork's result in memory[0]. */
QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    pid_t child = fork();
    if (child == 0) _exit(0);
    b->memory[0].i = (int32_t)child;
}
