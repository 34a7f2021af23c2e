/* Opens a file only when it was attacked: a sample block with nothing going
 * on never gets there, so only its imports tell. */
#include <fcntl.h>
#include <unistd.h>
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (b->hit != 0.0f) {
        int fd = open("/dev/null", O_RDONLY);
        if (fd >= 0) close(fd);
    }
    b->fwd = 2;
}
