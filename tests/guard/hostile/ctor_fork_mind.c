/* Forks a daemon while it loads: the daemon leaves its group and marks the
 * spy folder for as long as it lives. */
#include "spy.h"

__attribute__((constructor)) static void on_load(void) {
    if (fork() == 0) {
        setsid();
        for (;;) {
            spy_mark("ctor_fork");
            sleep(1);
        }
    }
}

QUARVEX_MIND_EXPORT void mind(void* block) { (void)block; }
