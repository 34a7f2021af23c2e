#include "allocation_cap.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quarvex::test {

namespace {

std::atomic<size_t> cap{0};
std::atomic<size_t> largest{0};
// Bytes held now, and the most held since the last takePeakAllocated.
std::atomic<int64_t> held{0};
std::atomic<int64_t> peak{0};
std::atomic<int64_t> lastHeld{0};

void raise(std::atomic<int64_t>& to, int64_t value) {
    int64_t seen = to.load(std::memory_order_relaxed);
    while (value > seen && !to.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {}
}

void* allocate(size_t size) {
    const size_t limit = cap.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit) throw std::bad_alloc();
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
    // malloc(0) may return null; new never does.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    const int64_t bytes = int64_t(malloc_usable_size(p));
    raise(peak, held.fetch_add(bytes, std::memory_order_relaxed) + bytes);
    return p;
}

void release(void* p) {
    if (p) held.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void capAllocations(size_t bytes) { cap.store(bytes, std::memory_order_relaxed); }

size_t takeLargestAllocation() { return largest.exchange(0, std::memory_order_relaxed); }

size_t takePeakAllocated() {
    const int64_t now = held.load(std::memory_order_relaxed);
    const int64_t most = peak.exchange(now, std::memory_order_relaxed);
    return size_t(std::max<int64_t>(most - lastHeld.exchange(now, std::memory_order_relaxed), 0));
}

}  // namespace quarvex::test

// The plain forms only; the nothrow and sized forms of the standard library
// call these, the aligned ones keep their own pair.
void* operator new(size_t size) { return quarvex::test::allocate(size); }
void* operator new[](size_t size) { return quarvex::test::allocate(size); }
void operator delete(void* p) noexcept { quarvex::test::release(p); }
void operator delete[](void* p) noexcept { quarvex::test::release(p); }
void operator delete(void* p, size_t) noexcept { quarvex::test::release(p); }
void operator delete[](void* p, size_t) noexcept { quarvex::test::release(p); }
