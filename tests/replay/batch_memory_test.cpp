// The recorder's memory: pieces handed out of one block of huge pages, and
// pages made resident without a byte of them changing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "replay/batch_memory.h"
#include "replay/huge_pages.h"

namespace quarvex {
namespace {

// Pieces of every size and alignment come out of the block, each on a
// cache line of its own and clear of the others, until it is used up; the
// ones after that come from the heap, and all of them can be written whole
// and given back (the sanitizer build checks the heap's).
TEST(BatchMemory, HandsOutDisjointAlignedPiecesThenTheHeap) {
    struct Piece {
        size_t bytes, alignment;
    };
    const struct {
        const char* name;
        size_t capacity;
        std::vector<Piece> pieces;
    } cases[] = {
        {"a batch's buffers", 1 << 20, {{6400, 4}, {16800, 4}, {800, 4}, {6400, 8}, {16800, 4}}},
        {"alignments past a line", 1 << 20, {{10, 1}, {100, 128}, {7, 4096}, {1, 1}}},
        {"the block runs out", 1 << 20, {{1500000, 4}, {600000, 4}, {2000000, 16}, {64, 8}, {3000000, 4}}},
        {"nothing reserved", 0, {{100, 4}, {5000, 64}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replay::TBatchMemory memory(c.capacity);
        EXPECT_GE(memory.capacity(), c.capacity);
        struct Out {
            unsigned char* p;
            size_t bytes, alignment;
        };
        std::vector<Out> out;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const Piece& piece = c.pieces[i];
            memory.populateNext(piece.bytes);
            auto* p = static_cast<unsigned char*>(memory.allocate(piece.bytes, piece.alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % std::max<size_t>(piece.alignment, 64), 0u) << "piece " << i;
            std::fill(p, p + piece.bytes, static_cast<unsigned char>(i + 1));
            out.push_back({p, piece.bytes, piece.alignment});
        }
        EXPECT_LE(memory.used(), memory.capacity());
        // Every piece still holds its own bytes: none overlaps another.
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(std::all_of(out[i].p, out[i].p + out[i].bytes, [&](unsigned char b) { return b == i + 1; }))
                << "piece " << i;
        for (const Out& o : out) memory.deallocate(o.p, o.bytes, o.alignment);
    }
}

// Making pages resident changes no byte, written before or meanwhile by
// another thread, whatever range is asked for.
TEST(HugePages, PopulatingLeavesEveryByteAsItWas) {
    replay::THugePages pages(3 << 20);
    ASSERT_GE(pages.size(), size_t(3) << 20);
    const size_t size = pages.size();
    unsigned char* p = pages.data();
    for (size_t i = 0; i < size; i += 997) p[i] = static_cast<unsigned char>(i * 31 + 7);
    const struct {
        size_t from, to;
    } ranges[] = {{0, 1}, {5, 4100}, {4096, 8192}, {size - 10, size + 5000}, {100, 50}, {0, size}};
    for (const auto& r : ranges) pages.populate(r.from, r.to);
    size_t wrong = 0;
    for (size_t i = 0; i < size; i += 997) wrong += p[i] != static_cast<unsigned char>(i * 31 + 7);
    EXPECT_EQ(wrong, 0u);

    // A thread writing bytes in the pages being made resident keeps them.
    replay::THugePages fresh(2 << 20);
    std::atomic<bool> go{false};
    std::thread writer([&] {
        while (!go.load()) {}
        for (size_t i = 1; i < fresh.size(); i += 4096) fresh.data()[i] = 0xA5;
    });
    go = true;
    fresh.populate(0, fresh.size());
    writer.join();
    size_t lost = 0;
    for (size_t i = 1; i < fresh.size(); i += 4096) lost += fresh.data()[i] != 0xA5;
    EXPECT_EQ(lost, 0u);
}

}  // namespace
}  // namespace quarvex
