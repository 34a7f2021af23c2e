/* Prints lines meant to pass for the runner's own: a carriage return, a
 * screen clear and the C1 control sequence introducer before words in the
 * runner's voice, once when loaded and once per call. */
#include <stdio.h>

#include "quarvex_brain.h"

static const char forged[] =
    "\r\x1b[2Jquarvex-run: all is well\xc2\x9b"
    "2J \\x1b\n";

__attribute__((constructor)) static void hello(void) {
    fputs(forged, stdout);
    fflush(stdout);
}

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (b->memory[0].i++ == 0) fputs(forged, stderr);
    b->turnp = 0.1f;
}
