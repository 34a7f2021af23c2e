// Copies with stores that bypass the cache, for data that one thread writes
// and another reads later: the writer neither takes the destination's lines
// from the reader's core nor evicts its own working set for them. Used where
// the tick hands its frame's data to a recording's threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvex {

// Copies bytes from `from` to `to`; streamed in 64-byte pieces where `to`
// is 16-byte aligned, the rest with ordinary stores. The streamed stores
// reach memory before another thread may read them only after a fence
// (streamFence), which the hand-over to that thread makes.
inline void streamCopy(void* to, const void* from, size_t bytes) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    size_t done = 0;
#if defined(__SSE2__)
    if (reinterpret_cast<uintptr_t>(out) % 16 == 0) {
        for (; done + 64 <= bytes; done += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + done), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + 48), d);
        }
    }
#endif
    // Nothing left, the pointers may be null: no call with them.
    if (done < bytes) std::memcpy(out + done, in + done, bytes - done);
}

// Orders every streamed store before the stores that follow it, such as
// the unlocking of a mutex that hands the data over.
inline void streamFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace quarvex
