// Bringing one brain block up to date with another by writing only the
// 16-byte pieces that differ. A piece left alone keeps its cache line where
// it is: shared between host and worker rather than pulled from one core's
// cache to the other's every tick.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quarvex_brain.h"

namespace quarvex {

inline constexpr std::size_t kPieceBytes = 16;
static_assert(sizeof(QuarvexBrain) % kPieceBytes == 0, "a brain block is whole pieces");

// Makes `to` equal to `from`, word for word, storing only the pieces that
// differ. Each piece of `from` is read once and the bytes compared are the
// bytes stored: a process that writes `from` meanwhile can change what
// arrives, never make a compared piece arrive other than as read.
inline void copyChangedPieces(const QuarvexBrain& from, QuarvexBrain& to) {
    const auto* f = reinterpret_cast<const unsigned char*>(&from);
    auto* t = reinterpret_cast<unsigned char*>(&to);
    for (std::size_t at = 0; at < sizeof(QuarvexBrain); at += kPieceBytes) {
#if defined(__SSE2__)
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + at));
        const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(piece, held)) != 0xFFFF)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + at), piece);
#else
        unsigned char piece[kPieceBytes];
        std::memcpy(piece, f + at, kPieceBytes);
        if (std::memcmp(piece, t + at, kPieceBytes) != 0) std::memcpy(t + at, piece, kPieceBytes);
#endif
    }
}

// Asks for the lines of a block that move between host and worker every
// tick (the senses' and the commands'), a few blocks ahead of their use: a
// block's worth of comparisons is too long for the processor to reach the
// next block's loads by itself, so without this the lines arrive one by one.
inline constexpr int kPrefetchAhead = 6;
template <int ForWriting>
inline void prefetchTickLines(const QuarvexBrain& block) {
    const auto* b = reinterpret_cast<const char*>(&block);
    __builtin_prefetch(b, ForWriting);
    __builtin_prefetch(b + offsetof(QuarvexBrain, fwd), ForWriting);
}

}  // namespace quarvex
