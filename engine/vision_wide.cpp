// Index (search for "[SECTION]"):
//   Constants and the sorted scratch table
//   Judging eight directions at once: the dot-product test
//   The walk outward from a seer
//   Sorting the table by column
//   The queue of undecided bearings, judged in one batch
//   A seer's sighting: certain winner or nearer undecided one
//   The entry points
//
// Vision seer by seer, eight other robots at a time (AVX2).
//
// A seer's sighting is the robot in its cone with the smallest squared
// distance below its starting bestd2, the lower slot winning a tie: the pair
// loop meets a seer's candidates in ascending slot order and keeps a new one
// only when it is strictly nearer. Vision writes nothing that another seer
// reads, so each seer can be judged on its own, in any order.
//
// For one seer, every lane keeps its own nearest certain sighting, by
// (distance, slot), in a register as it walks the other robots; the
// dot-product test of vision_cone.h says which directions are certainly
// inside or outside the cone. The walk takes the robots sorted by x (in
// columns of a few pixels), outward from the seer on both sides at once, and
// stops on a side once the x distance alone puts the robots there beyond the
// nearest sighting so far: for most seers only a few robots around them are
// looked at; behind a seer that faces along x, and beyond the x reach of
// its cone, nothing is looked at. Directions the test cannot decide are set
// aside, only those that could still beat the best certain sighting, and
// judged with the exact bearing after all the walks, nearest first: the
// bearings of every seer's undecided directions and winner are queued and
// their arc tangents taken in one batch, where they overlap (four lanes at
// a time with AVX2). The sense words are written once, for the winner: one
// arc tangent per seer that sees something, plus the few undecided ones.
#include "engine/vision_paths.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/vision_cone.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUARVEX_WIDE_VISION 1
#endif

namespace quarvex {

#if QUARVEX_WIDE_VISION

namespace {

using namespace vision_cone;

// [SECTION] Constants and the sorted scratch table
constexpr int kLanes = 8;

// Above this squared distance the dot product could overflow when squared:
// such pairs take the exact test (they lie far beyond the range of vision).
constexpr float kHugeD2 = 1.0e30f;

// sin 0.81, rounded up with room for the rounding of cosdir: a heading
// whose |cos| (or |sin|) exceeds it has a cone that stays on one side of
// the y axis (or of the x axis).
constexpr float kFacingAxis = 0.7250f;

struct TCandidate {
    float d2;
    int slot;
    bool operator<(const TCandidate& other) const { return d2 < other.d2 || (d2 == other.d2 && slot < other.slot); }
};

// Robots are sorted by x in columns of this many pixels, for x in
// [0, kSortableX).
constexpr int kColumn = 4;
constexpr float kSortableX = 65536.0f;
constexpr int kColumns = static_cast<int>(kSortableX) / kColumn;

// The robots sorted by column, laid out for eight-lane loads, with a block
// of NaN on either side (a NaN squared distance is never below any best).
struct TWideScratch {
    static constexpr int kPad = kLanes;
    static constexpr int kPadded = kPad + kSlots + kPad;
    alignas(32) float x[kPadded];
    alignas(32) float y[kPadded];
    alignas(32) int32_t slot[kPadded];
    int32_t column[kPadded];     // the column of each sorted robot
    int position[kSlots];        // where each slot stands in the sorted order
    int32_t slotColumn[kSlots];  // the column of each slot
    float slotX[kSlots];         // the positions by slot, read once from the records
    float slotY[kSlots];
    int32_t columnStart[kColumns + 1];  // the counting sort's tallies
    TCandidate undecided[kSlots];
    int count;  // robots in the table
    // The bearings left to take after the walks, in one queue so that their
    // arc tangents overlap: for each seer in turn, its undecided directions
    // nearest first, then its certain winner (if any). Seers whose
    // directions would overflow it are judged at once instead.
    static constexpr int kQueue = 4 * kSlots;
    int queued;
    int16_t queueSeer[kQueue];
    int16_t queueSeen[kQueue];
    bool queueCertain[kQueue];  // the winner: in the cone, no need to look
    float queueD2[kQueue];
    float queueDx[kQueue];  // the pair's difference of positions, lower slot to higher
    float queueDy[kQueue];
    float queueArcTangent[kQueue];
};

// What the dot-product test can decide for a seer, by its heading.
enum class TJudging {
    clear,     // heading in [0.9, 5.38]: certainly inside or outside
    seamLow,   // heading in [0, 0.9): inside only on its own side of the seam
    seamHigh,  // heading in (5.38, 6.28]: the same, mirrored
    offRange,  // heading left outside 0..6.28 by a large turn: only outside is certain
    exact,     // cos and sin unusable: every direction takes the exact test
};

// [SECTION] Judging eight directions at once: the dot-product test
TJudging judgingOf(const THeadingClass& heading) {
    if (heading.anyBearing) return TJudging::exact;
    if (heading.seamClear) return TJudging::clear;
    if (heading.seamLow) return TJudging::seamLow;
    if (heading.seamHigh) return TJudging::seamHigh;
    return TJudging::offRange;
}

// What the dot-product test says of eight directions (dx, dy) seen from a
// seer with heading direction (ck, sk): certainly inside, certainly outside.
struct TLaneVerdict {
    __m256 surely;
    __m256 surelyNot;
};

template <TJudging kJudging>
__attribute__((target("avx2"))) inline TLaneVerdict judgeLanes(__m256 dx, __m256 dy, __m256 d2, __m256 ck, __m256 sk) {
    const __m256 zero = _mm256_setzero_ps();
    if constexpr (kJudging == TJudging::exact) return {zero, zero};
    // dot * |dot| is dot^2 with the sign of dot: above d2 cos^2(0.785) is
    // certainly inside (seam aside), below d2 cos^2(0.81) certainly outside;
    // dot <= 0 falls below as d2 > 0. The bests taken here are at most
    // kHugeD2 (see walk()), so the dot product squares without overflow.
    const __m256 dot = _mm256_add_ps(_mm256_mul_ps(dx, ck), _mm256_mul_ps(dy, sk));
    const __m256 signedDot2 = _mm256_mul_ps(dot, _mm256_andnot_ps(_mm256_set1_ps(-0.0f), dot));
    const __m256 usable = _mm256_cmp_ps(d2, _mm256_set1_ps(kTinyD2), _CMP_GE_OQ);
    __m256 surely = zero;
    __m256 surelyNot = _mm256_cmp_ps(signedDot2, _mm256_mul_ps(d2, _mm256_set1_ps(kCos2Outside)), _CMP_LT_OQ);
    if constexpr (kJudging != TJudging::offRange)
        surely = _mm256_cmp_ps(signedDot2, _mm256_mul_ps(d2, _mm256_set1_ps(kCos2Inside)), _CMP_GT_OQ);
    if constexpr (kJudging == TJudging::seamLow || kJudging == TJudging::seamHigh) {
        // Near the seam only directions clearly off it can be judged: on the
        // heading's side by the cone test, across it as outside.
        const __m256 offSeam =
            _mm256_cmp_ps(_mm256_mul_ps(dy, dy), _mm256_mul_ps(d2, _mm256_set1_ps(kSin2Seam)), _CMP_GT_OQ);
        const __m256 below = _mm256_cmp_ps(dy, zero, _CMP_GT_OQ);
        const __m256 above = _mm256_cmp_ps(dy, zero, _CMP_LT_OQ);
        const __m256 ownSide = _mm256_and_ps(offSeam, kJudging == TJudging::seamLow ? below : above);
        const __m256 farSide = _mm256_and_ps(offSeam, kJudging == TJudging::seamLow ? above : below);
        surely = _mm256_and_ps(surely, ownSide);
        surelyNot = _mm256_or_ps(surelyNot, farSide);
    }
    return {_mm256_and_ps(surely, usable), _mm256_and_ps(surelyNot, usable)};
}

// [SECTION] The walk outward from a seer
// The nearest certain sightings so far, one per lane, by (d2, slot).
struct TLaneBest {
    __m256 d2;
    __m256i slot;
};

// Walks the robots sorted by x outward from seer k (at sorted position p):
// returns its nearest certain sighting (slot -1 with its starting best when
// there is none) and sets aside the undecided directions that were not
// behind their lane's best at the time.
template <TJudging kJudging>
__attribute__((target("avx2"))) TCandidate walkSorted(const TRobot& seer, TWideScratch& v, int p, int n,
                                                      int& undecidedCount) {
    const __m256 xk = _mm256_set1_ps(v.x[p]);
    const __m256 yk = _mm256_set1_ps(v.y[p]);
    const __m256 ck = _mm256_set1_ps(seer.cosdir);
    const __m256 sk = _mm256_set1_ps(seer.sindir);
    TLaneBest best{_mm256_set1_ps(seer.bestd2), _mm256_set1_epi32(-1)};
    float bound = seer.bestd2;  // no robot farther than this can be sighted
    bool tookAny = false;       // a lane's best fell since the bound was last taken
    alignas(32) float d2s[kLanes];

    // One block of eight sorted robots starting at q (the seer itself is
    // never in a block).
    const auto block = [&](int q) __attribute__((target("avx2"))) {
        const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(&v.x[q]), xk);
        const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(&v.y[q]), yk);
        const __m256i slot = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&v.slot[q]));
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
        // A robot beyond the bound cannot be the winner, whatever its lane
        // keeps: the winner is the nearest of the lanes, at most the bound
        // (which only falls). Most blocks out in the walk are all beyond.
        const __m256 withinBound = _mm256_cmp_ps(d2, _mm256_set1_ps(bound), _CMP_LE_OQ);
        if (_mm256_testz_ps(withinBound, withinBound)) return;
        const TLaneVerdict verdict = judgeLanes<kJudging>(dx, dy, d2, ck, sk);
        // Before the lane's best by (d2, slot); false for NaN.
        const __m256 equal = _mm256_cmp_ps(d2, best.d2, _CMP_EQ_OQ);
        const __m256 before =
            _mm256_or_ps(_mm256_cmp_ps(d2, best.d2, _CMP_LT_OQ),
                         _mm256_and_ps(equal, _mm256_castsi256_ps(_mm256_cmpgt_epi32(best.slot, slot))));
        const __m256 take = _mm256_and_ps(before, verdict.surely);
        tookAny |= !_mm256_testz_ps(take, take);
        best.d2 = _mm256_blendv_ps(best.d2, d2, take);
        best.slot =
            _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(best.slot), _mm256_castsi256_ps(slot), take));
        unsigned undecided = static_cast<unsigned>(_mm256_movemask_ps(
            _mm256_andnot_ps(_mm256_or_ps(verdict.surely, verdict.surelyNot), _mm256_or_ps(before, equal))));
        if (undecided != 0) {
            _mm256_store_ps(d2s, d2);
            for (; undecided != 0; undecided &= undecided - 1) {
                const int lane = __builtin_ctz(undecided);
                v.undecided[undecidedCount++] = {d2s[lane], v.slot[q + lane]};
            }
        }
    };
    // The smallest best of the lanes bounds the rest of the walk.
    const auto tighten = [&]() __attribute__((target("avx2"))) {
        if (!tookAny) return;
        tookAny = false;
        __m128 m = _mm_min_ps(_mm256_castps256_ps128(best.d2), _mm256_extractf128_ps(best.d2, 1));
        m = _mm_min_ps(m, _mm_movehl_ps(m, m));
        m = _mm_min_ss(m, _mm_shuffle_ps(m, m, 1));
        bound = _mm_cvtss_f32(m);
    };

    // The robots are sorted by their column of kColumn pixels. Every robot
    // from a column c on to the right has x >= c * kColumn, so its dx as
    // rounded is at least c * kColumn - x as rounded (rounding never
    // reverses an order); to the left, x < (c + 1) * kColumn likewise. And
    // d2 >= dx^2 even as rounded. Once that gap squared exceeds the bound, nothing
    // farther on that side can come before the best; a robot at exactly the
    // bound may still win a tie, hence the strict test. The bound is
    // tightened after each round of a block on either side (a bound from
    // before a block only lets more through).
    //
    // The cone narrows the walk further. A direction inside it lies within
    // 0.81 rad of the heading (see vision_cone.h), so its |dx| / distance is
    // at most the largest |cos| over the heading +- 0.81: a robot whose x
    // gap is g lies at least g / that away. And a seer facing within
    // pi/2 - 0.81 of +x (cos h > sin 0.81 = 0.72429) has everything left of
    // its own column behind it (robots there have a strictly smaller x),
    // and likewise to the right when facing -x. Only the exact judging,
    // whose cos and sin cannot be used, walks the whole width.
    const int column = v.column[p];
    float reach2 = 1.0f;  // the largest cos^2 over the cone, rounded up
    bool behindLeft = false;
    bool behindRight = false;
    if constexpr (kJudging != TJudging::exact) {
        const float c = std::fabs(seer.cosdir);
        const float s = std::fabs(seer.sindir);
        behindLeft = seer.cosdir > kFacingAxis;
        behindRight = seer.cosdir < -kFacingAxis;
        // Off the horizontal axis the cone's |cos| peaks at one edge:
        // |c| cos 0.81 + |s| sin 0.81 (0.68950, 0.72429), with room for
        // the float rounding of cosdir, sindir and the squares.
        if (s > kFacingAxis)
            reach2 = std::min(1.0f, (c * 0.6900f + s * 0.7250f + 0.001f) * (c * 0.6900f + s * 0.7250f + 0.001f));
    }
    const float seerX = v.x[p];
    const auto beyond = [&](float gap) { return gap > 0.0f && gap * gap > bound * reach2; };
    const auto beyondRight = [&](int q) { return beyond(static_cast<float>(v.column[q] * kColumn) - seerX); };
    const auto beyondLeft = [&](int q) { return beyond(seerX - static_cast<float>((v.column[q] + 1) * kColumn)); };
    const int end = TWideScratch::kPad + n;
    int right = p + 1;  // next block starts here
    int left = p;       // next block ends just before here
    bool goRight = right < end;
    bool goLeft = left > TWideScratch::kPad;
    while (goRight || goLeft) {
        if (goRight) {
            if ((behindRight && v.column[right] > column) || beyondRight(right)) {
                goRight = false;
            } else {
                block(right);
                right += kLanes;
                goRight = right < end;
            }
        }
        if (goLeft) {
            if ((behindLeft && v.column[left - 1] < column) || beyondLeft(left - 1)) {
                goLeft = false;
            } else {
                left -= kLanes;
                block(left);
                goLeft = left > TWideScratch::kPad;
            }
        }
        tighten();
    }

    // The winner: the nearest of the lanes, the lowest slot among those at
    // that distance. A lane only ever takes a robot strictly nearer than the
    // seer's starting best, so the lanes still at the starting best (with
    // slot -1) are the ones that took nothing.
    tighten();
    if (!(bound < seer.bestd2)) return {seer.bestd2, -1};
    const __m256 nearest = _mm256_cmp_ps(best.d2, _mm256_set1_ps(bound), _CMP_EQ_OQ);
    __m256i slots = _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_set1_epi32(INT32_MAX)), _mm256_castsi256_ps(best.slot), nearest));
    __m128i m = _mm_min_epi32(_mm256_castsi256_si128(slots), _mm256_extracti128_si256(slots, 1));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    return {bound, _mm_cvtsi128_si32(m)};
}

TCandidate walk(const TWorld& world, TWideScratch& v, int k, int& undecidedCount) {
    const TRobot& seer = world.robots[k];
    const int p = v.position[k];
    // A best beyond kHugeD2 (or NaN) is never met in a battle; the exact
    // test takes it, without the dot product that could overflow.
    TJudging judging = judgingOf(classifyHeading(seer));
    if (!(seer.bestd2 <= kHugeD2)) judging = TJudging::exact;
    switch (judging) {
    case TJudging::clear: return walkSorted<TJudging::clear>(seer, v, p, v.count, undecidedCount);
    case TJudging::seamLow: return walkSorted<TJudging::seamLow>(seer, v, p, v.count, undecidedCount);
    case TJudging::seamHigh: return walkSorted<TJudging::seamHigh>(seer, v, p, v.count, undecidedCount);
    case TJudging::offRange: return walkSorted<TJudging::offRange>(seer, v, p, v.count, undecidedCount);
    default: return walkSorted<TJudging::exact>(seer, v, p, v.count, undecidedCount);
    }
}

// [SECTION] Sorting the table by column
// Lays the table out by columns of kColumn pixels, in slot order within a
// column: one counting pass, no comparisons. False when a robot stands
// outside x 0 .. 65536 or on a y that is not a finite number (never in a
// battle): such a table cannot be walked outward by column.
bool sortByColumn(const TWorld& world, TWideScratch& v, int n) {
    int last = 0;
    for (int k = 0; k < n; ++k) {
        const TRobot& r = world.robots[k];
        if (!(r.x >= 0.0f && r.x < kSortableX && std::isfinite(r.y))) return false;
        v.slotX[k] = r.x;
        v.slotY[k] = r.y;
        v.slotColumn[k] = static_cast<int32_t>(r.x) / kColumn;
        last = std::max(last, v.slotColumn[k]);
    }
    int* start = v.columnStart;
    std::fill(start, start + last + 2, 0);
    for (int k = 0; k < n; ++k) ++start[v.slotColumn[k] + 1];
    for (int c = 1; c <= last + 1; ++c) start[c] += start[c - 1];
    for (int k = 0; k < n; ++k) {
        const int q = TWideScratch::kPad + start[v.slotColumn[k]]++;
        v.x[q] = v.slotX[k];
        v.y[q] = v.slotY[k];
        v.slot[q] = k;
        v.column[q] = v.slotColumn[k];
        v.position[k] = q;
    }
    return true;
}

// [SECTION] The queue of undecided bearings, judged in one batch
void enqueue(TWideScratch& v, int seer, TCandidate c, bool certain) {
    const int i = v.queued++;
    const int lo = std::min(seer, c.slot);
    const int hi = std::max(seer, c.slot);
    v.queueSeer[i] = static_cast<int16_t>(seer);
    v.queueSeen[i] = static_cast<int16_t>(c.slot);
    v.queueCertain[i] = certain;
    v.queueD2[i] = c.d2;
    v.queueDx[i] = v.slotX[hi] - v.slotX[lo];
    v.queueDy[i] = v.slotY[hi] - v.slotY[lo];
}

// The queued bearings: the arc tangents all at once, then for each seer
// the first of its directions that lies inside the cone, as
// relativeBearing and sight() form them.
void sightQueued(TWorld& world, TWideScratch& v) {
    const int n = v.queued;
    float_trig::atan2AsFloatMany(v.queueDy, v.queueDx, v.queueArcTangent, n);
    for (int i = 0; i < n;) {
        const int seer = v.queueSeer[i];
        bool seen = false;
        for (; i < n && v.queueSeer[i] == seer; ++i) {
            if (seen) continue;
            const int other = v.queueSeen[i];
            const float bearing = bearingFrom(v.queueDx[i], v.queueDy[i], v.queueArcTangent[i]);
            const float relative = (seer < other ? bearing : oppositeOf(bearing)) - world.robots[seer].heading;
            assert(!v.queueCertain[i] || inCone(relative));
            if (v.queueCertain[i] || inCone(relative)) {
                sight(world.robots[seer], v.queueD2[i], relative, other, world.robots[other]);
                seen = true;
            }
        }
    }
}

// [SECTION] A seer's sighting: certain winner or nearer undecided one
// The same judgement at once, for a seer with too many undecided
// directions to queue (never in a battle).
void judgeNow(TWorld& world, int k, TCandidate winner, const TCandidate* first, const TCandidate* last) {
    float relative = 0.0f;
    bool found = false;
    for (const TCandidate* c = first; c != last && !found; ++c) {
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

// The seer's sighting: its best certain one, unless an undecided direction
// that comes before it turns out to lie inside the cone. Only the
// directions that could still win are kept, nearest first.
void judge(TWorld& world, TWideScratch& v, int k) {
    int undecidedCount = 0;
    const TCandidate winner = walk(world, v, k, undecidedCount);
    TCandidate* first = v.undecided;
    TCandidate* last = std::remove_if(first, first + undecidedCount, [&](const TCandidate& c) {
        return winner.slot >= 0 ? !(c < winner) : !(c.d2 < winner.d2);
    });
    std::sort(first, last);
    if (v.queued + (last - first) + 1 > TWideScratch::kQueue) {
        judgeNow(world, k, winner, first, last);
        return;
    }
    for (const TCandidate* c = first; c != last; ++c) enqueue(v, k, *c, false);
    if (winner.slot >= 0) enqueue(v, k, winner, true);
}

}  // namespace

// [SECTION] The entry points
bool wideVisionSupported() { return __builtin_cpu_supports("avx2"); }

void visionWide(TWorld& world) {
    const int n = robotCount(world);
    // One robot alone has no pair to look at.
    if (n < 2) return;
    // Each thread's own, made at its first vision: a thread-local object of
    // this size would sit in the block every thread of the process clears
    // when it starts (the recorder's, the window's), 90 kB of page faults
    // each.
    thread_local std::unique_ptr<TWideScratch> scratch;
    if (!scratch) scratch = std::make_unique<TWideScratch>();
    TWideScratch& v = *scratch;
    // Blocks read up to eight places either side of the robots: NaN there.
    const auto pad = [&v](int from, int to) {
        for (int q = from; q < to; ++q) {
            v.x[q] = v.y[q] = std::nanf("");
            v.slot[q] = -1;
        }
    };
    pad(0, TWideScratch::kPad);
    pad(TWideScratch::kPad + n, TWideScratch::kPad + n + TWideScratch::kPad);
    v.count = n;
    if (!sortByColumn(world, v, n)) {
        // Never in a battle; the pair-by-pair path gives the same answer.
        visionPairs(world);
        return;
    }
    v.queued = 0;
    for (int k = 0; k < n; ++k) judge(world, v, k);
    sightQueued(world, v);
}

#else

bool wideVisionSupported() { return false; }
void visionWide(TWorld& world) { visionPairs(world); }

#endif

}  // namespace quarvex
