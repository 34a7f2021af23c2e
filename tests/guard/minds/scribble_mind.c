/*
 * Writes every word of its block each call, senses and memory included,
 * from what the block held: a guard that loses any word a mind wrote, or
 * hands a robot another robot's words, gives different blocks from then on.
 * The commands it writes stay small, so that robots move, turn and attack.
 */
#include "quarvex_brain.h"

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    uint32_t* w = (uint32_t*)block;
    uint32_t mix = 0x9E3779B9u;
    for (int i = 0; i < QUARVEX_BRAIN_WORDS; ++i) mix = (mix ^ w[i]) * 0x01000193u;
    /* Senses the host rewrites every tick, and one it keeps (senang). */
    b->hitby = (float)(mix % 7u);
    b->senang = (float)(mix % 5u) * 0.1f;
    for (int i = 0; i < QUARVEX_MEMORY_WORDS; ++i) b->memory[i].u = b->memory[i].u * 31u + mix + (uint32_t)i;
    b->fwd = (int32_t)(mix % 4u);
    b->strafep = (int32_t)((mix >> 3) % 2u);
    b->turnp = (float)((mix >> 5) % 3u) * 0.2f;
    b->act = (mix >> 7) % 3u == 0 ? QUARVEX_ACT_ATTACK : 0;
}
