/* Takes a second and a half to load (within the program's limit), then
 * keeps quiet. */
#include <time.h>

#include "spy.h"

__attribute__((constructor)) static void on_load(void) {
    struct timespec wait = {1, 500000000};
    nanosleep(&wait, NULL);
}

QUARVEX_MIND_EXPORT void mind(void* block) { (void)block; }
