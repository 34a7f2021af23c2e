// Calling the minds of the thinking robots. The tick calls every thinking
// robot's mind first, in table order, then carries out every robot's
// commands in table order: a mind reads and writes only its own brain block
// and no command writes into another robot's brain block, so this gives the
// same results as calling and acting robot by robot.
#pragma once

#include "engine/mind_drawing.h"
#include "world/world.h"

namespace quarvex {

class TMindCaller {
public:
    virtual ~TMindCaller() = default;
    // Calls mindfn(&brain) once for every occupied slot whose src is false,
    // in table order (slot 0 up to the first empty slot).
    virtual void callMinds(TWorld& world) = 0;
    // callMinds in two halves, for minds that think somewhere else: the
    // first sets them thinking, the second waits until every block holds
    // their answer. Between the two the tick does work that reads and
    // writes nothing of any brain block, instead of waiting. By default
    // the first half does it all.
    virtual void startMinds(TWorld& world) { callMinds(world); }
    virtual void finishMinds(TWorld& world) { (void)world; }

    // Where the minds' debugging calls of the next calls land (slots as
    // the minds are called); null drops them. The tick sets it around
    // each call of the minds when its frame asks for drawings.
    void collectDrawings(TMindDrawings* into) { drawings_ = into; }

protected:
    TMindDrawings* drawings_ = nullptr;
};

// Calls each robot's mindfn in this process, on this thread.
class TDirectMinds : public TMindCaller {
public:
    void callMinds(TWorld& world) override;
};

}  // namespace quarvex
