#include "tick.h"

#include <cstdint>

#include "actions.h"
#include "figure.h"
#include "motion.h"
#include "ranking.h"

namespace quarvex {

bool clockTimer(TWorld& world, TDisplay& display, TMindCaller& minds) {
    // Advance the cycle and clear the arena.
    startTick(world, display);
    // Recharge, drain, brain inputs and pending events of every robot; draw it.
    upkeep(world, display);
    // Take out the robots below energy 1 and close up the table.
    removal(world, display);
    // Show how many robots are left.
    showRobotCount(world, display);
    // Every pair: who sees whom, nearest first.
    vision(world);
    // Status window and selection frame of the selected robot.
    statusRefresh(world, display);
    // Minds think, then every robot's commands are carried out in table order.
    const bool acted = mindsAndActions(world, display.clientSize(), minds);
    // No thinking robot left: stop and rank.
    if (!acted) endOfRun(world, display);
    return !acted;
}

void startTick(TWorld& world, TDisplay& display) {
    // Wraps instead of overflowing after 2^31 ticks.
    world.cycle = static_cast<int32_t>(static_cast<uint32_t>(world.cycle) + 1u);
    display.showCycle(world.cycle);
    display.clearArena(world.arena);
}

void showRobotCount(const TWorld& world, TDisplay& display) { display.showRobotCount(robotCount(world)); }

void statusRefresh(TWorld& world, TDisplay& display) {
    if (world.selected < 0 || world.selected >= kSlots) return;
    display.refreshStatus(world);
    if (display.drawsArena()) display.drawSelectionFrame(selectionFrame(world.robots[world.selected]));
}

bool mindsAndActions(TWorld& world, TSize client, TMindCaller& minds) {
    minds.callMinds(world);
    TMoveIndex index;
    index.build(world);
    bool acted = false;
    for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
        TRobot& r = world.robots[i];
        if (r.src) {
            sourceGain(r);
            continue;
        }
        acted = true;
        // What the mind saw this tick is spent.
        r.bestd2 = kNoSighting;
        r.brain.sendist = kNoSighting;
        r.brain.vel = 0.0f;
        r.brain.hit = 0.0f;
        turn(r);
        firstMove(world, i, client, &index);
        secondMove(world, i, client, &index);
        action(world, i);
        colourChange(r);
    }
    return acted;
}

void endOfRun(TWorld& world, TDisplay& display) {
    display.stopClock();
    sort(world.classifica);
    display.showRanking(world.classifica);
}

}  // namespace quarvex
