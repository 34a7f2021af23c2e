/*
 * Copies a brain block in runs of 64 bytes and stores a run only if some byte in it differs. Three
 * versions do the same work with plain memory calls, SSE2 or AVX2; chooseCopy picks one, and each
 * copyChangedLines specialisation keeps its pick for the life of the process. Each version first
 * takes a run of `from` into a local buffer or registers, then compares and stores from there,
 * because another process may be writing `from` meanwhile.
 */
#include "plugin/guard/changed_lines.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quarvex {

namespace {

constexpr std::size_t kRun = 64;
constexpr std::size_t kWholeRuns = sizeof(QuarvexBrain) / kRun;  // 6, then 48 bytes
// copySse2 counts whole 16-byte pieces, so any remainder would silently stay uncopied.
static_assert(sizeof(QuarvexBrain) % 16 == 0, "a brain block is whole 16-byte pieces");

// Whether run r (from 0) is one of those copyChangedLines<Which> covers.
constexpr bool covers(TRuns which, std::size_t r) { return which == TRuns::all || r == 0 || r == kWholeRuns; }

// Any machine: one run at a time through a buffer of this process's own.
template <TRuns Which>
void copyPortable(const QuarvexBrain& from, QuarvexBrain& to) {
    const auto* f = reinterpret_cast<const unsigned char*>(&from);
    auto* t = reinterpret_cast<unsigned char*>(&to);
    for (std::size_t at = 0; at < sizeof(QuarvexBrain); at += kRun) {
        if (!covers(Which, at / kRun)) continue;
        const std::size_t n = std::min(kRun, sizeof(QuarvexBrain) - at);
        unsigned char run[kRun];
        std::memcpy(run, f + at, n);
        if (std::memcmp(run, t + at, n) != 0) std::memcpy(t + at, run, n);
    }
}

#if defined(__x86_64__)
// Every x86-64 has SSE2: four 16-byte registers a run.
template <TRuns Which>
void copySse2(const QuarvexBrain& from, QuarvexBrain& to) {
    const auto* f = reinterpret_cast<const __m128i*>(&from);
    auto* t = reinterpret_cast<__m128i*>(&to);
    constexpr std::size_t kPieces = sizeof(QuarvexBrain) / 16;
    for (std::size_t p = 0; p < kPieces; p += 4) {
        if (!covers(Which, p / 4)) continue;
        // The block's 6 * 64 + 48 = 432 bytes make 27 pieces: six runs of four, then run 6 at p =
        // 24 with only three.
        const std::size_t n = std::min<std::size_t>(4, kPieces - p);
        __m128i v[4];
        // Starts with all bits set and loses those of each byte that differs, so a mask of 0xFFFF
        // means that all n pieces match.
        __m128i same = _mm_set1_epi8(-1);
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = _mm_loadu_si128(f + p + i);
            same = _mm_and_si128(same, _mm_cmpeq_epi8(v[i], _mm_loadu_si128(t + p + i)));
        }
        if (_mm_movemask_epi8(same) == 0xFFFF) continue;
        for (std::size_t i = 0; i < n; ++i) _mm_storeu_si128(t + p + i, v[i]);
    }
}

// Two 32-byte registers a run, where the processor has them.
template <TRuns Which>
__attribute__((target("avx2"))) void copyAvx2(const QuarvexBrain& from, QuarvexBrain& to) {
    // The target attribute lets these instructions compile in a build for plain x86-64, so a
    // caller has to make sure first that the processor has AVX2.
    const auto* f = reinterpret_cast<const unsigned char*>(&from);
    auto* t = reinterpret_cast<unsigned char*>(&to);
    for (std::size_t r = 0; r < kWholeRuns; ++r) {
        if (!covers(Which, r)) continue;
        const std::size_t at = r * kRun;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + at + 32));
        const __m256i same =
            _mm256_and_si256(_mm256_cmpeq_epi8(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at))),
                             _mm256_cmpeq_epi8(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at + 32))));
        if (_mm256_movemask_epi8(same) == -1) continue;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + at), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + at + 32), b);
    }
    // The last 48 bytes: the commands and the memory words before them.
    const std::size_t at = kWholeRuns * kRun;
    // covers is not asked here, since the last run belongs to both choices. The fixed 32 + 16
    // bytes fit a remainder of exactly 48: a change to the block's size has to be followed here.
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + at + 32));
    const __m256i sameA = _mm256_cmpeq_epi8(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at)));
    const __m128i sameB = _mm_cmpeq_epi8(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 32)));
    if (_mm256_movemask_epi8(sameA) == -1 && _mm_movemask_epi8(sameB) == 0xFFFF) return;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + at), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + at + 32), b);
}
#endif

template <TRuns Which>
TLineCopy chooseCopy() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") ? copyAvx2<Which> : copySse2<Which>;
#else
    return copyPortable<Which>;
#endif
}

}  // namespace

template <>
void copyChangedLines<TRuns::all>(const QuarvexBrain& from, QuarvexBrain& to) {
    // A local static is initialised once, on the first call, even when several threads arrive
    // together; later calls just go through the pointer.
    static const TLineCopy copy = chooseCopy<TRuns::all>();
    copy(from, to);
}

template <>
void copyChangedLines<TRuns::tick>(const QuarvexBrain& from, QuarvexBrain& to) {
    static const TLineCopy copy = chooseCopy<TRuns::tick>();
    copy(from, to);
}

std::vector<TLineCopier> lineCopiers(TRuns which) {
    const bool all = which == TRuns::all;
    std::vector<TLineCopier> copiers{{"portable", all ? copyPortable<TRuns::all> : copyPortable<TRuns::tick>}};
#if defined(__x86_64__)
    copiers.push_back({"sse2", all ? copySse2<TRuns::all> : copySse2<TRuns::tick>});
    // Only this version needs a test: on a processor without AVX2, calling it would raise an
    // illegal instruction.
    if (__builtin_cpu_supports("avx2")) copiers.push_back({"avx2", all ? copyAvx2<TRuns::all> : copyAvx2<TRuns::tick>});
#endif
    return copiers;
}

}  // namespace quarvex
