#include "replay/block_guesses.h"

#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace quarvex::replay {

float distance(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float d2 = dx * dx + dy * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(d2)));
}

namespace {

// Four lanes of each: the vectors relativeBearings works in. They never
// cross a call: every helper is inlined (the warning about passing wide
// vectors without AVX is moot).
#pragma GCC diagnostic ignored "-Wpsabi"
using TDoubles = double __attribute__((vector_size(32)));
using TFloats = float __attribute__((vector_size(16)));
using TLaneMasks = int32_t __attribute__((vector_size(16)));

namespace plain {
[[gnu::always_inline]] inline TDoubles wide(TFloats f) { return __builtin_convertvector(f, TDoubles); }
#include "replay/block_guesses_lanes.inc"
}  // namespace plain

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
// One instruction, which the compiler does not pick for the general
// conversion.
[[gnu::always_inline]] inline TDoubles wide(TFloats f) { return _mm256_cvtps_pd(f); }
#include "replay/block_guesses_lanes.inc"
}  // namespace avx2
#pragma GCC pop_options

}  // namespace

void relativeBearings(const float* seerX, const float* seerY, const float* seerHeading, const bool* seerLower,
                      const float* seenX, const float* seenY, float* bearings, size_t count, bool widest) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const auto bearingsOf = widest && avx2 ? &avx2::relativeBearings : &plain::relativeBearings;
    bearingsOf(seerX, seerY, seerHeading, seerLower, seenX, seenY, bearings, count);
}

}  // namespace quarvex::replay
