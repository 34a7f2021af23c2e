// Blocks of ticks packed and unpacked: every word comes back to the bit
// whatever the ticks hold (robots dying, appearing, floats that are no
// numbers, targets no robot stands on, senses a mind overwrote), and a
// block's bytes that do not make sense are refused with a TReplayError,
// never read out of bounds.
#include <gtest/gtest.h>
#include <zstd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "battle_fixture.h"
#include "replay/block_codec.h"
#include "replay/tick_record.h"

namespace quarvex::test {
namespace {

using replay::TWords;

struct BlockCase {
    const char* name;
    int ticks;
    int robots;                                            // at the start
    std::vector<std::pair<int, std::vector<int>>> deaths;  // tick, slots taken out in order
    std::vector<std::pair<int, int>> appear;               // tick, robots added at the end
    bool wholeBrains = false;
    bool oddValues = false;  // NaN, infinities, -0, senses no engine writes

    // Words a tick keeps per robot: the whole brain, or the inspector's.
    int wordsPerBrain() const { return wholeBrains ? replay::kWordsPerBrain : replay::kInspectorWordCount; }
};

// Ticks of robots that wander, turn, see each other and die as the case
// says, laid out as the recorder lays them out.
std::vector<TWords> makeTicks(const BlockCase& c, uint32_t seed) {
    std::mt19937 random(seed);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const int wordsPerBrain = c.wordsPerBrain();
    struct Robot {
        int32_t id;
        float x, y, heading, energy;
        int32_t colour;
        TBrain brain;
    };
    std::vector<Robot> robots;
    int32_t nextId = 0;
    const auto add = [&] {
        Robot r{nextId++,
                uniform(0, 500),
                uniform(25, 340),
                uniform(0, 6.28f),
                uniform(10, 1000),
                int32_t(random() & 0xFFFFFF),
                {}};
        for (int w = 0; w < replay::kWordsPerBrain; ++w) replay::setBrainWord(r.brain, w, uint32_t(random()));
        robots.push_back(r);
    };
    for (int i = 0; i < c.robots; ++i) add();
    std::vector<TWords> ticks;
    for (int t = 0; t < c.ticks; ++t) {
        TFrame f;
        f.cycle = 1000 + t;
        f.arena = {0, 25, 514, 344};
        // Drawn first, then the removal.
        for (size_t i = 0; i < robots.size(); ++i) {
            Robot& r = robots[i];
            TDrawnRobot d;
            d.x = r.x;
            d.y = r.y;
            d.heading = r.heading;
            d.colour = r.colour;
            d.act = int32_t(random() % 3) - 1;
            d.hasTarget = random() % 4 != 0;
            if (d.hasTarget) {
                const int pick = int(random() % 5);
                const Robot& o = robots[random() % robots.size()];
                d.targetX = pick == 0 ? uniform(0, 500) : o.x;  // mostly where a robot stands
                d.targetY = pick == 0 ? uniform(0, 500) : o.y;
            }
            if (c.oddValues && i % 7 == 3) {
                d.x = std::numeric_limits<float>::quiet_NaN();
                d.heading = -0.0f;
                d.targetX = std::numeric_limits<float>::infinity();
            }
            f.drawn.push_back(d);
        }
        for (const auto& [tick, slots] : c.deaths)
            if (tick == t)
                for (int slot : slots) {
                    f.deaths.push_back(slot);
                    robots.erase(robots.begin() + slot);
                }
        for (const auto& [tick, count] : c.appear)
            if (tick == t)
                for (int k = 0; k < count; ++k) add();
        f.robotCount = int32_t(robots.size());
        f.hasStatus = t % 3 != 0;
        f.status = {int32_t(t % 5), uniform(0, 100), uniform(0, 100), uniform(0, 2), 0.0f};
        f.selectionFrame = {t, t + 1, t + 2, t + 3};
        f.statusClosed = t == 5;
        f.ended = t == c.ticks - 1;
        // Brains after the minds: senses of what each robot saw, commands.
        std::vector<int32_t> ids;
        for (size_t i = 0; i < robots.size(); ++i) {
            Robot& r = robots[i];
            TBrain& b = r.brain;
            const size_t seen = random() % robots.size();
            const bool sighted = random() % 3 != 0;
            b.nrg = r.energy;
            b.col = float(r.colour);
            b.dir = r.heading;
            if (sighted) {
                b.senid = float(seen);
                b.sendist = std::hypot(robots[seen].x - r.x, robots[seen].y - r.y);
                b.senang = uniform(-0.8f, 0.8f);
                b.sencol = float(robots[seen].colour);
                b.sennrg = robots[seen].energy;
            } else {
                b.sendist = 50000.0f;
            }
            if (c.oddValues && i % 5 == 1) {
                b.senid = i % 2 ? -3.0f : 2.5f;  // no slot
                b.senang = std::numeric_limits<float>::quiet_NaN();
                b.sendist = -std::numeric_limits<float>::infinity();
            }
            b.turnp = random() % 2 ? uniform(0.05f, 1.3f) : 0.0f;
            b.turnm = b.turnp > 0.0f ? 0.0f : uniform(0.05f, 1.3f);
            b.fwd = int32_t(random() % 3);
            b.act = int32_t(random() % 8);
            b.memory[7].u = uint32_t(random());
            f.brains.push_back(b);
            ids.push_back(r.id);
            // Where it goes for the next tick.
            r.heading = uniform(0, 6.28f);
            r.x += uniform(-2, 2);
            r.y += uniform(-2, 2);
            r.energy -= 0.2f;
        }
        TWords words;
        replay::frameWords(f, ids, wordsPerBrain, words);
        ticks.push_back(std::move(words));
    }
    return ticks;
}

const BlockCase kCases[] = {
    {"one tick", 1, 30, {}, {}},
    {"a whole block, nobody dies", replay::kBlockTicks, 200, {}, {}},
    {"deaths at the first, last and middle slots", 20, 40, {{3, {0}}, {7, {38}}, {8, {10, 10, 10}}}, {}},
    {"a death in the first tick", 6, 12, {{0, {4}}}, {}},
    {"everyone dies", 9, 4, {{2, {0, 0}}, {5, {1, 0}}}, {}},
    {"robots appear", 12, 5, {{4, {2}}}, {{3, 6}, {9, 1}}},
    {"empty table", 4, 0, {}, {}},
    {"whole brains", 10, 25, {{2, {5}}}, {}, true},
    {"values no engine writes", 15, 30, {{6, {1}}}, {}, false, true},
    {"whole brains and odd values", 8, 20, {}, {{4, 3}}, true, true},
};

TEST(BlockCodec, EveryWordComesBackToTheBit) {
    replay::TBlockPacker packer;
    for (const BlockCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<TWords> ticks = makeTicks(c, 7);
        const int wordsPerBrain = c.wordsPerBrain();
        const std::vector<unsigned char> packed = packer.pack(ticks, wordsPerBrain);
        const std::vector<TWords> back = replay::unpackBlock(packed.data(), packed.size(), wordsPerBrain, c.ticks);
        ASSERT_EQ(back.size(), ticks.size());
        for (size_t t = 0; t < ticks.size(); ++t) {
            ASSERT_EQ(back[t], ticks[t]) << "tick " << t;
            // And they are ticks the reader takes.
            EXPECT_NO_THROW(replay::tickFromWords(back[t], wordsPerBrain)) << "tick " << t;
        }
    }
}

// Each tick's counts, read from its header.
std::vector<replay::TTickCounts> countsOf(const std::vector<TWords>& ticks) {
    std::vector<replay::TTickCounts> counts;
    for (const TWords& w : ticks) counts.push_back({w[17], w[16], w[18]});
    return counts;
}

// Ticks handed over one at a time, each copied into one of two words that
// take turns (as the recorder lays them out), pack to the same bytes as the
// block laid out whole, asked for in order and never further back than the
// tick before.
TEST(BlockCodec, TicksHandedOverOneAtATimePackTheSame) {
    replay::TBlockPacker packer;
    for (const BlockCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<TWords> ticks = makeTicks(c, 5);
        const int wordsPerBrain = c.wordsPerBrain();
        const std::vector<unsigned char> whole = packer.pack(ticks, wordsPerBrain);
        std::array<TWords, 2> turns;
        size_t next = 0;
        bool inOrder = true;
        const auto words = [&](size_t t) -> const TWords& {
            if (t == next) {
                turns[t % 2] = ticks[t];
                ++next;
            } else if (t + 2 != next) {
                inOrder = false;
            }
            return turns[t % 2];
        };
        const std::vector<unsigned char> handed = packer.pack(countsOf(ticks), wordsPerBrain, words);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(next, ticks.size());
        EXPECT_EQ(handed, whole);
    }
}

// Packing takes a shortcut through the ticks that take nobody out of the
// table, reading the guesses straight from the tick before: it must come to
// the bytes of the general walk, the one unpacking takes. Blocks of a real
// battle, whose robots die one after another (ticks with deaths and ticks
// without, whole blocks, blocks cut short, blocks starting anywhere), with
// whole brains and with the kept words; then the made-up blocks, with
// robots appearing and values no engine writes.
TEST(BlockCodec, ShortcutsPackTheBytesOfTheGeneralWalk) {
    replay::TBlockPacker shortcuts, general;
    general.takeShortcuts(false);
    const auto check = [&](std::span<const TWords> block, int wordsPerBrain) {
        const std::vector<unsigned char> packed = shortcuts.pack(block, wordsPerBrain);
        EXPECT_EQ(packed, general.pack(block, wordsPerBrain));
        const std::vector<TWords> back =
            replay::unpackBlock(packed.data(), packed.size(), wordsPerBrain, int(block.size()));
        EXPECT_TRUE(std::ranges::equal(back, block));
    };
    for (const bool brains : {false, true}) {
        SCOPED_TRACE(brains ? "whole brains" : "kept words");
        const int wordsPerBrain = brains ? replay::kWordsPerBrain : replay::kInspectorWordCount;
        std::vector<TWords> ticks;
        for (const replay::TTickRecord& r : runBattle("", brains, 400))
            ticks.push_back(replay::tickWords(r, wordsPerBrain));
        // Both kinds of tick are there: with deaths, and without after a
        // tick without.
        size_t deathTicks = 0, quietTicks = 0;
        for (size_t t = 0; t < ticks.size(); ++t) {
            if (ticks[t][17] > 0)
                ++deathTicks;
            else if (t > 0 && ticks[t - 1][17] == 0)
                ++quietTicks;
        }
        ASSERT_GE(deathTicks, 5u);
        ASSERT_GE(quietTicks, 100u);
        const size_t block = size_t(replay::kBlockTicks);
        for (size_t at = 0; at < ticks.size(); at += block)
            for (const size_t length : {block, size_t(1), size_t(2), size_t(9)}) {
                SCOPED_TRACE("ticks " + std::to_string(at) + " on, " + std::to_string(length) + " of them");
                check(std::span(ticks).subspan(at, std::min(length, ticks.size() - at)), wordsPerBrain);
            }
        for (size_t at = 5; at + block <= ticks.size(); at += 11) {
            SCOPED_TRACE("a block from tick " + std::to_string(at));
            check(std::span(ticks).subspan(at, block), wordsPerBrain);
        }
    }
    for (const BlockCase& c : kCases) {
        SCOPED_TRACE(c.name);
        check(makeTicks(c, 21), c.wordsPerBrain());
    }
}

// Ticks whose words do not match the counts given for them are refused.
TEST(BlockCodec, RefusesTicksThatDoNotMatchTheirCounts) {
    const BlockCase c{"deaths", 6, 30, {{2, {4, 9}}}, {}};
    const std::vector<TWords> ticks = makeTicks(c, 13);
    const struct {
        const char* name;
        std::function<void(std::vector<replay::TTickCounts>&, std::vector<TWords>&)> change;
    } cases[] = {
        {"a picture more", [](auto& counts, auto&) { ++counts[2].drawn; }},
        {"a death fewer", [](auto& counts, auto&) { --counts[2].deaths; }},
        {"a robot more in the last tick", [](auto& counts, auto&) { ++counts.back().robots; }},
        {"more robots than the table holds", [](auto& counts, auto&) { counts[0].robots = size_t(kSlots) + 1; }},
        {"a tick cut short", [](auto&, auto& words) { words[3].resize(words[3].size() - 1); }},
        {"a tick shorter than a header", [](auto&, auto& words) { words[1].resize(10); }},
    };
    replay::TBlockPacker packer;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<replay::TTickCounts> counts = countsOf(ticks);
        std::vector<TWords> words = ticks;
        k.change(counts, words);
        EXPECT_THROW(
            packer.pack(counts, replay::kInspectorWordCount, [&](size_t t) -> const TWords& { return words[t]; }),
            replay::TReplayError);
    }
}

// A block is compressed as a whole, each column over all its ticks: ticks
// that repeat the first cost little more than the first alone.
TEST(BlockCodec, TicksThatRepeatCostLittleMore) {
    const BlockCase c{"still robots", replay::kBlockTicks, 200, {}, {}};
    std::vector<TWords> ticks = makeTicks(c, 3);
    for (TWords& t : ticks) t = ticks.front();
    replay::TBlockPacker packer;
    const size_t one = packer.pack(std::span(ticks).first(1), replay::kInspectorWordCount).size();
    const size_t all = packer.pack(ticks, replay::kInspectorWordCount).size();
    EXPECT_LT(all, one + one / 4) << "one tick " << one << " bytes, 32 of them " << all;
}

// A block's content: its tick count, its sections' word counts, then the
// sections' byte planes. Damaged ones are made by changing it and
// compressing it again.
std::vector<unsigned char> contentOf(const std::vector<unsigned char>& packed) {
    std::vector<unsigned char> raw(ZSTD_getFrameContentSize(packed.data(), packed.size()));
    EXPECT_EQ(ZSTD_decompress(raw.data(), raw.size(), packed.data(), packed.size()), raw.size());
    return raw;
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> out(ZSTD_compressBound(raw.size()));
    out.resize(ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 1));
    return out;
}

void putWord(std::vector<unsigned char>& raw, size_t word, uint32_t value) {
    std::memcpy(raw.data() + 4 * word, &value, 4);
}

uint32_t getWord(const std::vector<unsigned char>& raw, size_t word) {
    uint32_t value;
    std::memcpy(&value, raw.data() + 4 * word, 4);
    return value;
}

TEST(BlockCodec, RefusesBlocksThatCannotBe) {
    const BlockCase c{"deaths", 12, 30, {{3, {2}}}, {}};
    const std::vector<TWords> ticks = makeTicks(c, 11);
    replay::TBlockPacker packer;
    const std::vector<unsigned char> packed = packer.pack(ticks, replay::kInspectorWordCount);
    const std::vector<unsigned char> good = contentOf(packed);
    const size_t sections = 10 + replay::kInspectorWordCount + 1;
    // The first section is the headers, 19 words a tick: its first plane
    // holds the low byte of each leftover.
    const size_t planesAt = 4 * (1 + sections);
    const struct {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
        const char* message;
    } cases[] = {
        {"no ticks", [](auto& raw) { putWord(raw, 0, 0); }, "holds 0 ticks"},
        {"more ticks than a block", [](auto& raw) { putWord(raw, 0, 33); }, "holds 33 ticks"},
        {"fewer ticks than the row says", [](auto& raw) { putWord(raw, 0, 11); }, "not 12"},
        {"cut before its counts", [](auto& raw) { raw.resize(40); }, "too short"},
        {"a section larger than the block", [](auto& raw) { putWord(raw, 3, 0x40000000); }, "do not fit"},
        {"bytes left over",
         [](auto& raw) {
             raw.insert(raw.end(), {0, 0, 0, 0});
         },
         "do not fill"},
        {"the last section one word short",
         [&](auto& raw) {
             // The targets kept as they are, a word fewer.
             ASSERT_GT(getWord(raw, sections), 0u);
             putWord(raw, sections, getWord(raw, sections) - 1);
             raw.resize(raw.size() - 4);
         },
         "fewer words"},
        {"sections that do not line up",
         [](auto& raw) {
             // The x section loses its last word, the ids section takes it.
             putWord(raw, 1 + 2, getWord(raw, 1 + 2) - 1);
             putWord(raw, 1 + 9, getWord(raw, 1 + 9) + 1);
         },
         "the file is damaged"},
        {"a tick of more robots than slots",
         [&](auto& raw) {
             // Tick 0's header word 16 (robots drawn) is a raw count: its
             // top byte made large.
             const size_t headerWords = getWord(raw, 1);
             raw[planesAt + 3 * headerWords + 16] = 0x7F;
         },
         "more robots than the table holds"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<unsigned char> raw = good;
        k.damage(raw);
        const std::vector<unsigned char> bad = compress(raw);
        std::string message;
        try {
            replay::unpackBlock(bad.data(), bad.size(), replay::kInspectorWordCount, 12);
        } catch (const replay::TReplayError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(k.message), std::string::npos) << "message: " << message;
    }
    // Any byte of the content changed: the block reads as some ticks, or is
    // refused; nothing is read or written out of bounds (the sanitizer
    // build watches).
    std::mt19937 random(5);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<unsigned char> raw = good;
        for (int k = 0; k < 1 + round % 4; ++k) raw[random() % raw.size()] ^= uint8_t(1u << (random() % 8));
        const std::vector<unsigned char> bad = compress(raw);
        try {
            for (const TWords& t : replay::unpackBlock(bad.data(), bad.size(), replay::kInspectorWordCount, 12))
                replay::tickFromWords(t, replay::kInspectorWordCount);
        } catch (const replay::TReplayError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    // Bytes that are no zstd frame, or claim more than a block can hold.
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_THROW(replay::unpackBlock(junk, sizeof junk, replay::kInspectorWordCount, 1), replay::TReplayError);
    const std::vector<unsigned char> huge(64u << 20, 0);
    const std::vector<unsigned char> bomb = compress(huge);
    EXPECT_THROW(replay::unpackBlock(bomb.data(), bomb.size(), replay::kInspectorWordCount, 1), replay::TReplayError);
}


// A tick laid out into a buffer that held another tick's words (the packer
// lays out tick after tick into the same two) reads back as that tick
// alone: no word of the tick before is left, whatever the sizes, and the
// brain words of robots the frame has no block for read as 0.
TEST(TickLayout, ReusedBufferHoldsOnlyTheNewTick) {
    struct Shape {
        int drawn, deaths, robots, blocks;  // blocks: whole brains given, -1 for kept words
    };
    const auto frameOf = [](const Shape& s, uint32_t salt, std::vector<int32_t>& ids) {
        TFrame f;
        f.cycle = int32_t(salt);
        f.arena = {0, 25, int32_t(100 + salt), 344};
        f.robotCount = s.robots;
        f.hasStatus = salt % 2 == 1;
        f.status = {int32_t(salt % 7), 1.5f * float(salt), 2.0f, 0.25f, float(salt)};
        f.selectionFrame = {int32_t(salt), 2, 3, 4};
        for (int j = 0; j < s.deaths; ++j) f.deaths.push_back(j);
        for (int i = 0; i < s.drawn; ++i) {
            const float v = float(salt * 1000 + uint32_t(i));
            f.drawn.push_back(
                {v, v + 0.5f, v / 1000.0f, int32_t(salt + uint32_t(i)), i % 3, i % 2 == 0, v - 1.0f, v + 1.0f});
        }
        ids.clear();
        for (int i = 0; i < s.robots; ++i) ids.push_back(int32_t(salt) * 1000 + i);
        if (s.blocks >= 0) {
            for (int i = 0; i < s.blocks; ++i) {
                TBrain b{};
                for (int w = 0; w < replay::kWordsPerBrain; ++w)
                    replay::setBrainWord(b, w, salt * 100000u + uint32_t(i * 1000 + w));
                f.brains.push_back(b);
            }
        } else {
            f.wantsBrainWords = replay::keptBrainWords(replay::kInspectorWordCount);
            for (int i = 0; i < s.robots; ++i)
                for (int k = 0; k < replay::kInspectorWordCount; ++k)
                    f.brainWords.push_back(salt * 100000u + uint32_t(i * 1000 + replay::kInspectorWords[k]));
        }
        return f;
    };
    struct Case {
        const char* name;
        Shape before, now;
        int wordsPerBrain;
    };
    const Case cases[] = {
        {"a smaller tick after a larger", {200, 3, 197, -1}, {50, 1, 49, -1}, replay::kInspectorWordCount},
        {"a larger tick after a smaller", {10, 0, 10, -1}, {120, 4, 116, -1}, replay::kInspectorWordCount},
        {"the same size", {80, 2, 78, -1}, {80, 2, 78, -1}, replay::kInspectorWordCount},
        {"whole blocks for some robots only", {60, 0, 60, 60}, {60, 0, 60, 20}, replay::kWordsPerBrain},
        {"no blocks after whole blocks", {30, 1, 29, 29}, {30, 1, 29, 0}, replay::kInspectorWordCount},
        {"an empty table after a full one", {200, 0, 200, -1}, {0, 0, 0, -1}, replay::kInspectorWordCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> idsBefore, ids;
        const TFrame before = frameOf(c.before, 7, idsBefore);
        const TFrame now = frameOf(c.now, 9, ids);
        TWords reused, fresh;
        replay::frameWords(before, idsBefore, c.wordsPerBrain, reused);
        replay::frameWords(now, ids, c.wordsPerBrain, reused);
        replay::frameWords(now, ids, c.wordsPerBrain, fresh);
        EXPECT_EQ(reused, fresh);
        // Read back, it is the frame it was laid out from.
        const replay::TTickRecord back = replay::tickFromWords(reused, c.wordsPerBrain);
        EXPECT_EQ(back.frame.cycle, now.cycle);
        EXPECT_EQ(back.frame.arena, now.arena);
        EXPECT_EQ(back.frame.status, now.status);
        EXPECT_EQ(back.frame.selectionFrame, now.selectionFrame);
        EXPECT_EQ(back.frame.hasStatus, now.hasStatus);
        EXPECT_EQ(back.frame.deaths, now.deaths);
        EXPECT_EQ(back.frame.drawn, now.drawn);
        EXPECT_EQ(back.ids, ids);
        const std::span<const int> kept = replay::keptBrainWords(c.wordsPerBrain);
        ASSERT_EQ(back.brains.size(), ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t k = 0; k < kept.size(); ++k) {
                uint32_t expected = 0u;  // no block for it
                if (c.now.blocks < 0)
                    expected = now.brainWords[i * kept.size() + k];
                else if (i < now.brains.size())
                    expected = replay::brainWord(now.brains[i], kept[k]);
                ASSERT_EQ(replay::brainWord(back.brains[i], kept[k]), expected) << "robot " << i << " word " << kept[k];
            }
    }
}

}  // namespace
}  // namespace quarvex::test
