// The layout of a recorded tick as 32-bit words, which the tick codec
// writes and reads (tick_codec.h) and the block codec packs tick after tick
// (block_codec.h). Part of the file format: a change here is a new format
// version.
//
// A tick is its header, then four parts whose lengths the header counts:
//
//   Offset  Size                 Meaning
//   ------  -------------------  ---------------------------------------------
//        0  1                    cycle
//        1  4                    arena: left, top, right, bottom
//        5  1                    robots in the table after the removal
//        6  1                    flags: 1 status closed, 2 has status, 4 ended
//        7  1                    status: the selected robot's slot
//        8  4                    status: energy, sendist, vel, ear (float bits)
//       12  4                    selection frame: left, top, right, bottom
//       16  1                    D, robots drawn
//       17  1                    K, deaths (slots taken out, in order)
//       18  1                    N, robots after the tick (= word 5)
//       19  K                    the slots taken out
//   19 + K  8 * D                the drawn robots column by column: x, y,
//                                heading, colour, act, has target, target x,
//                                target y (floats as their bits), D words each
//   ...     N                    identity of the robot in each slot
//   ...     N * wordsPerBrain    the kept brain words word by word: kept word
//                                k of every robot, then word k + 1
//
// All words are stored as they are (an int as its two's complement bits).
#pragma once

#include <cstddef>
#include <cstdint>

#include "replay/tick_record.h"
#include "world/world.h"

namespace quarvex::replay::tick_layout {

// Header words.
inline constexpr size_t kCycle = 0;
inline constexpr size_t kArena = 1;  // 4 words
inline constexpr size_t kRobotCount = 5;
inline constexpr size_t kFlags = 6;
inline constexpr size_t kStatusSlot = 7;
inline constexpr size_t kStatusReadouts = 8;   // 4 words
inline constexpr size_t kSelectionFrame = 12;  // 4 words
inline constexpr size_t kDrawnCount = 16;
inline constexpr size_t kDeathCount = 17;
inline constexpr size_t kIdCount = 18;
inline constexpr size_t kHeaderWords = 19;

// Bits of the flags word.
inline constexpr uint32_t kStatusClosedFlag = 1u;
inline constexpr uint32_t kHasStatusFlag = 2u;
inline constexpr uint32_t kEndedFlag = 4u;
inline constexpr uint32_t kAllFlags = kStatusClosedFlag | kHasStatusFlag | kEndedFlag;

// Columns of a drawn robot, in their order.
enum TDrawnColumn : size_t { kX, kY, kHeading, kColour, kAct, kHasTarget, kTargetX, kTargetY, kDrawnColumns };

// The longest tick: every slot taken out, drawn, identified and with its
// whole brain block kept.
inline constexpr size_t kMaxTickWords = kHeaderWords + size_t(kSlots) * (1 + kDrawnColumns + 1 + kWordsPerBrain);

// Where each part of a tick starts, from its header's counts.
struct TTickParts {
    size_t deathsAt, drawnAt, idsAt, brainAt, words;
};
constexpr TTickParts partsOf(size_t deaths, size_t drawn, size_t robots, size_t wordsPerBrain) {
    const size_t drawnAt = kHeaderWords + deaths;
    const size_t idsAt = drawnAt + kDrawnColumns * drawn;
    const size_t brainAt = idsAt + robots;
    return {kHeaderWords, drawnAt, idsAt, brainAt, brainAt + robots * wordsPerBrain};
}

static_assert(kArena + 4 == kRobotCount && kStatusReadouts + 4 == kSelectionFrame &&
                  kSelectionFrame + 4 == kDrawnCount && kIdCount + 1 == kHeaderWords,
              "the header's words follow each other without a gap");
static_assert(kDrawnColumns == 8, "a drawn robot is eight words");
static_assert(kMaxTickWords == 19 + 201 * 118, "the longest tick the format allows");
static_assert(partsOf(2, 3, 1, 21).words == 19 + 2 + 8 * 3 + 1 + 21);

}  // namespace quarvex::replay::tick_layout
