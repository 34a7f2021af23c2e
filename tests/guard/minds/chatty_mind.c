/* Well-behaved, but leans on the C library: it allocates and frees, formats
 * text and writes to its standard error. Asked by a memory[3] of -1, it
 * says there whether a large allocation succeeds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    static int greeted;
    QuarvexBrain* b = (QuarvexBrain*)block;
    char* text = malloc(64);
    snprintf(text, 64, "%.3f", (double)b->nrg);
    b->memory[2].i = (int32_t)strlen(text);
    free(text);
    if (!greeted) {
        greeted = 1;
        fprintf(stderr, "chatty mind: first call, energy %s\n", "seen");
        printf("chatty mind: standard output works\n");
        fflush(stdout);
    }
    if (b->memory[3].i == -1) {
        /* 768 MiB, not touched: only the address-space limit can refuse it. */
        void* big = malloc((size_t)768 << 20);
        b->memory[3].i = big != NULL;
        free(big);
    }
    b->fwd = 1;
    b->turnp = 0.05f;
}
