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
 *     sentries never move, so a robot of our colour whose distance changes
 *     from one tick to the next, while we only turned, is no sentry; and a
 *     robot that attacked us is a foe whatever its colour (`hitby` names
 *     it);
 *   - memory words keep state per robot; the library's own variables would
 *     be shared by every robot of the kind.
 */
#include <math.h>

#include "quarvex_brain.h"

/* Memory words. */
#define CLOCK 0     /* this robot's own tick count */
#define LAST_SEEN 1 /* slot sighted last tick, plus 1; 0 none */
#define LAST_DIST 2 /* float: its distance then */
#define FOES 3      /* words 3..10: slots of known foes, plus 1; 0 empty */
#define FOE_SLOTS 8
#define NEXT_FOE 11 /* where the next foe goes in the list */

/* A sweep step every SWEEP_EVERY ticks: the cone is 1.6 radians wide, so a
 * step of 1.2 leaves no gap and a full turn takes six steps. */
#define SWEEP_STEP 1.2f
#define SWEEP_EVERY 6
/* While attacked by a robot out of sight: turn this far each tick, a
 * little less than the cone's width, until it is in sight. */
#define SEARCH 1.5f
/* Slots move down when a robot before them dies: the list of foes is
 * cleared now and then rather than trusted for ever. */
#define FORGET_EVERY 300
/* Sources are food: eat from one only when running low. */
#define HUNGRY 700.0f

static int is_foe(const QuarvexBrain* b, int slot) {
    for (int k = 0; k < FOE_SLOTS; ++k)
        if (b->memory[FOES + k].i == slot + 1) return 1;
    return 0;
}

static void add_foe(QuarvexBrain* b, int slot) {
    if (slot < 0 || is_foe(b, slot)) return;
    int at = b->memory[NEXT_FOE].i;
    b->memory[FOES + at].i = slot + 1;
    b->memory[NEXT_FOE].i = (at + 1) % FOE_SLOTS;
}

static void think(QuarvexBrain* b) {
    int clock = ++b->memory[CLOCK].i;
    int sighted = b->sendist < QUARVEX_NOTHING_SIGHTED;
    int slot = (int)b->senid;

    if (clock % FORGET_EVERY == 0)
        for (int k = 0; k < FOE_SLOTS; ++k) b->memory[FOES + k].i = 0;
    /* hitby is the slot of the robot whose attack took 6 energy from us
     * last tick, -1 when nobody's did. */
    if (b->hitby >= 0.0f) add_foe(b, (int)b->hitby);
    /* Seen once in another colour: a foe, even once it wears ours. */
    if (sighted && b->sensrc == 0.0f && b->sencol != b->col) add_foe(b, slot);
    /* The same robot as last tick at another distance: it moved. */
    if (sighted && b->memory[LAST_SEEN].i == slot + 1 && b->sensrc == 0.0f && b->sendist != b->memory[LAST_DIST].f)
        add_foe(b, slot);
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
