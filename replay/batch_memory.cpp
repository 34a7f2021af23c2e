#include "replay/batch_memory.h"

#include <algorithm>

namespace quarvex::replay {

namespace {

// Every piece starts on a cache line of its own: the tick's thread streams
// into one batch while a packer reads another.
constexpr size_t kLine = 64;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

void* TBatchMemory::do_allocate(size_t bytes, size_t alignment) {
    const size_t align = std::max(alignment, kLine);
    const size_t size = pages_.size();
    size_t used = used_.load(std::memory_order_relaxed);
    while (pages_.data()) {
        const size_t start = roundUp(used, align);
        if (start > size || bytes > size - start) break;
        if (used_.compare_exchange_weak(used, start + bytes, std::memory_order_relaxed)) return pages_.data() + start;
    }
    // The piece is used up (a table grown past what the batches were sized
    // for): the heap.
    return std::pmr::new_delete_resource()->allocate(bytes, align);
}

void TBatchMemory::do_deallocate(void* p, size_t bytes, size_t alignment) {
    const auto* q = static_cast<const unsigned char*>(p);
    // Pieces of the block are given back only with the whole block.
    if (pages_.data() && q >= pages_.data() && q < pages_.data() + pages_.size()) return;
    std::pmr::new_delete_resource()->deallocate(p, bytes, std::max(alignment, kLine));
}

}  // namespace quarvex::replay
