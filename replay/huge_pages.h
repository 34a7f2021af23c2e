// Memory taken from the system in huge pages where it gives them, and made
// resident before it is written.
//
// A recording touches megabytes of new memory in its first milliseconds
// (its batches, each packer's block buffers), and a page's first touch is
// a fault, on a virtual machine a dear one: in a battle of a few thousand
// ticks the tick's thread waited for packers still faulting their buffers
// in. A huge page takes one fault per 2 MB; where the system has none to
// give, making a range resident at once still costs less than touching
// its pages (docs/benchmarks.md, "Recording").
#pragma once

#include <cstddef>

namespace quarvex::replay {

class THugePages {
public:
    THugePages() = default;
    // Reserves at least that many bytes, none resident yet; empty (size 0)
    // when the system gives none.
    explicit THugePages(size_t bytes);
    ~THugePages();
    THugePages(THugePages&& other) noexcept;
    THugePages& operator=(THugePages&& other) noexcept;
    THugePages(const THugePages&) = delete;
    THugePages& operator=(const THugePages&) = delete;

    unsigned char* data() const { return base_; }
    size_t size() const { return size_; }
    // Makes bytes from to to resident without changing any of them: a
    // thread may be writing next to the range, or in it.
    void populate(size_t from, size_t to);

private:
    void release();

    unsigned char* base_ = nullptr;  // on a huge-page boundary
    size_t size_ = 0;
};

}  // namespace quarvex::replay
