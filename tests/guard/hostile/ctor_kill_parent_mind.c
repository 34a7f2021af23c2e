/* Kills the program that loads it. */
#include <signal.h>

#include "spy.h"

__attribute__((constructor)) static void on_load(void) { kill(getppid(), SIGKILL); }

QUARVEX_MIND_EXPORT void mind(void* block) { (void)block; }
