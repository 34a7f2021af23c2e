// Index (search for "[SECTION]"):
//   The arc tangent's certificate
//   The cosine and sine's certificate
//   The bracket: when the fast result is the library's
//   Tables: atan(k/32), sin(j pi/32)
//   The library calls the fast paths fall back on
//   Many arc tangents at once: scalar and AVX2
//   Many directions at once: scalar and AVX2
//   The entry points: the widest loop this processor runs
//
// The tables of the certified evaluations, the library calls they fall back
// on, and why the certificates hold.
//
// Notation: u_ = 2^-53, the relative rounding error of one double
// operation; "x is exact" means the double operation rounds nothing.
// Every bound below is taken generously.
//
// [SECTION] The arc tangent's certificate
// ARC TANGENT, fastAtan2(y, x), x and y finite non-zero floats (the axes
// take the values prescribed for them, see fastAtan2).
//
// 1. Reduction. lo <= hi are |x| and |y|; t = lo / hi lies in (0, 1]. The
//    float ratio is within 2^-24 of t and k = trunc(32 ratio + 0.5) is
//    within 0.5 + 2^-19 of 32 ratio, so c = k / 32 (0 <= k <= 32) has
//    |t - c| <= 2^-6 (1 + 2^-17). With u = (t - c) / (1 + t c),
//    atan(t) = atan(c) + atan(u) (t c > -1), and |u| <= |t - c|.
// 2. u is the quotient of N = lo - c hi and D = hi + c lo, and both are
//    exact: c has at most 6 significant bits and lo, hi 24, so c hi and
//    c lo are exact; for k = 0 they are 0; for k >= 1, t > 1/64.1, so lo
//    and hi are within a factor 2^7 of each other and every term is a
//    multiple of the last place of hi / 2^12 below 4 hi: fewer than 40
//    bits. Only the division rounds: u' = u (1 + d), |d| <= u_.
// 3. atan(u) = u - u^3/3 + u^5/5 - u^7/7 + ..., an alternating series of
//    falling terms: stopping after u^7/7 leaves at most |u|^9/9 <=
//    2^-57 |u|. The correction u^3 (...) is below 2^-13 |u| and carries a
//    relative error under 8 u_ (coefficients, products, sums): 2^-63 |u|.
//    |atan(u') - atan(u)| <= |u' - u| <= u_ |u|, and the last sum rounds by
//    u_ |atanU|. In all, |atanU - atan(u)| <= 2^-51.9 |u|.
// 4. a = T_k + atanU, T_k the table entry (within u_ atan(c)), rounds by
//    u_ |a|. With v = atan(t): atan(c) <= v + |u|, and |u| <= 1.02 v (for
//    k >= 1, v >= atan(1/64.1) > |u| / 1.02; for k = 0, u = t <= 1.0002 v).
//    So |a - v| <= (2.02 + 2.07 * 1.02 + 1.001) u_ v < 2^-50 v.
// 5. The octant and quadrant: pi/2 - a with v <= pi/4 gives a result of at
//    least pi/4 with at most 2^-50 pi/4 + u_ (pi/2 rounded) + u_ pi/2 (the
//    difference rounded) of error: under 2^-49 of the result. pi - that,
//    for x < 0, gives at least pi/2 with at most 2^-49 pi/2 + 2 u_ + u_ pi
//    of error: under 2^-48 of the result. Negation is exact.
// So |a - atan2(y, x)| <= 2^-47 |atan2(y, x)|.
//
// [SECTION] The cosine and sine's certificate
// COSINE AND SINE, fastDirection(h), h a float with 0 < |h| <= 512.
//
// 1. Reduction. j = round(h * fl(32/pi)), |j| <= 5216 < 2^13, so
//    |h - j pi/32| <= (0.5 + 2^-39) pi/32 < 0.0491. P1 = pi/32 to 40 bits
//    (last place 2^-43): j P1 is exact (13 + 40 bits); for j != 0, |h| >
//    0.049 > 2^-5, so h is a multiple of 2^-28, and h - j P1, below 2^-4
//    and a multiple of 2^-43, is exact. P2 = fl(pi/32 - P1), with
//    |pi/32 - P1| <= 2^-44, is within 2^-97 of it, and j P2 rounds by at
//    most 2^-84. So r is within u_ |r| + 2^-83 of h - j pi/32.
// 2. sin r = r - r^3/6 + r^5/120 - r^7/5040 + ... stops with an error of at
//    most |r|^9/9! < 2^-53 |r|; cos r - 1 = -r^2/2 + ... + r^8/40320 with at
//    most r^10/10! < 2^-65. With the rounding of r^2, the products and the
//    sums, sinR is within 4 u_ |r| + 2^-83 of sin(r_true) and cosRMinus1
//    within 2^-58 of cos(r_true) - 1 (it is below 0.0013).
// 3. sin h = sin(j pi/32) cos r + cos(j pi/32) sin r, and as computed
//    s = S + (S (cos r - 1) + C sin r), with S and C the table entries
//    (within u_ of the true values, or exact at 0 and +-1).
//    - When j pi/32 is a multiple of pi, S = 0 and C = +-1 exactly: s =
//      +-sinR, within 4 u_ |sin h| (1.01) + 2^-83.
//    - Otherwise h is at least pi/64 - 0.0001 away from every multiple of
//      pi, so |sin h| > 0.049. The error of s is at most u_ (S) + 2^-58 +
//      0.0492 u_ (C) + 4 u_ 0.0492 (sinR) + 3 u_ 0.0505 (the products and
//      inner sum) + u_ (the outer sum) < 2^-51.6, under 2^-47 |sin h|.
//    The cosine is the same with the roles of S and C swapped.
// So |a - true| <= 2^-47 |true| + 2^-82 for both.
//
// [SECTION] The bracket: when the fast result is the library's
// THE BRACKET. Let L be the library's double, allowed to be up to 2^-44
// |true| from the true value (a few hundred units in its last place; the
// library claims less than one). Then |L - a| <= (2^-47 + 2^-44) |true| +
// 2^-82 (1.001), and |true| <= |a| (1 + 2^-46). The certificate takes
// e = 2^-43 |a| (+ 2^-80 for cos and sin), and computing a - e and a + e
// rounds each by at most 2^-53 |a| (2^-52 with e): the doubles computed
// still bracket L with room to spare. Rounding to float is monotonic, so
// when both ends give the same float, so does L. A bracket this narrow
// spans a float rounding boundary for about one input in 2^18.
#include "engine/float_trig.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// [SECTION] Tables: atan(k/32), sin(j pi/32)
namespace quarvex::float_trig::detail {

const double kAtanOf32nds[33] = {
    0x0.0p+0,
    0x1.ffd55bba97625p-6,
    0x1.ff55bb72cfdeap-5,
    0x1.7ee182602f10fp-4,
    0x1.fd5ba9aac2f6ep-4,
    0x1.3d6eee8c6626cp-3,
    0x1.7b97b4bce5b02p-3,
    0x1.b90d7529260a2p-3,
    0x1.f5b75f92c80ddp-3,
    0x1.18bf5a30bf178p-2,
    0x1.362773707ebccp-2,
    0x1.530ad9951cd4ap-2,
    0x1.6f61941e4def1p-2,
    0x1.8b24d394a1b25p-2,
    0x1.a64eec3cc23fdp-2,
    0x1.c0db4c94ec9f0p-2,
    0x1.dac670561bb4fp-2,
    0x1.f40dd0b541418p-2,
    0x1.0657e94db30d0p-1,
    0x1.1255d9bfbd2a9p-1,
    0x1.1e00babdefeb4p-1,
    0x1.2958e59308e31p-1,
    0x1.345f01cce37bbp-1,
    0x1.3f13fb89e96f4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.538f57b89061fp-1,
    0x1.5d58987169b18p-1,
    0x1.66d663923e087p-1,
    0x1.700a7c5784634p-1,
    0x1.78f6bbd5d315ep-1,
    0x1.819d0b7158a4dp-1,
    0x1.89ff5ff57f1f8p-1,
    0x1.921fb54442d18p-1,
};

// A quarter period rising, falling, the negative half, and one more
// quarter so that cos(j pi/32) = sin((j + 16) pi/32) reads on for j < 64.
const double kSinOf32ndPi[80] = {
    0x0p+0,
    0x1.917a6bc29b42cp-4,
    0x1.8f8b83c69a60bp-3,
    0x1.294062ed59f06p-2,
    0x1.87de2a6aea963p-2,
    0x1.e2b5d3806f63bp-2,
    0x1.1c73b39ae68c8p-1,
    0x1.44cf325091dd6p-1,
    0x1.6a09e667f3bcdp-1,
    0x1.8bc806b151741p-1,
    0x1.a9b66290ea1a3p-1,
    0x1.c38b2f180bdb1p-1,
    0x1.d906bcf328d46p-1,
    0x1.e9f4156c62ddap-1,
    0x1.f6297cff75cb0p-1,
    0x1.fd88da3d12526p-1,
    0x1.0000000000000p+0,
    0x1.fd88da3d12526p-1,
    0x1.f6297cff75cb0p-1,
    0x1.e9f4156c62ddap-1,
    0x1.d906bcf328d46p-1,
    0x1.c38b2f180bdb1p-1,
    0x1.a9b66290ea1a3p-1,
    0x1.8bc806b151741p-1,
    0x1.6a09e667f3bcdp-1,
    0x1.44cf325091dd6p-1,
    0x1.1c73b39ae68c8p-1,
    0x1.e2b5d3806f63bp-2,
    0x1.87de2a6aea963p-2,
    0x1.294062ed59f06p-2,
    0x1.8f8b83c69a60bp-3,
    0x1.917a6bc29b42cp-4,
    0x0p+0,
    -0x1.917a6bc29b42cp-4,
    -0x1.8f8b83c69a60bp-3,
    -0x1.294062ed59f06p-2,
    -0x1.87de2a6aea963p-2,
    -0x1.e2b5d3806f63bp-2,
    -0x1.1c73b39ae68c8p-1,
    -0x1.44cf325091dd6p-1,
    -0x1.6a09e667f3bcdp-1,
    -0x1.8bc806b151741p-1,
    -0x1.a9b66290ea1a3p-1,
    -0x1.c38b2f180bdb1p-1,
    -0x1.d906bcf328d46p-1,
    -0x1.e9f4156c62ddap-1,
    -0x1.f6297cff75cb0p-1,
    -0x1.fd88da3d12526p-1,
    -0x1.0000000000000p+0,
    -0x1.fd88da3d12526p-1,
    -0x1.f6297cff75cb0p-1,
    -0x1.e9f4156c62ddap-1,
    -0x1.d906bcf328d46p-1,
    -0x1.c38b2f180bdb1p-1,
    -0x1.a9b66290ea1a3p-1,
    -0x1.8bc806b151741p-1,
    -0x1.6a09e667f3bcdp-1,
    -0x1.44cf325091dd6p-1,
    -0x1.1c73b39ae68c8p-1,
    -0x1.e2b5d3806f63bp-2,
    -0x1.87de2a6aea963p-2,
    -0x1.294062ed59f06p-2,
    -0x1.8f8b83c69a60bp-3,
    -0x1.917a6bc29b42cp-4,
    0x0p+0,
    0x1.917a6bc29b42cp-4,
    0x1.8f8b83c69a60bp-3,
    0x1.294062ed59f06p-2,
    0x1.87de2a6aea963p-2,
    0x1.e2b5d3806f63bp-2,
    0x1.1c73b39ae68c8p-1,
    0x1.44cf325091dd6p-1,
    0x1.6a09e667f3bcdp-1,
    0x1.8bc806b151741p-1,
    0x1.a9b66290ea1a3p-1,
    0x1.c38b2f180bdb1p-1,
    0x1.d906bcf328d46p-1,
    0x1.e9f4156c62ddap-1,
    0x1.f6297cff75cb0p-1,
    0x1.fd88da3d12526p-1,
};

// [SECTION] The library calls the fast paths fall back on
float libraryAtan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

TDirection libraryDirection(float heading) {
    const double h = heading;
    return {static_cast<float>(std::cos(h)), static_cast<float>(std::sin(h))};
}

}  // namespace quarvex::float_trig::detail

namespace quarvex::float_trig {

namespace {

void atan2ManyScalar(const float* y, const float* x, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = atan2AsFloat(y[i], x[i]);
}

// [SECTION] Many arc tangents at once: scalar and AVX2
#if defined(__x86_64__) || defined(__i386__)
// fastAtan2 four at a time, operation by operation the same: every
// operation is a single rounding of the same operands (no fused
// multiply-add), so each lane computes the bits the scalar code computes.
// A lane the certificate does not cover takes the library call.
// A mask of four float lanes widened to four double lanes.
__attribute__((target("avx2"))) inline __m256d wide(__m128 mask) {
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(mask)));
}

__attribute__((target("avx2"))) void atan2ManyWide(const float* y, const float* x, float* out, int n) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 zero = _mm_setzero_ps();
    const __m128 largest = _mm_set1_ps(0x1.fffffep127f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m256d sign = _mm256_set1_pd(-0.0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 yf = _mm_loadu_ps(y + i);
        const __m128 xf = _mm_loadu_ps(x + i);
        __m128 ax = _mm_and_ps(xf, magnitude);
        __m128 ay = _mm_and_ps(yf, magnitude);
        const __m128 usable = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(ax, zero), _mm_cmpgt_ps(ay, zero)),
                                         _mm_and_ps(_mm_cmple_ps(ax, largest), _mm_cmple_ps(ay, largest)));
        // Lanes the library will take compute on 1 and 1, to keep the
        // table index in range.
        ax = _mm_blendv_ps(one, ax, usable);
        ay = _mm_blendv_ps(one, ay, usable);
        const __m128 steep = _mm_cmpgt_ps(ay, ax);
        const __m128 lo = _mm_blendv_ps(ay, ax, steep);
        const __m128 hi = _mm_blendv_ps(ax, ay, steep);
        const __m128i k =
            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_div_ps(lo, hi), _mm_set1_ps(32.0f)), _mm_set1_ps(0.5f)));
        const __m256d c = _mm256_mul_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(1.0 / 32.0));
        const __m256d dlo = _mm256_cvtps_pd(lo);
        const __m256d dhi = _mm256_cvtps_pd(hi);
        const __m256d u =
            _mm256_div_pd(_mm256_sub_pd(dlo, _mm256_mul_pd(c, dhi)), _mm256_add_pd(dhi, _mm256_mul_pd(c, dlo)));
        const __m256d u2 = _mm256_mul_pd(u, u);
        const __m256d inner = _mm256_add_pd(
            _mm256_set1_pd(-1.0 / 3.0),
            _mm256_mul_pd(u2, _mm256_add_pd(_mm256_set1_pd(1.0 / 5.0), _mm256_mul_pd(u2, _mm256_set1_pd(-1.0 / 7.0)))));
        const __m256d atanU = _mm256_add_pd(u, _mm256_mul_pd(_mm256_mul_pd(u, u2), inner));
        const __m256d table = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), detail::kAtanOf32nds, k,
                                                       _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
        __m256d a = _mm256_add_pd(table, atanU);
        a = _mm256_blendv_pd(a, _mm256_sub_pd(_mm256_set1_pd(0x1.921fb54442d18p0), a), wide(steep));
        a = _mm256_blendv_pd(a, _mm256_sub_pd(_mm256_set1_pd(0x1.921fb54442d18p1), a), wide(_mm_cmplt_ps(xf, zero)));
        a = _mm256_blendv_pd(a, _mm256_xor_pd(a, sign), wide(_mm_cmplt_ps(yf, zero)));
        const __m256d e = _mm256_mul_pd(_mm256_andnot_pd(sign, a), _mm256_set1_pd(detail::kRelativeBracket));
        const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(a, e));
        const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(a, e));
        const __m128 certain =
            _mm_and_ps(usable, _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high))));
        _mm_storeu_ps(out + i, low);
        for (unsigned rest = ~static_cast<unsigned>(_mm_movemask_ps(certain)) & 15u; rest != 0; rest &= rest - 1) {
            const int lane = __builtin_ctz(rest);
            out[i + lane] = atan2AsFloat(y[i + lane], x[i + lane]);  // on an axis, or the library's
        }
    }
    atan2ManyScalar(y + i, x + i, out + i, n - i);
}
#endif

// [SECTION] Many directions at once: scalar and AVX2
void directionsScalar(const float* headings, TDirection* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = directionOf(headings[i]);
}

#if defined(__x86_64__) || defined(__i386__)
// detail::certify in four lanes, with the cosine and sine's bracket: the
// float of each lane, and all ones where the bracket proves it.
__attribute__((target("avx2"))) inline __m128 certifyDirection(__m256d a, __m128& value) {
    const __m256d e = _mm256_add_pd(
        _mm256_mul_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a), _mm256_set1_pd(detail::kRelativeBracket)),
        _mm256_set1_pd(detail::kAbsoluteBracket));
    value = _mm256_cvtpd_ps(_mm256_sub_pd(a, e));
    const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(a, e));
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(value), _mm_castps_si128(high)));
}

// fastDirection four at a time, operation by operation the same, with the
// library call for every lane the certificate does not cover.
__attribute__((target("avx2"))) void directionsWide(const float* headings, TDirection* out, int n) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d shifter = _mm256_set1_pd(0x1.8p52);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256d h = _mm256_cvtps_pd(_mm_loadu_ps(headings + i));
        const __m256d magnitude = _mm256_andnot_pd(sign, h);
        const __m256d usable = _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(512.0), _CMP_LE_OQ),
                                             _mm256_cmp_pd(h, _mm256_setzero_pd(), _CMP_NEQ_OQ));
        // Lanes the library will take compute on 1, to keep the table index
        // in range.
        h = _mm256_blendv_pd(_mm256_set1_pd(1.0), h, usable);
        const __m256d j =
            _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(h, _mm256_set1_pd(0x1.45f306dc9c883p3)), shifter), shifter);
        const __m256d r = _mm256_sub_pd(_mm256_sub_pd(h, _mm256_mul_pd(j, _mm256_set1_pd(0x1.921fb54442p-4))),
                                        _mm256_mul_pd(j, _mm256_set1_pd(0x1.a308d313198a3p-45)));
        const __m256d r2 = _mm256_mul_pd(r, r);
        const __m256d sinInner = _mm256_add_pd(
            _mm256_set1_pd(-1.0 / 6.0),
            _mm256_mul_pd(
                r2, _mm256_add_pd(_mm256_set1_pd(1.0 / 120.0), _mm256_mul_pd(r2, _mm256_set1_pd(-1.0 / 5040.0)))));
        const __m256d sinR = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(r, r2), sinInner));
        const __m256d cosInner = _mm256_add_pd(
            _mm256_set1_pd(-1.0 / 2.0),
            _mm256_mul_pd(
                r2, _mm256_add_pd(_mm256_set1_pd(1.0 / 24.0),
                                  _mm256_mul_pd(r2, _mm256_add_pd(_mm256_set1_pd(-1.0 / 720.0),
                                                                  _mm256_mul_pd(r2, _mm256_set1_pd(1.0 / 40320.0)))))));
        const __m256d cosRMinus1 = _mm256_mul_pd(r2, cosInner);
        const __m128i q = _mm_and_si128(_mm256_cvttpd_epi32(j), _mm_set1_epi32(63));
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        const __m256d sinJ = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), detail::kSinOf32ndPi, q, all, 8);
        const __m256d cosJ = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), detail::kSinOf32ndPi + 16, q, all, 8);
        const __m256d s =
            _mm256_add_pd(sinJ, _mm256_add_pd(_mm256_mul_pd(sinJ, cosRMinus1), _mm256_mul_pd(cosJ, sinR)));
        const __m256d c =
            _mm256_add_pd(cosJ, _mm256_sub_pd(_mm256_mul_pd(cosJ, cosRMinus1), _mm256_mul_pd(sinJ, sinR)));
        __m128 cosValue, sinValue;
        const __m128 certain = _mm_and_ps(certifyDirection(c, cosValue), certifyDirection(s, sinValue));
        alignas(16) float cosOut[4], sinOut[4];
        _mm_store_ps(cosOut, cosValue);
        _mm_store_ps(sinOut, sinValue);
        const unsigned sure =
            static_cast<unsigned>(_mm256_movemask_pd(usable)) & static_cast<unsigned>(_mm_movemask_ps(certain));
        for (int lane = 0; lane < 4; ++lane)
            out[i + lane] = (sure >> lane) & 1u ? TDirection{cosOut[lane], sinOut[lane]}
                                                : detail::libraryDirection(headings[i + lane]);
    }
    directionsScalar(headings + i, out + i, n - i);
}
#endif

}  // namespace

// [SECTION] The entry points: the widest loop this processor runs
void directionsOf(const float* headings, TDirection* out, int n) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return directionsWide(headings, out, n);
#endif
    directionsScalar(headings, out, n);
}

void atan2AsFloatMany(const float* y, const float* x, float* out, int n) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return atan2ManyWide(y, x, out, n);
#endif
    atan2ManyScalar(y, x, out, n);
}

}  // namespace quarvex::float_trig
