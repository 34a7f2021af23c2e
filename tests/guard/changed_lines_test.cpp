#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/guard/changed_lines.h"

namespace quarvex::test {
namespace {

// A block between guard bytes, in a buffer whose alignment can be chosen:
// the area's blocks start on a cache line, the world's anywhere.
struct TGuardedBlock {
    static constexpr std::size_t kGuard = 64;
    explicit TGuardedBlock(std::size_t offset) : offset(offset), bytes(kGuard * 2 + sizeof(QuarvexBrain) + 64, 0xA5) {}
    QuarvexBrain& block() { return *reinterpret_cast<QuarvexBrain*>(start()); }
    unsigned char* start() { return aligned() + kGuard + offset; }
    unsigned char* aligned() {
        auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
        return bytes.data() + (64 - at % 64) % 64;
    }
    bool guardsIntact() {
        for (unsigned char* p = aligned(); p < start(); ++p)
            if (*p != 0xA5) return false;
        for (unsigned char* p = start() + sizeof(QuarvexBrain); p < start() + sizeof(QuarvexBrain) + kGuard; ++p)
            if (*p != 0xA5) return false;
        return true;
    }
    std::size_t offset;
    std::vector<unsigned char> bytes;
};

void fillWords(QuarvexBrain& b, uint32_t seed) {
    auto* w = reinterpret_cast<uint32_t*>(&b);
    for (int i = 0; i < QUARVEX_BRAIN_WORDS; ++i) w[i] = seed * 2654435761u + static_cast<uint32_t>(i);
}

struct TChange {
    const char* name;
    std::vector<int> bytes;  // byte offsets of the block that differ; -1: every byte
};

// Every way to copy, all runs or the tick's two, every kind of difference,
// blocks on a line and off it: the copy gives the source's bytes exactly
// where it covers, keeps the rest, and writes nothing outside the block
// (the last run is 48 bytes, not 64).
TEST(CopyChangedLines, GivesTheSourceExactlyAndWritesNothingOutsideTheBlock) {
    const TChange changes[] = {
        {"nothing", {}},
        {"first byte", {0}},
        {"last byte", {431}},
        {"a sense and a command", {20, 400}},
        {"one byte in every run", {5, 70, 130, 200, 260, 330, 390}},
        {"the 48-byte tail only", {384, 399, 415}},
        {"a memory word", {52 + 4 * 40}},
        {"everything", {-1}},
    };
    for (const TRuns runs : {TRuns::all, TRuns::tick}) {
        for (const TLineCopier& copier : lineCopiers(runs)) {
            for (const TChange& change : changes) {
                for (std::size_t fromOffset : {std::size_t{0}, std::size_t{4}}) {
                    for (std::size_t toOffset : {std::size_t{0}, std::size_t{8}}) {
                        SCOPED_TRACE(std::string(runs == TRuns::all ? "all runs, " : "tick runs, ") + copier.name +
                                     ", " + change.name + ", offsets " + std::to_string(fromOffset) + "/" +
                                     std::to_string(toOffset));
                        TGuardedBlock from(fromOffset), to(toOffset);
                        fillWords(to.block(), 7);
                        std::memcpy(&from.block(), &to.block(), sizeof(QuarvexBrain));
                        auto* f = reinterpret_cast<unsigned char*>(&from.block());
                        for (int at : change.bytes) {
                            if (at < 0)
                                fillWords(from.block(), 99);
                            else
                                f[at] ^= 0x5A;
                        }
                        const QuarvexBrain source = from.block();
                        // The tick runs: the first 64 bytes and the last 48;
                        // the memory between keeps what `to` held.
                        QuarvexBrain expected = source;
                        if (runs == TRuns::tick)
                            std::memcpy(reinterpret_cast<unsigned char*>(&expected) + 64,
                                        reinterpret_cast<const unsigned char*>(&to.block()) + 64, 384 - 64);
                        copier.copy(from.block(), to.block());
                        EXPECT_EQ(std::memcmp(&to.block(), &expected, sizeof expected), 0);
                        EXPECT_EQ(std::memcmp(&from.block(), &source, sizeof source), 0) << "the source changed";
                        EXPECT_TRUE(to.guardsIntact()) << "wrote outside the block";
                        EXPECT_TRUE(from.guardsIntact());
                    }
                }
            }
        }
    }
}

// The chosen way is one of those on offer and gives the same bytes.
TEST(CopyChangedLines, TheChosenWayAgreesWithEveryOther) {
    QuarvexBrain from{}, expected{};
    fillWords(from, 3);
    for (const TLineCopier& copier : lineCopiers()) {
        QuarvexBrain to{};
        fillWords(to, 4);
        copier.copy(from, to);
        EXPECT_EQ(std::memcmp(&to, &from, sizeof to), 0) << copier.name;
    }
    copyChangedLines(from, expected);
    EXPECT_EQ(std::memcmp(&expected, &from, sizeof from), 0);
}

}  // namespace
}  // namespace quarvex::test
