/* Well-behaved; tells where it runs: memory[0] takes the number of cores
 * its process may run on and memory[1] the core it runs on, and its first
 * call says the number on its standard output. */
#define _GNU_SOURCE
#include <sched.h>
#include <stdio.h>

#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    static int told;
    QuarvexBrain* b = (QuarvexBrain*)block;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
    b->memory[0].i = cores;
    b->memory[1].i = sched_getcpu();
    if (!told) {
        told = 1;
        printf("cores %d\n", cores);
        fflush(stdout);
    }
}
