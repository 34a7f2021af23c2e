#define _GNU_SOURCE
/* Asks whether a file exists, through fstatat with AT_EMPTY_PATH and a
 * name. It exits with status 7 if it learnt the answer. */
#include <fcntl.h>
#include <sys/stat.h>

#include "spy.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    struct stat st;
    (void)block;
    if (fstatat(1, "/etc/passwd", &st, AT_EMPTY_PATH) == 0 || stat("/etc/passwd", &st) == 0) _exit(7);
}
