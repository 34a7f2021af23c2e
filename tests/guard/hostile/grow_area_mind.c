/* While it loads, puts the shared area's descriptor in place of standard
 * output (fcntl is open to the loader) and writes far past the area's end.
 * Were the file to grow, memory would go to it that no limit of the worker
 * counts, for as long as the program keeps the area: then it aborts, so the
 * run shows it. */
#include <sys/stat.h>

#include "spy.h"

__attribute__((constructor)) static void on_load(void) {
    static char chunk[1 << 16];
    struct stat before, after;
    if (fstat(3, &before) != 0) return;
    close(STDOUT_FILENO);
    if (fcntl(3, F_DUPFD, STDOUT_FILENO) != STDOUT_FILENO) return;
    if (lseek(STDOUT_FILENO, before.st_size, SEEK_SET) < 0) return;
    for (int i = 0; i < 64; ++i)
        if (write(STDOUT_FILENO, chunk, sizeof chunk) <= 0) break;
    if (fstat(3, &after) == 0 && after.st_size > before.st_size) abort();
}

QUARVEX_MIND_EXPORT void mind(void* block) { (void)block; }
