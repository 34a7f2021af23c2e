#include "replay/huge_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quarvex::replay {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

THugePages::THugePages(size_t bytes) {
    if (bytes == 0) return;
    const size_t size = roundUp(bytes, kHugePage);
    // One huge page more, to start on a boundary: a huge page is only ever
    // made of an aligned 2 MB.
    const size_t mappingSize = size + kHugePage;
    void* p = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    // The piece on the boundary is kept; what lies either side of it goes
    // back, so that the process holds no more address space than it asked
    // for (a limit on it is how memory is capped for a program).
    auto* const start = static_cast<unsigned char*>(p);
    base_ = reinterpret_cast<unsigned char*>(roundUp(reinterpret_cast<uintptr_t>(start), kHugePage));
    size_ = size;
    if (base_ > start) munmap(start, size_t(base_ - start));
    if (start + mappingSize > base_ + size_) munmap(base_ + size_, size_t(start + mappingSize - (base_ + size_)));
    // A hint: a system that keeps huge pages off, or has none free, gives
    // ordinary ones.
    madvise(base_, size_, MADV_HUGEPAGE);
}

THugePages::~THugePages() { release(); }

THugePages::THugePages(THugePages&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}

THugePages& THugePages::operator=(THugePages&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void THugePages::release() {
    if (base_) munmap(base_, size_);
    base_ = nullptr;
    size_ = 0;
}

void THugePages::populate(size_t from, size_t to) {
    to = std::min(to, size_);
    if (!base_ || to <= from) return;
    const size_t first = from / kPage * kPage;
    const size_t bytes = roundUp(to, kPage) - first;
#ifdef MADV_POPULATE_WRITE
    if (madvise(base_ + first, bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
    // A kernel without it: each page is read and written back through an
    // atomic add of zero, which leaves a byte another thread writes alone.
    for (size_t at = first; at < first + bytes; at += kPage)
        __atomic_fetch_add(base_ + at, static_cast<unsigned char>(0), __ATOMIC_RELAXED);
}

}  // namespace quarvex::replay
