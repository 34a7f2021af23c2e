// Vision seer by seer, eight other robots at a time (AVX2).
//
// A seer's sighting is the robot in its cone with the smallest squared
// distance below its starting bestd2, the lower slot winning a tie: the pair
// loop meets a seer's candidates in ascending slot order and keeps a new one
// only when it is strictly nearer. Vision writes nothing that another seer
// reads, so each seer can be judged on its own, in any order.
//
// For one seer, every lane keeps its own nearest certain sighting in a
// register as it walks the table (strictly nearer replaces, so within a lane
// the lower slot keeps a tie); the dot-product test of vision_cone.h says
// which directions are certainly inside or outside the cone. Directions it
// cannot decide are set aside and judged with the exact bearing after the
// walk, nearest first, and only those that could still beat the best certain
// sighting. The sense words are written once, for the winner: one arc
// tangent per seer that sees something, plus the few undecided ones.
#include "vision_paths.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "vision_cone.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUARVEX_WIDE_VISION 1
#endif

namespace quarvex {

#if QUARVEX_WIDE_VISION

namespace {

using namespace vision_cone;

constexpr int kLanes = 8;

// Above this squared distance the dot product could overflow when squared:
// such pairs take the exact test (they lie far beyond the range of vision).
constexpr float kHugeD2 = 1.0e30f;

struct TCandidate {
    float d2;
    int slot;
    bool operator<(const TCandidate& other) const {
        return d2 < other.d2 || (d2 == other.d2 && slot < other.slot);
    }
};

// Positions laid out for eight-lane loads; past the table NaN, whose squared
// distance is never below any best.
struct TWideScratch {
    static constexpr int kPadded = (kSlots + kLanes - 1) / kLanes * kLanes;
    alignas(32) float x[kPadded];
    alignas(32) float y[kPadded];
    TCandidate undecided[kSlots];
};

__attribute__((target("avx2"))) inline __m256 maskOf(bool on) { return _mm256_castsi256_ps(_mm256_set1_epi32(on ? -1 : 0)); }

// Walks the table for seer k: returns its nearest certain sighting (slot -1
// with its starting best when there is none) and sets aside the undecided
// directions that were nearer than their lane's best at the time.
__attribute__((target("avx2"))) TCandidate walkTable(const TWorld& world, TWideScratch& v, int k, int n,
                                                     int& undecidedCount) {
    const TRobot& seer = world.robots[k];
    const THeadingClass heading = classifyHeading(seer);
    const __m256 xk = _mm256_set1_ps(v.x[k]);
    const __m256 yk = _mm256_set1_ps(v.y[k]);
    const __m256 ck = _mm256_set1_ps(heading.anyBearing ? 0.0f : seer.cosdir);
    const __m256 sk = _mm256_set1_ps(heading.anyBearing ? 0.0f : seer.sindir);
    const __m256 anyBearing = maskOf(heading.anyBearing);
    const __m256 seamClear = maskOf(heading.seamClear);
    const __m256 seamLow = maskOf(heading.seamLow);
    const __m256 seamHigh = maskOf(heading.seamHigh);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 cos2Outside = _mm256_set1_ps(kCos2Outside);
    const __m256 cos2Inside = _mm256_set1_ps(kCos2Inside);
    const __m256 sin2Seam = _mm256_set1_ps(kSin2Seam);
    const __m256 tiny = _mm256_set1_ps(kTinyD2);
    const __m256 huge = _mm256_set1_ps(kHugeD2);
    const __m256i self = _mm256_set1_epi32(k);
    const __m256i step = _mm256_set1_epi32(kLanes);

    __m256 best = _mm256_set1_ps(seer.bestd2);
    __m256i bestSlot = _mm256_set1_epi32(-1);
    __m256i slot = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    alignas(32) float d2s[kLanes];
    for (int m0 = 0; m0 < n; m0 += kLanes, slot = _mm256_add_epi32(slot, step)) {
        const __m256 dx = _mm256_sub_ps(_mm256_load_ps(&v.x[m0]), xk);
        const __m256 dy = _mm256_sub_ps(_mm256_load_ps(&v.y[m0]), yk);
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
        // Nearer than this lane's best so far (false for NaN), and not the seer.
        const __m256 isSelf = _mm256_castsi256_ps(_mm256_cmpeq_epi32(slot, self));
        const __m256 nearer = _mm256_andnot_ps(isSelf, _mm256_cmp_ps(d2, best, _CMP_LT_OQ));

        const __m256 dot = _mm256_add_ps(_mm256_mul_ps(dx, ck), _mm256_mul_ps(dy, sk));
        const __m256 dot2 = _mm256_mul_ps(dot, dot);
        const __m256 outside = _mm256_or_ps(_mm256_cmp_ps(dot, zero, _CMP_LE_OQ),
                                            _mm256_cmp_ps(dot2, _mm256_mul_ps(d2, cos2Outside), _CMP_LT_OQ));
        const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(dot, zero, _CMP_GT_OQ),
                                            _mm256_cmp_ps(dot2, _mm256_mul_ps(d2, cos2Inside), _CMP_GT_OQ));
        // Near the seam only directions clearly off it can be judged: on the
        // heading's side by the cone test, across it as outside.
        const __m256 offSeam = _mm256_cmp_ps(_mm256_mul_ps(dy, dy), _mm256_mul_ps(d2, sin2Seam), _CMP_GT_OQ);
        const __m256 below = _mm256_cmp_ps(dy, zero, _CMP_GT_OQ);
        const __m256 above = _mm256_cmp_ps(dy, zero, _CMP_LT_OQ);
        const __m256 ownSide =
            _mm256_and_ps(offSeam, _mm256_or_ps(_mm256_and_ps(seamLow, below), _mm256_and_ps(seamHigh, above)));
        const __m256 farSide =
            _mm256_and_ps(offSeam, _mm256_or_ps(_mm256_and_ps(seamLow, above), _mm256_and_ps(seamHigh, below)));
        const __m256 exactOnly = _mm256_or_ps(anyBearing, _mm256_or_ps(_mm256_cmp_ps(d2, tiny, _CMP_LT_OQ),
                                                                       _mm256_cmp_ps(d2, huge, _CMP_GT_OQ)));
        const __m256 surely = _mm256_andnot_ps(exactOnly, _mm256_and_ps(inside, _mm256_or_ps(seamClear, ownSide)));
        const __m256 surelyNot = _mm256_andnot_ps(exactOnly, _mm256_or_ps(outside, farSide));

        const __m256 take = _mm256_and_ps(nearer, surely);
        best = _mm256_blendv_ps(best, d2, take);
        bestSlot = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(bestSlot), _mm256_castsi256_ps(slot), take));

        unsigned undecided = static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_andnot_ps(_mm256_or_ps(surely, surelyNot), nearer)));
        if (undecided != 0) {
            _mm256_store_ps(d2s, d2);
            for (; undecided != 0; undecided &= undecided - 1) {
                const int lane = __builtin_ctz(undecided);
                v.undecided[undecidedCount++] = {d2s[lane], m0 + lane};
            }
        }
    }

    alignas(32) float bests[kLanes];
    alignas(32) int32_t slots[kLanes];
    _mm256_store_ps(bests, best);
    _mm256_store_si256(reinterpret_cast<__m256i*>(slots), bestSlot);
    TCandidate winner{seer.bestd2, -1};
    for (int lane = 0; lane < kLanes; ++lane)
        if (slots[lane] >= 0 && (winner.slot < 0 || TCandidate{bests[lane], slots[lane]} < winner))
            winner = {bests[lane], slots[lane]};
    return winner;
}

// The seer's sighting: its best certain one, unless an undecided direction
// that comes before it turns out to lie inside the cone.
void judge(TWorld& world, TWideScratch& v, int k, int n) {
    int undecidedCount = 0;
    TCandidate winner = walkTable(world, v, k, n, undecidedCount);
    float relative = 0.0f;
    TCandidate* first = v.undecided;
    TCandidate* last = std::remove_if(first, first + undecidedCount, [&](const TCandidate& c) {
        return winner.slot >= 0 ? !(c < winner) : !(c.d2 < winner.d2);
    });
    std::sort(first, last);
    bool found = false;
    for (TCandidate* c = first; c != last && !found; ++c) {
        relative = relativeBearing(world, k, c->slot);
        if (inCone(relative)) {
            winner = *c;
            found = true;
        }
    }
    if (winner.slot < 0) return;
    if (!found) {
        relative = relativeBearing(world, k, winner.slot);
        assert(inCone(relative));
    }
    sight(world.robots[k], winner.d2, relative, winner.slot, world.robots[winner.slot]);
}

}  // namespace

bool wideVisionSupported() { return __builtin_cpu_supports("avx2"); }

void visionWide(TWorld& world) {
    const int n = robotCount(world);
    thread_local TWideScratch v;
    for (int k = 0; k < n; ++k) {
        v.x[k] = world.robots[k].x;
        v.y[k] = world.robots[k].y;
    }
    for (int k = n; k < TWideScratch::kPadded; ++k) v.x[k] = v.y[k] = std::nanf("");
    // One robot alone has no pair to look at.
    if (n < 2) return;
    for (int k = 0; k < n; ++k) judge(world, v, k, n);
}

#else

bool wideVisionSupported() { return false; }
void visionWide(TWorld& world) { visionPairs(world); }

#endif

}  // namespace quarvex
