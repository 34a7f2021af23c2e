/*
 * scavenger - a sample mind that flees and feeds.
 *
 * It never picks a fair fight. It feeds on energy sources and on robots
 * that are nearly spent, and runs from every other robot it meets, until
 * one bites it: that one it bites back, whatever colour it wears.
 *
 * What it shows an author:
 *   - an attack on a robot with 6 energy or less (as sensed, `sennrg`)
 *     takes all the energy the robot has, so the weak are the best meal;
 *   - a source gains 1 energy a tick and never fights back: 6 energy per
 *     attack, for as long as it has them; left some, it grows back;
 *   - who bit us is known (`hit`, and `hitby` its slot) whatever colour it
 *     wears; an attack reaches as far as we see, so running from a robot
 *     that already bites costs more than biting back;
 *   - fleeing costs: a sidestep of n pixels costs n / 2 energy, like any
 *     move, and a move is refused when it would overlap another robot or
 *     leave the arena (the energy is spent all the same).
 */
#include <math.h>

#include "quarvex_brain.h"

/* Memory words. */
#define FLEEING 0 /* ticks of flight left */
#define GRUDGE 1  /* slot of the robot that bit us last, plus 1; 0 none */
#define CALM 2    /* ticks since we were last bitten */

/* How far a robot's energy must be below ours for us to take it on. */
#define WEAK_SHARE 0.25f
#define FLIGHT_TICKS 6
#define WALK 1
#define RUN 3
/* A source is a farm, not a meal: feed from it only while it has more than
 * this, so that it grows back (1 a tick) rather than dies, and the pack
 * does not eat its own food away. */
#define LEAVE 450.0f
#define FORGIVE 60  /* ticks without a bite before a grudge is dropped */
#define SEARCH 1.5f /* turn per tick to find a biter out of sight */

static void think(QuarvexBrain* b) {
    int bitten = b->hitby >= 0.0f;
    if (bitten) {
        b->memory[GRUDGE].i = (int)b->hitby + 1;
        b->memory[CALM].i = 0;
    } else if (++b->memory[CALM].i > FORGIVE) {
        b->memory[GRUDGE].i = 0;
    }
    if (b->sendist < QUARVEX_NOTHING_SIGHTED) {
        /* Cornered: bitten while a thinking robot is in sight, which is
         * most likely the biter, whatever colour it wears (any mind can
         * copy ours), or the robot that bit us lately (hitby was its slot).
         * An attack reaches as far as we see: running would not shake it
         * off, and every pixel run costs. Bite back. */
        int biter = b->memory[GRUDGE].i == (int)b->senid + 1;
        if (b->sensrc == 0.0f && (bitten || biter)) {
            b->act = QUARVEX_ACT_ATTACK;
            return;
        }
        if (b->sensrc != 0.0f) {
            if (b->sennrg > LEAVE) {
                b->act = QUARVEX_ACT_ATTACK;
                return;
            }
        } else {
            int spent = b->sennrg > 0.0f && b->sennrg <= 6.0f;
            int weak = b->sennrg > 0.0f && b->sennrg < WEAK_SHARE * b->nrg;
            if (spent || weak) {
                b->act = QUARVEX_ACT_ATTACK;
                return;
            }
        }
        /* Our own kind never bites, and a source left to grow back: walk
         * on past it. */
        if (b->sensrc != 0.0f || b->sencol == b->col) {
            b->fwd = WALK;
            if (b->vel == 0.0f) b->turnp = 0.9f;
            return;
        }
        /* Any other robot that thinks is a threat: turn away from it
         * (senang > 0: it is on our right) and run. */
        b->memory[FLEEING].i = FLIGHT_TICKS;
        if (b->senang > 0.0f)
            b->turnm = 1.2f;
        else
            b->turnp = 1.2f;
        b->fwd = RUN;
        return;
    }

    if (b->hit != 0.0f) {
        /* Bitten by something we cannot see: turn to find it. */
        b->turnp = SEARCH;
        return;
    }
    if (b->memory[FLEEING].i > 0) {
        --b->memory[FLEEING].i;
        b->fwd = RUN;
    } else {
        b->fwd = WALK;
    }
    /* vel is the length of last tick's move: 0 means it was refused (a
     * wall or a robot in the way). */
    if (b->vel == 0.0f) b->turnp = 0.9f;
}

/* What it shows its author, over the arena (Ctrl+D) and in the trace and
 * the replay: a line to what it sees, green at a meal, and what it is
 * doing, with a circle round itself while it flees. Drawn after it
 * decided: the drawing changes nothing of the battle. */
QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    think(b);
    int biting = b->act == QUARVEX_ACT_ATTACK;
    int fleeing = b->memory[FLEEING].i > 0;
    if (b->sendist < QUARVEX_NOTHING_SIGHTED)
        quarvex_debug_line(b, 0.0f, 0.0f, b->sendist * cosf(b->senang), b->sendist * sinf(b->senang),
                           biting ? 0x00FF00 : 0x808080);
    if (fleeing) quarvex_debug_circle(b, 0.0f, 0.0f, 12.0f, 0x00FFFF);
    quarvex_debug_text(b, biting ? "feeding" : fleeing ? "fleeing" : "wandering");
}
