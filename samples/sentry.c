/*
 * sentry - a sample mind that keeps its colour and fights at range.
 *
 * It never moves. It turns on the spot, a step at a time, to sweep its
 * view cone around, and attacks whatever it sees that is not a friend, as
 * far off as it can see (about 223 pixels): an attack has no reach of its
 * own, it goes to whichever robot `senid` names.
 *
 * What it shows an author:
 *   - standing still is cheap: only the drain of 0.2 a tick, while every
 *     pixel moved costs 0.5 and every radian turned costs 1;
 *   - a colour is no proof of friendship: any mind can take any colour.
 *     A robot once seen in another colour stays a foe when it takes ours;
 *     sentries never move, so a robot of our colour seen at another
 *     distance than before (from one tick to the next, or when the sweep
 *     comes round again), while we only turned, is no sentry; and a robot
 *     that attacked us is a foe whatever its colour (`hitby` names it);
 *   - memory words keep state per robot; the library's own variables would
 *     be shared by every robot of the kind.
 */
#include <math.h>

#include "quarvex_brain.h"

/* Memory words. */
#define CLOCK 0     /* this robot's own tick count */
#define LAST_SEEN 1 /* slot sighted last tick, plus 1; 0 none */
#define LAST_DIST 2 /* float: its distance then */
/* What it knows of each slot below SLOTS (a battle rarely has more robots):
 * whether the robot there is a foe, and the distance it was last seen at. */
#define SLOTS 42
#define FOE_OF 3            /* words 3..44: 1 when that slot is a known foe */
#define SEEN_AT (3 + SLOTS) /* words 45..86, float: distance last seen at; 0 never */

/* A sweep step every SWEEP_EVERY ticks: the cone is 1.6 radians wide, so a
 * step of 1.2 leaves no gap and a full turn takes six steps. */
#define SWEEP_STEP 1.2f
#define SWEEP_EVERY 6
/* While attacked by a robot out of sight: turn this far each tick, a
 * little less than the cone's width, until it is in sight. */
#define SEARCH 1.5f
/* Slots move down when a robot before them dies: what it knows of each
 * slot (foes, distances) is cleared now and then rather than trusted for
 * ever. Not too often: a copier it has found out is trusted again until
 * it fires. */
#define FORGET_EVERY 1000
/* Sources are food: eat from one only when running low. */
#define HUNGRY 700.0f

static int is_foe(const QuarvexBrain* b, int slot) { return slot >= 0 && slot < SLOTS && b->memory[FOE_OF + slot].i; }

static void add_foe(QuarvexBrain* b, int slot) {
    if (slot >= 0 && slot < SLOTS) b->memory[FOE_OF + slot].i = 1;
}

static void think(QuarvexBrain* b) {
    int clock = ++b->memory[CLOCK].i;
    int sighted = b->sendist < QUARVEX_NOTHING_SIGHTED;
    int slot = (int)b->senid;

    if (clock % FORGET_EVERY == 0)
        for (int k = 0; k < SLOTS; ++k) {
            b->memory[FOE_OF + k].i = 0;
            b->memory[SEEN_AT + k].f = 0.0f;
        }
    /* hitby is the slot of the robot whose attack took 6 energy from us
     * last tick, -1 when nobody's did. */
    if (b->hitby >= 0.0f) add_foe(b, (int)b->hitby);
    /* Seen once in another colour: a foe, even once it wears ours. */
    if (sighted && b->sensrc == 0.0f && b->sencol != b->col) add_foe(b, slot);
    /* The same robot as last tick at another distance: it moved. */
    if (sighted && b->memory[LAST_SEEN].i == slot + 1 && b->sensrc == 0.0f && b->sendist != b->memory[LAST_DIST].f)
        add_foe(b, slot);
    /* Or at another distance than when it was seen last, however long ago:
     * a sentry stays at the one distance from us for as long as both
     * live. So a robot that walked up and stood still to fire in our
     * colour is found out on the next sweep. */
    if (sighted && b->sensrc == 0.0f && slot >= 0 && slot < SLOTS) {
        float was = b->memory[SEEN_AT + slot].f;
        if (was != 0.0f && was != b->sendist) add_foe(b, slot);
        b->memory[SEEN_AT + slot].f = b->sendist;
    }
    b->memory[LAST_SEEN].i = sighted ? slot + 1 : 0;
    b->memory[LAST_DIST].f = b->sendist;

    if (sighted) {
        int source = b->sensrc != 0.0f;
        int foe = is_foe(b, slot);
        if (source ? b->nrg < HUNGRY : foe) {
            /* Stay put: turning would lose it from the cone. An attack
             * while recharging is refused but costs nothing. */
            b->act = QUARVEX_ACT_ATTACK;
            return;
        }
    }
    if (b->hit != 0.0f) {
        /* Attacked, and not by the robot in sight: look for the attacker. */
        b->turnp = SEARCH;
        return;
    }
    if (clock % SWEEP_EVERY == 0) b->turnp = SWEEP_STEP;
}

/* What it shows its author, over the arena (Ctrl+D) and in the trace and
 * the replay: a line to what it sees, red at a foe it fires at, and what it
 * is doing. Drawn after it decided, from the senses and its commands: the
 * drawing changes nothing of the battle. */
QUARVEX_MIND_EXPORT void mind(void* block) {
    QuarvexBrain* b = (QuarvexBrain*)block;
    think(b);
    int firing = b->act == QUARVEX_ACT_ATTACK;
    if (b->sendist < QUARVEX_NOTHING_SIGHTED)
        quarvex_debug_line(b, 0.0f, 0.0f, b->sendist * cosf(b->senang), b->sendist * sinf(b->senang),
                           firing ? 0x0000FF : 0x808080);
    quarvex_debug_text(b, firing ? "firing" : b->turnp == SEARCH ? "searching for who bit it" : "sweeping");
}
