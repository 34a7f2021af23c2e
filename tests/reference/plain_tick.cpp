/*
 * Runs a tick the long way, as the yardstick for the engine's faster code: vision tries each pair
 * of robots and the move test scans the table without an index. plainClockTimer strings the
 * engine's own steps together with the plain vision and the plain actions, which call the minds
 * and then carry out their commands through plainMove. The robot table ends at the first slot with
 * colour 0. Results are compared exactly, so the casts between float and double and the order of
 * the arithmetic are part of the behaviour.
 */
#include "plain_tick.h"

#include <cmath>

#include "engine/actions.h"
#include "engine/motion.h"
#include "engine/tick.h"

namespace quarvex::reference {

// Each pair is visited once and tested in both directions. A sighting replaces the stored one only
// when strictly nearer, so of two robots at the same distance the one met first is kept.
void plainVision(TWorld& world) {
    for (int i = 0; i + 1 < kSlots && world.robots[i + 1].colour != 0; ++i) {
        for (int j = i + 1; j < kSlots && world.robots[j].colour != 0; ++j) {
            TRobot& a = world.robots[i];
            TRobot& b = world.robots[j];
            const float dx = b.x - a.x;
            const float dy = b.y - a.y;
            float bearing;
            if (dx == 0) {
                // Straight up or down is set by hand. Two robots on the same spot have dy 0 and so
                // get 4.71.
                bearing = dy > 0 ? static_cast<float>(1.57) : static_cast<float>(4.71);
            } else {
                bearing = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
                // atan2 gives negative angles for the upper half of the screen; adding 6.28 turns
                // -1.57 into 4.71, in the range headings use.
                if (bearing < 0) bearing = static_cast<float>(bearing + 6.28);
            }
            float relative = bearing - a.heading;
            if (relative > -0.8 && relative < 0.8) {
                const float d2 = dx * dx + dy * dy;
                if (d2 < a.bestd2) {
                    a.bestd2 = d2;
                    a.brain.sendist = static_cast<float>(std::sqrt(static_cast<double>(d2)));
                    a.brain.senid = static_cast<float>(j);
                    a.brain.senang = relative;
                    a.brain.sencol = static_cast<float>(b.colour);
                    a.brain.sennrg = b.energy;
                    a.brain.sensrc = b.src ? 1.0f : 0.0f;
                }
            }
            // The bearing from b back to a, half a turn round. A bearing of 4.71 gives 7.85,
            // brought back to 1.57.
            float opposite = static_cast<float>(bearing + 3.14);
            if (opposite > 6.28) opposite = static_cast<float>(opposite - 6.28);
            relative = opposite - b.heading;
            if (relative > -0.8 && relative < 0.8) {
                const float d2 = dx * dx + dy * dy;
                if (d2 < b.bestd2) {
                    b.bestd2 = d2;
                    b.brain.sendist = static_cast<float>(std::sqrt(static_cast<double>(d2)));
                    b.brain.senid = static_cast<float>(i);
                    b.brain.senang = relative;
                    b.brain.sencol = static_cast<float>(a.colour);
                    b.brain.sennrg = a.energy;
                    b.brain.sensrc = a.src ? 1.0f : 0.0f;
                }
            }
        }
    }
}

// Robots are squares reaching 5 pixels each way, and squares that just touch don't block. The side
// a robot is on is judged from the old position, so a jump over it is blocked as well: from (100,
// 100) to (200, 100) with a robot at (150, 101), 145 < 205 and 96 < 105 both hold. A robot level
// with the old position in x or y matches no case, which also keeps the mover from blocking
// itself.
bool plainMoveAllowed(const TWorld& world, float x, float y, float nx, float ny, TSize client) {
    bool blocked = false;
    for (int j = 0; j < kSlots && world.robots[j].colour != 0 && !blocked; ++j) {
        const float ox = world.robots[j].x;
        const float oy = world.robots[j].y;
        if (ox < x && oy > y)
            blocked = ox + 5 > nx - 5 && oy - 5 < ny + 5;
        else if (ox > x && oy > y)
            blocked = ox - 5 < nx + 5 && oy - 5 < ny + 5;
        else if (ox < x && oy < y)
            blocked = ox + 5 > nx - 5 && oy + 5 > ny - 5;
        else if (ox > x && oy < y)
            blocked = ox - 5 < nx + 5 && oy + 5 > ny - 5;
    }
    // In a 514 by 344 client area x may run from 5 to 509 and y from 30 to 339. A NaN target fails
    // these comparisons and is refused.
    return nx >= 5 && nx <= client.width - 5 && ny >= 30 && ny <= client.height - 5 && !blocked;
}

namespace {

// The command is used up and paid for even when the move is blocked: 10 costs 5 energy either way.
// Position and vel change only on success.
void plainMove(TWorld& world, int slot, int32_t& command, float nx, float ny, TSize client) {
    TRobot& r = world.robots[slot];
    const int32_t n = command;
    if (plainMoveAllowed(world, r.x, r.y, nx, ny, client)) {
        r.x = nx;
        r.y = ny;
        r.brain.vel = static_cast<float>(n);
    }
    r.energy = static_cast<float>(r.energy - 0.5 * n);
    command = 0;
}

}  // namespace

// The minds are called before the loop, so no robot has yet acted on this tick's commands when
// they run. The result is true if the table holds at least one robot that is not a source.
bool plainMindsAndActions(TWorld& world, TSize client, TMindCaller& minds) {
    minds.callMinds(world);
    bool acted = false;
    for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
        TRobot& r = world.robots[i];
        TBrain& b = r.brain;
        if (r.src) {
            sourceGain(r);
            continue;
        }
        acted = true;
        // Clears the sighting the mind has just had, ready for the next vision pass. bestd2 is a
        // squared distance, so 50000 limits sight to about 223 pixels.
        r.bestd2 = 50000;
        b.sendist = 50000;
        b.vel = 0;
        b.hit = 0;
        // A positive turnp wins and leaves turnm waiting. A full turn is taken off at most once,
        // so a large turn can leave the heading outside 0 to 6.28.
        if (b.turnp > 0) {
            r.heading = r.heading + b.turnp;
            if (r.heading > 6.28) r.heading = static_cast<float>(r.heading - 6.28);
            r.cosdir = static_cast<float>(std::cos(static_cast<double>(r.heading)));
            r.sindir = static_cast<float>(std::sin(static_cast<double>(r.heading)));
            r.energy = r.energy - b.turnp;
            b.turnp = 0;
        } else if (b.turnm > 0) {
            r.heading = r.heading - b.turnm;
            if (r.heading < 0) r.heading = static_cast<float>(r.heading + 6.28);
            r.cosdir = static_cast<float>(std::cos(static_cast<double>(r.heading)));
            r.sindir = static_cast<float>(std::sin(static_cast<double>(r.heading)));
            r.energy = r.energy - b.turnm;
            b.turnm = 0;
        }
        // The turn comes first, so the move follows the new heading. With both commands set, back
        // is neither carried out nor cleared.
        if (b.fwd > 0)
            plainMove(world, i, b.fwd, r.x + b.fwd * r.cosdir, r.y + b.fwd * r.sindir, client);
        else if (b.back > 0)
            plainMove(world, i, b.back, r.x - b.back * r.cosdir, r.y - b.back * r.sindir, client);
        // Sideways motion starts from where the forward or backward move ended, at right angles to
        // the heading.
        if (b.strafep > 0)
            plainMove(world, i, b.strafep, r.x - b.strafep * r.sindir, r.y + b.strafep * r.cosdir, client);
        else if (b.strafem > 0)
            plainMove(world, i, b.strafem, r.x + b.strafem * r.sindir, r.y - b.strafem * r.cosdir, client);
        action(world, i);
        colourChange(r);
    }
    return acted;
}

// Vision comes before the minds so that they decide on this tick's sightings. Returns true when
// the run has ended, that is, when only sources or no robots were left to act.
bool plainClockTimer(TWorld& world, TFrame& frame, TMindCaller& minds) {
    startTick(world, frame);
    upkeep(world, frame);
    removal(world, frame);
    countRobots(world, frame);
    plainVision(world);
    statusRefresh(world, frame);
    const bool acted = plainMindsAndActions(world, clientSize(world), minds);
    if (!acted) endOfRun(world, frame);
    return !acted;
}

}  // namespace quarvex::reference
