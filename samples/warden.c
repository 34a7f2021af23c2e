/*
 * warden - a sample mind that guards an energy source.
 *
 * It wanders until it sees a source, walks up to it and stays there,
 * feeding from it when hungry and attacking every robot that comes to eat
 * from it. Now and then it looks left and right and turns back.
 *
 * What it shows an author:
 *   - `sensrc` tells a source from a thinking robot; a source never moves,
 *     so whoever stands by it sees every robot that comes for it;
 *   - a sighting lasts one tick: when nothing is in sight `sendist` is
 *     50000, and the other sighting words still hold an older sighting;
 *   - state in memory: the turn it took to look away, to turn back by;
 *   - friend or foe not by colour alone, which any mind can copy: wardens
 *     wear a badge in their colour that must fit the energy they are seen
 *     with; the robot that attacked us (`hitby`) is a foe, and so is the
 *     one last seen without our badge, whatever colour it wears now.
 */
#include "quarvex_brain.h"

/* Memory words. */
#define GUARDING 0 /* 1 while a source was seen lately */
#define LOST 1     /* ticks since the source was last seen */
#define LOOKED 2   /* float: how far it turned to look around; to undo */
#define CLOCK 3
#define GRUDGE 4   /* slot of the last attacker, plus 1 */
#define CALM 5     /* ticks since it was last attacked */
#define STRANGER 6 /* slot of the last robot seen without our badge, plus 1 */

#define CLOSE 35.0f /* how near to the source it stands */
#define HUNGRY 900.0f
#define LOOK 1.0f /* a glance to one side, radians */
#define LOOK_EVERY 12
#define GIVE_UP 60   /* ticks without the source before it wanders */
#define FORGIVE 100  /* ticks without an attack before a grudge is dropped */
#define SEARCH 1.5f  /* turn per tick while attacked from out of sight */
#define BADGE_MASK 7 /* the badge: the low 3 bits of the colour's red */
#define BADGE_STEP 64.0f

/* A warden's badge tells its energy in steps of BADGE_STEP, going round
 * 0 to 7 (the range is tested before converting to int). A robot that
 * copied our colour wears the badge of the robot it copied, which rarely
 * fits its own energy as we sense it (`sennrg`). */
static int badge_of(float energy) {
    if (!(energy > 0.0f) || energy > 1.0e9f) return 0;
    return (int)(energy / BADGE_STEP) & BADGE_MASK;
}

/* Our colour, with a badge that fits the energy sensed within one step
 * (its energy changed since it last put the badge on). */
static int wears_our_badge(const QuarvexBrain* b) {
    int ours = (int)b->col, theirs = (int)b->sencol;
    if ((ours & ~BADGE_MASK) != (theirs & ~BADGE_MASK)) return 0;
    int off = ((theirs & BADGE_MASK) - badge_of(b->sennrg)) & BADGE_MASK;
    return off <= 1 || off == BADGE_MASK;
}

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    int clock = ++b->memory[CLOCK].i;

    if (b->hitby >= 0.0f) {
        b->memory[GRUDGE].i = (int)b->hitby + 1;
        b->memory[CALM].i = 0;
    } else if (++b->memory[CALM].i > FORGIVE) {
        b->memory[GRUDGE].i = 0;
    }

    /* Keep the badge up to date; the new colour shows from the next tick. */
    int col = (int)b->col;
    int badged = (col & ~BADGE_MASK) | badge_of(b->nrg);
    if (badged != col && badged != 0) b->newcol = badged;

    int sighted = b->sendist < QUARVEX_NOTHING_SIGHTED;
    int grudge = sighted && b->memory[GRUDGE].i == (int)b->senid + 1;
    /* A robot once seen without our badge stays a stranger after it takes
     * ours: remembered by slot. */
    if (sighted && b->sensrc == 0.0f && !wears_our_badge(b)) b->memory[STRANGER].i = (int)b->senid + 1;
    int stranger = sighted && b->memory[STRANGER].i == (int)b->senid + 1;
    if (sighted && b->sensrc == 0.0f && (stranger || grudge)) {
        /* A stranger, or the robot that attacked us whatever its colour. */
        b->act = QUARVEX_ACT_ATTACK;
        return;
    }
    if (b->hit != 0.0f) {
        /* Attacked by a robot we do not see, or one of our colour: find it. */
        b->turnp = SEARCH;
        return;
    }
    if (sighted) {
        if (b->sensrc != 0.0f) {
            b->memory[GUARDING].i = 1;
            b->memory[LOST].i = 0;
            b->memory[LOOKED].f = 0.0f;
            if (b->nrg < HUNGRY) b->act = QUARVEX_ACT_ATTACK;
            if (b->sendist > CLOSE)
                b->fwd = 2;
            else if (clock % LOOK_EVERY == 0) {
                /* Glance aside; the next tick without the source turns back. */
                b->turnp = LOOK;
                b->memory[LOOKED].f = LOOK;
            }
            return;
        }
    }

    if (b->memory[GUARDING].i) {
        if (b->memory[LOOKED].f > 0.0f) {
            /* Back to the source. */
            b->turnm = b->memory[LOOKED].f;
            b->memory[LOOKED].f = 0.0f;
            return;
        }
        if (++b->memory[LOST].i < GIVE_UP) return;
        b->memory[GUARDING].i = 0;
    }

    /* Looking for a source. */
    if (b->vel == 0.0f) b->turnp = 0.9f;
    b->fwd = 3;
}
