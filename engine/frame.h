// What one tick shows: the tick fills a frame, and whoever shows or keeps
// the tick reads it afterwards (the main window, the recorder, the viewer).
// The tick itself never calls a window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/mind_drawing.h"
#include "world/world.h"

namespace quarvex {

// What a robot's picture is made of, taken when the upkeep drew it: its own
// place, heading and colour, last tick's act and, when senid names a slot,
// where that slot's robot stood. figure.h turns it into pixels.
struct TDrawnRobot {
    float x = 0.0f, y = 0.0f, heading = 0.0f;
    int32_t colour = 0;
    int32_t act = 0;
    bool hasTarget = false;  // senid named a slot
    float targetX = 0.0f, targetY = 0.0f;
    bool operator==(const TDrawnRobot&) const = default;
};

// The status window's read-outs of the selected robot, taken right after
// vision, as the tick hands them over.
struct TStatusReadout {
    int32_t slot = -1;
    float energy = 0.0f;
    float sendist = 0.0f;
    float vel = 0.0f;
    float ear = 0.0f;
    bool operator==(const TStatusReadout&) const = default;
};

struct TFrame {
    // Asked for by the consumer before the tick; both cost time, so the
    // runner without a recording asks for neither.
    bool wantsPicture = false;  // fill `drawn`
    bool wantsBrains = false;   // fill `brains`
    // The brain words to fill `brainWords` with; empty for none. Copying a
    // few words costs far less than copying whole blocks.
    std::span<const int> wantsBrainWords;
    bool wantsDrawings = false;  // fill `drawings`

    // Fill `minds`: what each mind was given and what it wrote (the trace).
    bool wantsMinds = false;

    int32_t cycle = 0;
    TRect arena;                     // cleared at the start of the tick
    std::vector<TDrawnRobot> drawn;  // table order, before removal
    // The slots taken out by the removal, each as it was at that moment:
    // every later slot moved down by one right after it.
    std::vector<int32_t> deaths;
    bool statusClosed = false;  // the selected robot died
    int32_t robotCount = 0;     // after the removal
    bool hasStatus = false;     // a robot was selected after the removal
    TStatusReadout status;
    TRect selectionFrame;
    // Every robot's brain block right after the minds were called, table order.
    std::vector<TBrain> brains;
    // The words named by wantsBrainWords of every robot's brain block right
    // after the minds were called, robot by robot: word wantsBrainWords[k]
    // of the robot in slot i is brainWords[i * wantsBrainWords.size() + k].
    // Robot by robot, the tick copies each block's runs of words whole.
    std::vector<uint32_t> brainWords;
    // Room the consumer gave for this tick's brain words instead (a
    // recording gives the memory it keeps the tick in, which spares it a
    // copy): the tick writes them there when all of them fit, with stores
    // that bypass the cache (the room is another thread's to read),
    // brainWords then being empty, and brainWordsKept says how many it
    // wrote; 0 when they did not fit, and then they are in brainWords as
    // ever.
    std::span<uint32_t> brainWordsRoom;
    size_t brainWordsKept = 0;
    // What one mind saw and did in this tick: its senses (words 0 to 12)
    // right before the minds were called, and its commands (words 100 to
    // 107) right after, before the host carried them out and cleared them.
    struct TMindWords {
        std::array<uint32_t, 13> senses{};
        std::array<uint32_t, 8> wrote{};
    };
    // One per robot in table order, sources included (their words are left
    // as upkeep and vision made them); filled when wantsMinds.
    std::vector<TMindWords> minds;
    // What the minds drew and wrote for their authors this tick, by the
    // slot each robot had when its mind was called (after the removal).
    TMindDrawings drawings;
    bool ended = false;   // no thinking robot was met
    TClassifica ranking;  // sorted; filled when the run ended

    // Empties what a tick fills, keeping the requests and the capacity.
    // Brain words asked for keep their size: the tick writes them all again.
    void clear();
};

// Writes the words named by `wanted` of every robot in the table into out,
// robot by robot, as the tick does right after the minds were called; a
// word outside the block reads as 0. Returns how many it wrote (robots
// times wanted.size()), or 0, writing nothing, when out has no room for
// them all.
size_t keepBrainWords(const TWorld& world, std::span<const int> wanted, std::span<uint32_t> out);
// The frame's words: into its brainWordsRoom when they fit, else into
// brainWords.
void keepBrainWords(const TWorld& world, TFrame& frame);

// Fills frame.minds' senses (before the minds are called) or its commands
// (after), robot by robot, as the tick does when wantsMinds.
void keepMindSenses(const TWorld& world, TFrame& frame);
void keepMindCommands(const TWorld& world, TFrame& frame);

}  // namespace quarvex
