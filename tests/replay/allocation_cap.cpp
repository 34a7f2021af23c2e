#include "allocation_cap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace quarvex::test {

namespace {

std::atomic<size_t> cap{0};
std::atomic<size_t> largest{0};

void* allocate(size_t size) {
    const size_t limit = cap.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit) throw std::bad_alloc();
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null; new never does.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void capAllocations(size_t bytes) { cap.store(bytes, std::memory_order_relaxed); }

size_t takeLargestAllocation() { return largest.exchange(0, std::memory_order_relaxed); }

}  // namespace quarvex::test

// The plain forms only; the nothrow and sized forms of the standard library
// call these, the aligned ones keep their own pair.
void* operator new(size_t size) { return quarvex::test::allocate(size); }
void* operator new[](size_t size) { return quarvex::test::allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
