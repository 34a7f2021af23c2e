/* Writes to its standard output without end. */
#include <string.h>

#include "spy.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    char line[4096];
    (void)block;
    memset(line, 'x', sizeof line - 1);
    line[sizeof line - 1] = '\n';
    for (;;) write(1, line, sizeof line);
}
