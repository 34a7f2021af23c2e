#include "engine/tick.h"

#include <cstdint>

#include "engine/actions.h"
#include "engine/figure.h"
#include "engine/invariants.h"
#include "engine/motion.h"
#include "engine/ranking.h"

namespace quarvex {

bool runTick(TWorld& world, TFrame& frame, TMindCaller& minds) {
    // Advance the cycle and clear the arena.
    startTick(world, frame);
    // Recharge, drain, brain inputs and pending events of every robot; draw it.
    upkeep(world, frame);
    // Take out the robots below energy 1 and close up the table.
    removal(world, frame);
    // How many robots are left.
    countRobots(world, frame);
    // Every pair: who sees whom, nearest first.
    vision(world);
    // Status read-outs and selection frame of the selected robot.
    statusRefresh(world, frame);
    // Minds think, then every robot's commands are carried out in table order.
    const bool acted = mindsAndActions(world, clientSize(world), minds, &frame);
    // No thinking robot left: stop and rank.
    if (!acted) endOfRun(world, frame);
#if !defined(NDEBUG) || defined(QUARVEX_CHECK_INVARIANTS)
    checkInvariants(world);
#endif
    return !acted;
}

void startTick(TWorld& world, TFrame& frame) {
    frame.clear();
    // Wraps instead of overflowing after 2^31 ticks.
    world.cycle = static_cast<int32_t>(static_cast<uint32_t>(world.cycle) + 1u);
    frame.cycle = world.cycle;
    frame.arena = world.arena;
}

void countRobots(const TWorld& world, TFrame& frame) { frame.robotCount = robotCount(world); }

void statusRefresh(const TWorld& world, TFrame& frame) {
    if (world.selected < 0 || world.selected >= kSlots) return;
    const TRobot& r = world.robots[world.selected];
    frame.hasStatus = true;
    frame.status = {world.selected, r.energy, r.brain.sendist, r.brain.vel, r.brain.ear};
    frame.selectionFrame = selectionFrame(r);
}

bool mindsAndActions(TWorld& world, TSize client, TMindCaller& minds, TFrame* frame) {
    if (frame && frame->wantsMinds) keepMindSenses(world, *frame);
    minds.startMinds(world);
    // Built while the minds think: the index holds the robots' places,
    // which no mind writes.
    TMoveIndex index;
    index.build(world);
    minds.finishMinds(world);
    if (frame && frame->wantsBrains) {
        for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) frame->brains.push_back(world.robots[i].brain);
    }
    if (frame && !frame->wantsBrainWords.empty()) keepBrainWords(world, *frame);
    if (frame && frame->wantsMinds) keepMindCommands(world, *frame);
    TTurnAhead turns[kSlots];
    turnsAhead(world, turns);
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
        turn(r, turns[i]);
        firstMove(world, i, client, &index);
        secondMove(world, i, client, &index);
        action(world, i);
        colourChange(r);
    }
    return acted;
}

void endOfRun(TWorld& world, TFrame& frame) {
    sort(world.classifica);
    frame.ended = true;
    frame.ranking = world.classifica;
}

}  // namespace quarvex
