#include "huge_pages.h"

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
    mapping_ = p;
    mappingSize_ = mappingSize;
    base_ = reinterpret_cast<unsigned char*>(roundUp(reinterpret_cast<uintptr_t>(p), kHugePage));
    size_ = size;
    // A hint: a system that keeps huge pages off, or has none free, gives
    // ordinary ones.
    madvise(base_, size_, MADV_HUGEPAGE);
}

THugePages::~THugePages() { release(); }

THugePages::THugePages(THugePages&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)),
      base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

THugePages& THugePages::operator=(THugePages&& other) noexcept {
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingSize_ = std::exchange(other.mappingSize_, 0);
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void THugePages::release() {
    if (mapping_) munmap(mapping_, mappingSize_);
    mapping_ = nullptr;
    mappingSize_ = size_ = 0;
    base_ = nullptr;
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
