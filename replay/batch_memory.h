// The memory a recording's batches are made of: one piece of huge pages
// (huge_pages.h), handed out by bumping an offset, each batch's share made
// resident by the thread that makes the batch, before the tick fills it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory_resource>

#include "replay/huge_pages.h"

namespace quarvex::replay {

class TBatchMemory final : public std::pmr::memory_resource {
public:
    // Reserves that many bytes. Never fails for want of them: what the
    // piece cannot give comes from the heap.
    explicit TBatchMemory(size_t bytes) : pages_(bytes) {}

    // Makes the next `bytes` to be handed out resident, on the calling
    // thread, so that the thread that fills them does not fault.
    void populateNext(size_t bytes) {
        const size_t from = used_.load(std::memory_order_relaxed);
        pages_.populate(from, from + bytes);
    }

    // Bytes handed out of the piece so far, and its size.
    size_t used() const { return used_.load(std::memory_order_relaxed); }
    size_t capacity() const { return pages_.size(); }

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    THugePages pages_;
    std::atomic<size_t> used_{0};
};

}  // namespace quarvex::replay
