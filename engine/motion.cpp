#include "motion.h"

#include <cmath>

namespace quarvex {

namespace {

inline void refreshDirection(TRobot& r) {
    r.cosdir = static_cast<float>(std::cos(static_cast<double>(r.heading)));
    r.sindir = static_cast<float>(std::sin(static_cast<double>(r.heading)));
}

// Moves n pixels along (ux, uy) if allowed; pays 0.5 per pixel either way
// and clears the command.
void carryOut(TWorld& world, int slot, int32_t& command, float ux, float uy, TSize client) {
    TRobot& r = world.robots[slot];
    const int32_t n = command;
    const float nx = r.x + n * ux;
    const float ny = r.y + n * uy;
    if (moveAllowed(world, r.x, r.y, nx, ny, client)) {
        r.x = nx;
        r.y = ny;
        r.brain.vel = static_cast<float>(n);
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

bool moveAllowed(const TWorld& world, float x, float y, float nx, float ny, TSize client) {
    if (!(nx >= 5 && nx <= client.width - 5 && ny >= 30 && ny <= client.height - 5)) return false;
    // A robot blocks when, on each axis, the destination square reaches past
    // its edge that faces the starting point. A robot level with the start
    // on either axis never blocks, which keeps the mover from blocking itself.
    for (int j = 0; j < kSlots && world.robots[j].colour != 0; ++j) {
        const float ox = world.robots[j].x;
        const float oy = world.robots[j].y;
        bool xOverlap;
        if (ox < x)
            xOverlap = ox + 5 > nx - 5;
        else if (ox > x)
            xOverlap = ox - 5 < nx + 5;
        else
            continue;
        if (!xOverlap) continue;
        if (oy > y) {
            if (oy - 5 < ny + 5) return false;
        } else if (oy < y) {
            if (oy + 5 > ny - 5) return false;
        }
    }
    return true;
}

void firstMove(TWorld& world, int slot, TSize client) {
    TRobot& r = world.robots[slot];
    if (r.brain.fwd > 0)
        carryOut(world, slot, r.brain.fwd, r.cosdir, r.sindir, client);
    else if (r.brain.back > 0)
        carryOut(world, slot, r.brain.back, -r.cosdir, -r.sindir, client);
}

void secondMove(TWorld& world, int slot, TSize client) {
    TRobot& r = world.robots[slot];
    if (r.brain.strafep > 0)
        carryOut(world, slot, r.brain.strafep, -r.sindir, r.cosdir, client);
    else if (r.brain.strafem > 0)
        carryOut(world, slot, r.brain.strafem, r.sindir, -r.cosdir, client);
}

}  // namespace quarvex
