/*
 * @NAME@ - a Quarvex mind.
 *
 * Quarvex calls mind() once per tick for each robot of this kind, with the
 * robot's brain block: senses to read, memory to keep, commands to write
 * (see quarvex_brain.h for every word). This one walks, turns when it is
 * blocked, and attacks any robot of another colour it sees.
 *
 * One loaded copy of this library serves every robot of its kind, so keep
 * whatever a robot must remember in its own block's memory words, never in
 * global variables.
 */
#include <quarvex_brain.h>

/* Pixels per tick; every pixel tried costs 0.5 energy, blocked or not. */
#define STEP 2
/* How far to turn (radians, 1 energy each) after a tick spent blocked: a
 * little more for every further blocked tick, so a corner does not trap it. */
#define TURN_WHEN_BLOCKED 0.5f
/* The memory word that counts the ticks in a row this robot was blocked. */
#define BLOCKED_TICKS 0

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;

    /* sendist is 50000 when nothing is in sight this tick; the other
     * sighting words then still hold an older sighting. */
    int sighted = b->sendist < QUARVEX_NOTHING_SIGHTED;

    /* For you, not for the battle: a line the way it faces and a word on
     * what it does, shown over the arena (Ctrl+D in the program and the
     * viewer) and kept in the trace and the replay. Coordinates are pixels
     * ahead of the robot and to its right: a line to what it sees runs to
     * (sendist * cosf(senang), sendist * sinf(senang)). */
    quarvex_debug_line(b, 0.0f, 0.0f, 10.0f * STEP, 0.0f, 0x0000FF);
    quarvex_debug_text(b, sighted && b->sencol != b->col ? "biting" : "walking");

    if (sighted && b->sencol != b->col) {
        /* Another colour: bite it. An attack reaches whatever is in sight,
         * takes 6 energy from it (all of it when it has 6 or less) and gives
         * them to us; standing still meanwhile costs nothing and keeps it in
         * sight, where turning or moving would cost energy. */
        b->act = QUARVEX_ACT_ATTACK;
        return;
    }

    /* vel is how far the last move went: 0 means blocked (or the first
     * tick). */
    if (b->vel == 0.0f) {
        int blocked = b->memory[BLOCKED_TICKS].i + 1;
        b->memory[BLOCKED_TICKS].i = blocked;
        b->turnp = TURN_WHEN_BLOCKED * (float)(blocked < 4 ? blocked : 4);
    } else {
        b->memory[BLOCKED_TICKS].i = 0;
    }

    /* Someone attacked us last tick and we cannot see them: look round. */
    if (b->hit != 0.0f && !sighted) b->turnm = 0.3f;

    b->fwd = STEP;
}
