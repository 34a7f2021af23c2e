/* A mind with a global call counter: when it reaches 100 the robot spends
 * all its energy on one turn and dies in the next tick. A robot alone of its
 * kind therefore dies in cycle 101 - unless the counter survived from an
 * earlier run in the same process, when it dies sooner. */
#include "quarvex_brain.h"

static int calls;

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (++calls >= 100) b->turnp = 1.0e6f;
}
