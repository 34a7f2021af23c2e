#include "motion.h"

#include <cmath>

#include "float_trig.h"

namespace quarvex {

namespace {

inline void refreshDirection(TRobot& r) {
    // (float)cos((double)heading) and the sine likewise, without the
    // library calls where it can.
    const float_trig::TDirection d = float_trig::directionOf(r.heading);
    r.cosdir = d.cos;
    r.sindir = d.sin;
}

// Moves n pixels along (ux, uy) if allowed; pays 0.5 per pixel either way
// and clears the command.
void carryOut(TWorld& world, int slot, int32_t& command, float ux, float uy, TSize client,
              TMoveIndex* index) {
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

void turn(TRobot& r) {
    TBrain& b = r.brain;
    if (b.turnp > 0.0f) {
        r.heading = r.heading + b.turnp;
        if (r.heading > 6.28) r.heading = static_cast<float>(r.heading - 6.28);  // once only
        refreshDirection(r);
        r.energy = r.energy - b.turnp;
        b.turnp = 0.0f;
    } else if (b.turnm > 0.0f) {
        r.heading = r.heading - b.turnm;
        if (r.heading < 0.0f) r.heading = static_cast<float>(r.heading + 6.28);
        refreshDirection(r);
        r.energy = r.energy - b.turnm;
        b.turnm = 0.0f;
    }
}

bool moveAllowed(const TWorld& world, float x, float y, float nx, float ny, TSize client,
                 const TMoveIndex* index) {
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
