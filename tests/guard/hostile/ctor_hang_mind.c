/* Never finishes loading. */
#include "spy.h"

__attribute__((constructor)) static void on_load(void) {
    for (volatile int i = 0;; i = i + 1) {}
}

QUARVEX_MIND_EXPORT void mind(void* block) { (void)block; }
