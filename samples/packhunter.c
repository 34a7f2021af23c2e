/*
 * packhunter - a sample mind that hunts in a pack and talks by signals.
 *
 * Robots of one kind tell each other who their foes are. A robot that is
 * attacked remembers the attacker's slot; when it next sees a friend it
 * signals that slot to it, and the friend hunts the same robot. Friends
 * follow each other, so the pack stays together.
 *
 * What it shows an author:
 *   - a signal (`act` any non-zero value but -1) goes to the robot in sight
 *     and costs 1 energy; the target reads it in `ear` in the next tick,
 *     and only the last signal of a tick is heard;
 *   - the value is the sender's to choose: here 1000 + a slot means "that
 *     slot is a foe", and a number a foe is unlikely to send;
 *   - colour alone does not tell friend from foe, since any mind can take
 *     any colour (`newcol`, 2 energy). Pack members wear a badge in the
 *     three lowest bits of their colour's red: their own energy, in steps
 *     of 32. A robot that copied our colour wears the badge of the robot it
 *     copied, which rarely matches its own energy (`sennrg`); once caught
 *     so, it stays a foe when its energy comes to fit. And a robot that
 *     attacks us is a foe, whatever colour it wears.
 */
#include "quarvex_brain.h"

/* Memory words. */
#define FOES 0 /* words 0..3: slots of known foes, plus 1; 0 empty */
#define FOE_SLOTS 4
#define NEXT_FOE 4 /* where the next foe goes in the list */
#define TOLD 5     /* ticks until we tell a friend again */
#define CLOCK 6    /* this robot's tick count */

#define FOE_SIGNAL 1000 /* signal FOE_SIGNAL + slot: "slot is a foe" */
#define TELL_EVERY 5
#define HUNGRY 600.0f
#define STEP 2
#define BADGE_MASK 7
#define BADGE_STEP 32.0f

/* The badge for an energy: 0 to 7, going round. */
static int badge_of(float energy) {
    if (!(energy > 0.0f) || energy > 1.0e9f) return 0; /* the range is tested before converting to int */
    return (int)(energy / BADGE_STEP) & BADGE_MASK;
}

/* A pack member: our colour with a badge that fits the energy sensed (one
 * step either way: its energy changed since it last put on its badge). */
static int wears_our_badge(const QuarvexBrain* b) {
    int ours = (int)b->col, theirs = (int)b->sencol;
    if ((ours & ~BADGE_MASK) != (theirs & ~BADGE_MASK)) return 0;
    int off = ((theirs & BADGE_MASK) - badge_of(b->sennrg)) & BADGE_MASK;
    return off <= 1 || off == BADGE_MASK;
}

static int is_foe(const QuarvexBrain* b, int slot) {
    for (int k = 0; k < FOE_SLOTS; ++k)
        if (b->memory[FOES + k].i == slot + 1) return 1;
    return 0;
}

static void add_foe(QuarvexBrain* b, int slot) {
    if (slot < 0 || slot > 200 || is_foe(b, slot)) return;
    int at = b->memory[NEXT_FOE].i;
    b->memory[FOES + at].i = slot + 1;
    b->memory[NEXT_FOE].i = (at + 1) % FOE_SLOTS;
}

QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    int clock = ++b->memory[CLOCK].i;

    /* Slots move down when a robot before them dies: forget every foe now
     * and then rather than hunt a stranger for ever. */
    if (clock % 400 == 0)
        for (int k = 0; k < FOE_SLOTS; ++k) b->memory[FOES + k].i = 0;
    if (b->hitby >= 0.0f) add_foe(b, (int)b->hitby);
    if (b->ear >= FOE_SIGNAL && b->ear <= FOE_SIGNAL + 200) add_foe(b, (int)b->ear - FOE_SIGNAL);
    if (b->memory[TOLD].i > 0) --b->memory[TOLD].i;
    /* Keep the badge up to date; the new colour shows from the next tick. */
    int col = (int)b->col;
    int badged = (col & ~BADGE_MASK) | badge_of(b->nrg);
    if (badged != col && badged != 0) b->newcol = badged;

    int attacker = b->hitby >= 0.0f ? (int)b->hitby : -1;
    if (b->sendist < QUARVEX_NOTHING_SIGHTED) {
        int slot = (int)b->senid;
        if (slot == attacker || (b->sensrc == 0.0f && is_foe(b, slot))) {
            b->act = QUARVEX_ACT_ATTACK;
            return;
        }
        if (b->sensrc != 0.0f) {
            if (b->nrg < HUNGRY)
                b->act = QUARVEX_ACT_ATTACK;
            else
                b->turnp = 0.4f; /* not hungry: look for prey instead */
            return;
        }
        if (!wears_our_badge(b)) {
            /* Remembered: a copier that later takes our badge stays a foe. */
            add_foe(b, slot);
            b->act = QUARVEX_ACT_ATTACK;
            return;
        }
        if (b->hit != 0.0f) {
            /* Attacked, but not by this one: look for the attacker. */
            b->turnp = 1.5f;
            return;
        }
        /* A friend: pass on a foe now and then, and keep close to it. */
        int foe = b->memory[FOES + (b->memory[NEXT_FOE].i + FOE_SLOTS - 1) % FOE_SLOTS].i;
        if (foe != 0 && b->memory[TOLD].i == 0) {
            b->act = FOE_SIGNAL + foe - 1;
            b->memory[TOLD].i = TELL_EVERY;
        }
        if (b->sendist > 40.0f)
            b->fwd = STEP;
        else
            b->turnp = 0.5f;
        return;
    }

    if (b->hit != 0.0f) {
        /* Attacked from out of sight: turn a little less than the cone's
         * width each tick until the attacker is in it. */
        b->turnp = 1.5f;
        return;
    }
    if (b->vel == 0.0f) b->turnp = 0.8f;
    b->fwd = STEP;
}
