#include "setup/populate.h"

#include <cmath>

#include "setup/colours.h"
#include "setup/heading_draws.h"
#include "setup/str_to_int.h"

namespace quarvex {

namespace {

// Where the next robot goes: rows left to right, 25 pixels apart.
struct TGrid {
    int32_t x = 5;
    int32_t y = 30;
};

void writeRobot(TWorld& world, int slot, const TInventario& entry, const TBinding& binding, TGrid& grid,
                int32_t clientWidth, THeadingDraws& draws) {
    TRobot& robot = world.robots[slot];
    robot.lib = binding.lib;
    robot.mindfn = binding.mindfn;
    robot.energy = static_cast<float>(strToIntDef(entry.nrgtext, 1000));
    robot.colour = colourFromName(entry.coltext);
    robot.name = entry.dllname;

    // A change of colour from the robot before (perhaps of an earlier entry)
    // starts a new group, one empty row further down.
    if (slot != 0 && robot.colour != world.robots[slot - 1].colour) {
        grid.x = 5;
        grid.y += 50;
    }
    robot.x = static_cast<float>(grid.x);
    robot.y = static_cast<float>(grid.y);
    grid.x += 25;
    // In 64 bits: any width the caller passes must not overflow here.
    if (int64_t{grid.x} > int64_t{clientWidth} - 5) {
        grid.y += 25;
        grid.x = 5;
    }

    // One of 361 headings from 0 to 6.28 inclusive; the direction cosines are
    // taken of the heading as stored, so they agree with it to the bit.
    const int step = draws.next() % 361;
    robot.heading = static_cast<float>(step * 6.28 / 360);
    robot.cosdir = static_cast<float>(std::cos(static_cast<double>(robot.heading)));
    robot.sindir = static_cast<float>(std::sin(static_cast<double>(robot.heading)));
    robot.src = entry.srcflag != 0;
}

}  // namespace

bool populateArena(TWorld& world, const TInventario* roster, TMindHost& minds, TMessages& messages, int32_t clientWidth,
                   unsigned seed) {
    if (roster == nullptr) {
        messages.showMessage(kNothingToCreateMessage, kMessageCaption);
        return false;
    }
    THeadingDraws draws(seed);

    int slot = 0;
    int kindIndex = 0;
    TGrid grid;
    // Entries beyond the ranking's last name are left out altogether: their
    // robots could never be ranked.
    for (const TInventario* entry = roster; entry != nullptr && kindIndex < kKinds; entry = entry->next.get()) {
        // Registered whether or not the plug-in binds, so that every later
        // entry keeps its place in the ranking.
        world.classifica.kind[kindIndex++] = entry->dllname;

        const std::optional<TBinding> binding = entry->srcflag != 0
                                                    ? minds.bindSources(entry->dllpath, entry->dllname, messages)
                                                    : minds.bindMind(entry->dllpath, entry->dllname, messages);
        if (!binding) continue;

        // A number of 0 or less creates nothing; the table never takes more
        // than kMaxRobots, so slot 200 always ends it.
        const int32_t count = strToIntDef(entry->numtext, 0);
        for (int32_t i = 0; i < count && slot < kMaxRobots; ++i) {
            writeRobot(world, slot, *entry, *binding, grid, clientWidth, draws);
            ++slot;
        }
    }
    world.cycle = 0;
    return true;
}

}  // namespace quarvex
