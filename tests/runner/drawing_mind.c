/* Walks, turns now and then, and, unless built QUIET, draws for its author
 * every tick: a line to what it sees, a circle beside itself and a text
 * saying whether it sees anything. The QUIET build behaves the same to the
 * bit and draws nothing. */
#include <math.h>
#include <quarvex_brain.h>

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    int n = ++b->memory[0].i;
    b->fwd = 1;
    if (n % 7 == 0) b->turnp = 0.4f;
#ifndef QUIET
    if (b->sendist < QUARVEX_NOTHING_SIGHTED) {
        quarvex_debug_line(b, 0.0f, 0.0f, b->sendist * cosf(b->senang), b->sendist * sinf(b->senang), 0x0000FF);
        quarvex_debug_text(b, "seeing");
    } else {
        quarvex_debug_text(b, "searching");
    }
    quarvex_debug_circle(b, 10.0f, -5.0f, 4.0f, 0x00FF00);
#endif
}
