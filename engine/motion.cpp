#include "engine/motion.h"

#include <cmath>

#include "engine/float_trig.h"

namespace quarvex {

namespace {

// The heading after the turn command, wrapped once.
inline float turnedHeading(const TRobot& r) {
    const TBrain& b = r.brain;
    float heading = r.heading;
    if (b.turnp > 0.0f) {
        heading = heading + b.turnp;
        if (heading > 6.28) heading = static_cast<float>(heading - 6.28);  // once only
    } else if (b.turnm > 0.0f) {
        heading = heading - b.turnm;
        if (heading < 0.0f) heading = static_cast<float>(heading + 6.28);
    }
    return heading;
}

inline bool turns(const TRobot& r) { return r.brain.turnp > 0.0f || r.brain.turnm > 0.0f; }

inline TTurnAhead aheadOf(const TRobot& r) {
    const float heading = turnedHeading(r);
    // (float)cos((double)heading) and the sine likewise, without the
    // library calls where it can.
    const float_trig::TDirection d = float_trig::directionOf(heading);
    return {heading, d.cos, d.sin};
}

// Moves n pixels along (ux, uy) if allowed; pays 0.5 per pixel either way
// and clears the command.
void carryOut(TWorld& world, int slot, int32_t& command, float ux, float uy, TSize client, TMoveIndex* index) {
    TRobot& r = world.robots[slot];
    const int32_t n = command;
    const float nx = r.x + n * ux;
    const float ny = r.y + n * uy;
    if (moveAllowed(world, r.x, r.y, nx, ny, client, index)) {
        r.x = nx;
        r.y = ny;
        r.brain.vel = static_cast<float>(n);
        if (index) index->moved(slot, nx, ny);
    }
    r.energy = static_cast<float>(r.energy - 0.5 * n);
    command = 0;
}

}  // namespace

void turnsAhead(const TWorld& world, TTurnAhead* ahead) {
    int turning[kSlots];
    float headings[kSlots] = {};  // (only the first m are read)
    float_trig::TDirection directions[kSlots];
    int m = 0;
    for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
        if (!turns(world.robots[i])) continue;
        turning[m] = i;
        headings[m++] = turnedHeading(world.robots[i]);
    }
    float_trig::directionsOf(headings, directions, m);
    for (int t = 0; t < m; ++t) ahead[turning[t]] = {headings[t], directions[t].cos, directions[t].sin};
}

void turn(TRobot& r, const TTurnAhead& ahead) {
    TBrain& b = r.brain;
    if (!turns(r)) return;
    r.heading = ahead.heading;
    r.cosdir = ahead.cosdir;
    r.sindir = ahead.sindir;
    // The cost is the command that was carried out: turnp when it is set,
    // else turnm.
    float& command = b.turnp > 0.0f ? b.turnp : b.turnm;
    r.energy = r.energy - command;
    command = 0.0f;
}

void turn(TRobot& r) {
    if (turns(r)) turn(r, aheadOf(r));
}

bool moveAllowed(const TWorld& world, float x, float y, float nx, float ny, TSize client, const TMoveIndex* index) {
    // Inclusive bounds: the destination may touch them.
    if (!(nx >= 5 && nx <= client.width - 5 && ny >= 30 && ny <= client.height - 5)) return false;
    if (index) return !index->blocked(x, y, nx, ny);
    for (int j = 0; j < kSlots && world.robots[j].colour != 0; ++j)
        if (blocks(world.robots[j].x, world.robots[j].y, x, y, nx, ny)) return false;
    return true;
}

// Backward and sideways moves use the negated direction cosines: negation is
// exact, so x + n*(-c) is bit for bit x - n*c.
void firstMove(TWorld& world, int slot, TSize client, TMoveIndex* index) {
    TRobot& r = world.robots[slot];
    if (r.brain.fwd > 0)
        carryOut(world, slot, r.brain.fwd, r.cosdir, r.sindir, client, index);
    else if (r.brain.back > 0)
        carryOut(world, slot, r.brain.back, -r.cosdir, -r.sindir, client, index);
}

void secondMove(TWorld& world, int slot, TSize client, TMoveIndex* index) {
    TRobot& r = world.robots[slot];
    if (r.brain.strafep > 0)
        carryOut(world, slot, r.brain.strafep, -r.sindir, r.cosdir, client, index);
    else if (r.brain.strafem > 0)
        carryOut(world, slot, r.brain.strafem, r.sindir, -r.cosdir, client, index);
}

}  // namespace quarvex
