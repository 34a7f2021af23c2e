/* Counts its calls in memory[1]; crashes for a robot whose memory[0] holds
 * 0x51, so that a test can pick the robot that faults. With 0x52 it first
 * thinks for a long while (some milliseconds), so that the minds before it
 * have long returned when it crashes. */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    if (b->memory[0].i == 0x52) {
        for (volatile int32_t i = 0; i < 20000000; i = i + 1) {}
        b->memory[0].i = 0x51;
    }
    if (b->memory[0].i == 0x51) {
        volatile int32_t* nothing = 0;
        *nothing = 1;
    }
    b->memory[1].i += 1;
}
