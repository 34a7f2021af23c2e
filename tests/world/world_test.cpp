/*
 * Pins down the memory layout of the brain block, the state a robot record has when new and after
 * reset(), and the rules for counting robots and turning a float into a slot. For the layout,
 * functions built from one macro under several language standards each fill an array, which is
 * compared with a single table of numbers. The robot and world tests work on fresh objects, so
 * they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "brain_layout.h"
#include "world/world.h"

extern "C" {
// Declared with C linkage to match LAYOUT_FUNCTION, which defines them unmangled in C and C++
// alike. Each writes 25 entries without checking, so out must have room for QUARVEX_LAYOUT_FIELDS.
void quarvex_layout_c11(size_t* out);
void quarvex_layout_cxx11(size_t* out);
void quarvex_layout_cxx14(size_t* out);
void quarvex_layout_cxx17(size_t* out);
void quarvex_layout_cxx20(size_t* out);
}

namespace quarvex {
namespace {

// The numbers leave no padding: 13 words take bytes 0 to 51, the 87 memory words (348 bytes) end
// at 400, and 8 more words end at 432.
TEST(BrainBlock, LayoutIsFixedByteForByte) {
    // size, then nrg ... act, then the memory word size and the alignment.
    const std::vector<size_t> expected = {432, 0,  4,   8,   12,  16,  20,  24,  28,  32,  36, 40, 44,
                                          48,  52, 400, 404, 408, 412, 416, 420, 424, 428, 4,  4};
    struct Compiler {
        const char* name;
        void (*layout)(size_t*);
    };
    const Compiler compilers[] = {{"C11", quarvex_layout_c11},
                                  {"C++11", quarvex_layout_cxx11},
                                  {"C++14", quarvex_layout_cxx14},
                                  {"C++17", quarvex_layout_cxx17},
                                  {"C++20", quarvex_layout_cxx20}};
    for (const Compiler& c : compilers) {
        // Filled with 9999, which is no expected value, so an entry left unwritten fails; a zero
        // could pass for the offset of nrg.
        std::vector<size_t> got(QUARVEX_LAYOUT_FIELDS, 9999);
        c.layout(got.data());
        EXPECT_EQ(got, expected) << c.name;
    }
    EXPECT_EQ(sizeof(QuarvexBrain::memory) / sizeof(QuarvexWord), 87u);
    // Ties the word count to the byte size: 108 words of 4 bytes are 432.
    EXPECT_EQ(QUARVEX_BRAIN_WORDS * 4, QUARVEX_BRAIN_SIZE);
}

TEST(BrainBlock, WordsAreLittleEndianIeeeSingles) {
    QuarvexBrain b;
    std::memset(&b, 0, sizeof b);
    b.sendist = QUARVEX_NOTHING_SIGHTED;
    b.act = QUARVEX_ACT_ATTACK;
    b.memory[0].f = 1.0f;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&b);
    // 50000.0f is 0x47435000; -1 is all ones; 1.0f is 0x3f800000.
    const unsigned char sendist[4] = {0x00, 0x50, 0x43, 0x47};
    // Byte 20 is the offset of sendist. These bytes prove the order, low byte first; the all-ones
    // act below would look the same either way.
    EXPECT_EQ(std::memcmp(bytes + 20, sendist, 4), 0);
    for (int i = 428; i < 432; ++i) EXPECT_EQ(bytes[i], 0xFF);
    // Written through f and read through u: both name the same four bytes.
    EXPECT_EQ(b.memory[0].u, 0x3f800000u);
    EXPECT_EQ(alignof(QuarvexBrain), 4u);
}

TEST(Robot, BrainBlockIsTheStartOfTheRecord) {
    TRobot r;
    EXPECT_EQ(static_cast<void*>(&r.brain), static_cast<void*>(&r));
}

// Each field first gets a value that differs from its reset value, so one that reset() skips shows
// up.
TEST(Robot, ResetEmptiesTheSlotAndKeepsTheRest) {
    auto r = std::make_unique<TRobot>();
    std::memset(&r->brain, 0xA5, sizeof r->brain);
    r->name = "kept.so";
    int dummy = 0;
    r->lib = &dummy;
    // A made-up address, compared later but not called.
    r->mindfn = reinterpret_cast<TMindFn>(0x1000);
    r->src = true;
    r->recharging = true;
    r->colour = 0x123456;
    r->energy = 77;
    r->charge = 5;
    r->pendhitby = 3;
    r->pendhit = 1;
    r->pendear = 9;
    r->x = 11;
    r->y = 22;
    r->cosdir = 0.5f;
    r->sindir = -0.5f;
    r->heading = 4;
    r->bestd2 = 12;
    r->reset();

    const uint32_t* words = reinterpret_cast<const uint32_t*>(&r->brain);
    for (int w = 0; w < QUARVEX_BRAIN_WORDS; ++w) {
        // Word 5 is sendist (byte 20 / 4), whose reset value is 50000 rather than zero; it is
        // checked after the loop.
        if (w == 5) continue;
        EXPECT_EQ(words[w], 0u) << "word " << w;  // +0.0, not -0.0
    }
    EXPECT_EQ(r->brain.sendist, 50000.0f);
    EXPECT_EQ(r->colour, 0);
    EXPECT_FALSE(r->occupied());
    EXPECT_EQ(r->bestd2, 50000.0f);
    EXPECT_FALSE(r->src);
    EXPECT_FALSE(r->recharging);
    EXPECT_EQ(r->charge, 0.0f);
    // Resets to -1, while pendhit and pendear go back to 0.
    EXPECT_EQ(r->pendhitby, -1.0f);
    EXPECT_EQ(r->pendhit, 0.0f);
    EXPECT_EQ(r->pendear, 0.0f);
    // Left as they were.
    EXPECT_EQ(r->name, "kept.so");
    EXPECT_EQ(r->lib, &dummy);
    EXPECT_EQ(r->mindfn, reinterpret_cast<TMindFn>(0x1000));
    EXPECT_EQ(r->energy, 77.0f);
    EXPECT_EQ(r->x, 11.0f);
    EXPECT_EQ(r->y, 22.0f);
    EXPECT_EQ(r->cosdir, 0.5f);
    EXPECT_EQ(r->sindir, -0.5f);
    EXPECT_EQ(r->heading, 4.0f);
}

TEST(Robot, NewRecordIsReset) {
    TRobot r;
    EXPECT_TRUE(r.name.empty());
    EXPECT_EQ(r.brain.sendist, 50000.0f);
    EXPECT_EQ(r.brain.act, 0);
    // Index 86 is the last of the 87 memory words.
    EXPECT_EQ(r.brain.memory[86].i, 0);
    EXPECT_EQ(r.pendhitby, -1.0f);
    EXPECT_EQ(r.colour, 0);
}

TEST(World, StartsEmpty) {
    auto world = std::make_unique<TWorld>();
    // One slot more than the 200 that kMaxRobots allows, so valid indices run from 0 to 200.
    EXPECT_EQ(world->robots.size(), 201u);
    EXPECT_EQ(world->cycle, 0);
    EXPECT_EQ(world->selected, -1);
    EXPECT_EQ(world->arena, (TRect{0, 0, 0, 0}));
    EXPECT_EQ(robotCount(*world), 0);
    for (const TRobot& r : world->robots) {
        EXPECT_EQ(r.colour, 0);
        EXPECT_EQ(r.brain.sendist, 50000.0f);
    }
    for (int k = 0; k < kKinds; ++k) {
        EXPECT_TRUE(world->classifica.kind[k].empty());
        EXPECT_EQ(world->classifica.lastdeath[k], 0);
    }
}

// The result is an index, not a tally: with slot 57 emptied it is 57, although slots 58 to 199 are
// still occupied. Robots must therefore stay packed from slot 0 to be counted.
TEST(World, RobotCountIsTheFirstEmptySlot) {
    auto world = std::make_unique<TWorld>();
    for (int i = 0; i < kMaxRobots; ++i) world->robots[i].colour = 1;
    EXPECT_EQ(robotCount(*world), 200);
    world->robots[57].colour = 0;
    EXPECT_EQ(robotCount(*world), 57);
    world->robots[0].colour = 0;
    EXPECT_EQ(robotCount(*world), 0);
}

// Accepted values lie strictly between -1 and 201, and truncation goes toward zero, so -0.5 gives
// slot 0 and 200.99 gives 200. The range has to be tested before the conversion, since turning NaN
// or an out-of-range float into an int is undefined.
TEST(World, SlotOfTruncatesOrNamesNoSlot) {
    struct Case {
        float index;
        int slot;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {3.0f, 3},
        {3.99f, 3},
        {-0.5f, 0},
        {std::nextafter(-1.0f, 0.0f), 0},
        {-1.0f, -1},
        {-2.0f, -1},
        {200.0f, 200},
        {200.99f, 200},
        {std::nextafter(201.0f, 0.0f), 200},
        {201.0f, -1},
        {1e10f, -1},
        {-1e10f, -1},
        {nan, -1},
        {inf, -1},
        {-inf, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(slotOf(c.index), c.slot) << c.index;
}

}  // namespace
}  // namespace quarvex
