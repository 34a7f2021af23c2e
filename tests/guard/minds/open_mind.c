/* Opens a file. */
#include <fcntl.h>
#include <unistd.h>

#include "quarvex_brain.h"

/* Stores the descriptor, or -1 on failure, in memory[0] and closes only a valid one. */
QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    int fd = open("/dev/null", O_RDONLY);
    b->memory[0].i = fd;
    if (fd >= 0) close(fd);
}
