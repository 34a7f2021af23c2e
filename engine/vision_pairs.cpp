// Vision pair by pair: every pair of robots once, in the order the rules
// state, with the seers' best sightings kept in the scratch table. Runs on
// any x86-64 (four lanes of SSE2); vision.cpp picks the wider path when the
// processor has it.
//
// The result is exactly that of taking the arc tangent of every pair in
// pair order. Two things make it cheap:
//  - a pair that neither robot could see nearer than its best sighting so
//    far changes nothing, whatever its bearing;
//  - a cheap dot-product test sorts most directions into certainly outside
//    or certainly inside the cone. Only the rest need the exact bearing.
//    A certain sighting is noted and its sense words are written at the end
//    of the phase: nothing they depend on changes during the phase, and a
//    later nearer sighting overwrites them anyway.
#include <cmath>
#include <cstdint>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/vision_cone.h"
#include "engine/vision_paths.h"

namespace quarvex {

namespace {

using namespace vision_cone;

constexpr int16_t kNoPending = -1;

// The table laid out for the pair loop, padded so that rows can be read
// four robots at a time. Nothing survives the phase.
struct TVisionScratch {
    static constexpr int kPadded = kSlots + 3;
    alignas(16) float x[kPadded];
    alignas(16) float y[kPadded];
    alignas(16) float best[kPadded];
    alignas(16) float c[kPadded];  // cos and sin of the heading, 0 when the filter cannot use them
    alignas(16) float s[kPadded];
    alignas(16) int32_t anyBearing[kPadded];  // all ones: heading not finite, only the exact test judges
    alignas(16) int32_t seamClear[kPadded];   // all ones: a certain inside needs no exact test
    alignas(16) int32_t seamLow[kPadded];     // all ones: heading in [0, 0.9)
    alignas(16) int32_t seamHigh[kPadded];    // all ones: heading in (5.38, 6.28]
    int16_t pending[kSlots];                  // noted certain sighting, written at the end
};

// What the dot-product test says of one direction seen from one robot.
struct TConeGuess {
    bool maybe;   // not certainly outside
    bool surely;  // certainly inside
};

inline TConeGuess guessCone(float dx, float dy, float c, float s, float d2, bool any, bool seamClear, int seamSide) {
    const float dot = dx * c + dy * s;
    const bool small = d2 < kTinyD2;
    const bool outside = (dot <= 0.0f) || (dot * dot < d2 * kCos2Outside);
    const bool inside = dot > 0.0f && dot * dot > d2 * kCos2Inside;
    // Near the seam, only directions clearly on the heading's side of it.
    const bool ownSide = seamSide != 0 && dy * static_cast<float>(seamSide) > 0.0f && dy * dy > d2 * kSin2Seam;
    return {any || small || !outside, !any && !small && (seamClear || ownSide) && inside};
}

// One side of a pair: the seer may take the other robot as its nearest.
// relative() is called only when the bearing must be known exactly.
template <class Relative>
inline void lookAt(TWorld& world, TVisionScratch& v, int seer, int seen, float d2, TConeGuess guess,
                   Relative relative) {
    if (!guess.maybe || !(d2 < v.best[seer])) return;
    if (guess.surely) {
        v.best[seer] = d2;
        v.pending[seer] = static_cast<int16_t>(seen);
        return;
    }
    const float rel = relative();
    if (!inCone(rel)) return;
    sight(world.robots[seer], d2, rel, seen, world.robots[seen]);
    v.best[seer] = d2;
    v.pending[seer] = kNoPending;
}

// Exact handling of a pair (i < j) that the row filter let through.
inline void lookBothWays(TWorld& world, TVisionScratch& v, int i, int j, float d2, TConeGuess gi, TConeGuess gj) {
    bool known = false;
    float bearing = 0.0f;
    const auto bearingOnce = [&] {
        if (!known) bearing = bearingOf(v.x[j] - v.x[i], v.y[j] - v.y[i]);
        known = true;
        return bearing;
    };
    lookAt(world, v, i, j, d2, gi, [&] { return bearingOnce() - world.robots[i].heading; });
    lookAt(world, v, j, i, d2, gj, [&] { return oppositeOf(bearingOnce()) - world.robots[j].heading; });
}

inline int seamSide(const TVisionScratch& v, int k) { return v.seamLow[k] ? 1 : v.seamHigh[k] ? -1 : 0; }

inline void guessAndLook(TWorld& world, TVisionScratch& v, int i, int j) {
    const float dx = v.x[j] - v.x[i];
    const float dy = v.y[j] - v.y[i];
    const float d2 = dx * dx + dy * dy;
    const TConeGuess gi = guessCone(dx, dy, v.c[i], v.s[i], d2, v.anyBearing[i], v.seamClear[i], seamSide(v, i));
    const TConeGuess gj = guessCone(-dx, -dy, v.c[j], v.s[j], d2, v.anyBearing[j], v.seamClear[j], seamSide(v, j));
    lookBothWays(world, v, i, j, d2, gi, gj);
}

#if defined(__SSE2__)
// The cone guess of four directions at once, the same tests as guessCone.
struct TLaneGuess {
    __m128 maybe;
    __m128 surely;
};

inline TLaneGuess guessLanes(__m128 dot, __m128 dirY, __m128 d2, __m128 any, __m128 clear, __m128 low, __m128 high,
                             __m128 small) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 d2out = _mm_mul_ps(d2, _mm_set1_ps(kCos2Outside));
    const __m128 d2in = _mm_mul_ps(d2, _mm_set1_ps(kCos2Inside));
    const __m128 d2seam = _mm_mul_ps(d2, _mm_set1_ps(kSin2Seam));
    const __m128 dot2 = _mm_mul_ps(dot, dot);
    const __m128 outside = _mm_or_ps(_mm_cmple_ps(dot, zero), _mm_cmplt_ps(dot2, d2out));
    const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(dot, zero), _mm_cmpgt_ps(dot2, d2in));
    const __m128 offSeam = _mm_cmpgt_ps(_mm_mul_ps(dirY, dirY), d2seam);
    const __m128 ownSide = _mm_and_ps(
        offSeam, _mm_or_ps(_mm_and_ps(low, _mm_cmpgt_ps(dirY, zero)), _mm_and_ps(high, _mm_cmplt_ps(dirY, zero))));
    const __m128 judge = _mm_or_ps(any, small);
    const __m128 notOutside = _mm_andnot_ps(outside, _mm_cmpeq_ps(dot, dot));  // NaN: not judged outside
    return {_mm_or_ps(judge, _mm_or_ps(notOutside, _mm_cmpunord_ps(dot, dot))),
            _mm_andnot_ps(judge, _mm_and_ps(inside, _mm_or_ps(clear, ownSide)))};
}

inline __m128 loadMask(const int32_t* p) {
    return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// One row of pairs (i, j > i), four at a time. A lane goes on only when one
// of the two robots could take the other as its nearest sighting. i's best
// only falls during the row, so lanes judged with its value at the row's
// start (refreshed after each group) are a superset of the pairs that
// matter; the scalar step decides.
void visionRow(TWorld& world, TVisionScratch& v, int i, int n) {
    const __m128 xi = _mm_set1_ps(v.x[i]);
    const __m128 yi = _mm_set1_ps(v.y[i]);
    const __m128 ci = _mm_set1_ps(v.c[i]);
    const __m128 si = _mm_set1_ps(v.s[i]);
    const __m128 anyI = _mm_castsi128_ps(_mm_set1_epi32(v.anyBearing[i]));
    const __m128 clearI = _mm_castsi128_ps(_mm_set1_epi32(v.seamClear[i]));
    const __m128 lowI = _mm_castsi128_ps(_mm_set1_epi32(v.seamLow[i]));
    const __m128 highI = _mm_castsi128_ps(_mm_set1_epi32(v.seamHigh[i]));
    __m128 bestI = _mm_set1_ps(v.best[i]);
    const __m128 tiny = _mm_set1_ps(kTinyD2);
    alignas(16) float d2s[4];
    for (int j0 = i + 1; j0 < n; j0 += 4) {
        const __m128 dx = _mm_sub_ps(_mm_loadu_ps(&v.x[j0]), xi);
        const __m128 dy = _mm_sub_ps(_mm_loadu_ps(&v.y[j0]), yi);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        const __m128 small = _mm_or_ps(_mm_cmplt_ps(d2, tiny), _mm_cmpunord_ps(d2, d2));

        const __m128 dotI = _mm_add_ps(_mm_mul_ps(dx, ci), _mm_mul_ps(dy, si));
        const TLaneGuess gi = guessLanes(dotI, dy, d2, anyI, clearI, lowI, highI, small);
        // Seen from j the direction is (-dx, -dy): its dot product is the
        // exact negation of (dx, dy) . (cj, sj).
        const __m128 dotJ = _mm_sub_ps(_mm_setzero_ps(), _mm_add_ps(_mm_mul_ps(dx, _mm_loadu_ps(&v.c[j0])),
                                                                    _mm_mul_ps(dy, _mm_loadu_ps(&v.s[j0]))));
        const __m128 dirYJ = _mm_sub_ps(_mm_setzero_ps(), dy);
        const TLaneGuess gj = guessLanes(dotJ, dirYJ, d2, loadMask(&v.anyBearing[j0]), loadMask(&v.seamClear[j0]),
                                         loadMask(&v.seamLow[j0]), loadMask(&v.seamHigh[j0]), small);

        const __m128 forI = _mm_and_ps(gi.maybe, _mm_cmplt_ps(d2, bestI));
        const __m128 forJ = _mm_and_ps(gj.maybe, _mm_cmplt_ps(d2, _mm_loadu_ps(&v.best[j0])));
        unsigned lanes = static_cast<unsigned>(_mm_movemask_ps(_mm_or_ps(forI, forJ)));
        if (lanes == 0) continue;
        const unsigned maybeI = static_cast<unsigned>(_mm_movemask_ps(gi.maybe));
        const unsigned surelyI = static_cast<unsigned>(_mm_movemask_ps(gi.surely));
        const unsigned maybeJ = static_cast<unsigned>(_mm_movemask_ps(gj.maybe));
        const unsigned surelyJ = static_cast<unsigned>(_mm_movemask_ps(gj.surely));
        _mm_store_ps(d2s, d2);
        while (lanes != 0) {
            const int lane = __builtin_ctz(lanes);
            lanes &= lanes - 1;
            const int j = j0 + lane;
            if (j >= n) break;
            const unsigned bit = 1u << lane;
            lookBothWays(world, v, i, j, d2s[lane], {(maybeI & bit) != 0, (surelyI & bit) != 0},
                         {(maybeJ & bit) != 0, (surelyJ & bit) != 0});
        }
        bestI = _mm_set1_ps(v.best[i]);  // it may have fallen: fewer lanes pass from here on
    }
}
#else
void visionRow(TWorld& world, TVisionScratch& v, int i, int n) {
    for (int j = i + 1; j < n; ++j) guessAndLook(world, v, i, j);
}
#endif

// Writes the sense words of the sightings that were only noted.
void writePending(TWorld& world, const TVisionScratch& v, int n) {
    for (int k = 0; k < n; ++k) {
        const int p = v.pending[k];
        if (p == kNoPending) continue;
        sight(world.robots[k], v.best[k], relativeBearing(world, k, p), p, world.robots[p]);
    }
}

}  // namespace

void visionPairs(TWorld& world) {
    const int n = robotCount(world);
    // Each thread's own, made at its first vision, like visionWide's.
    thread_local std::unique_ptr<TVisionScratch> scratch;
    if (!scratch) scratch = std::make_unique<TVisionScratch>();
    TVisionScratch& v = *scratch;
    for (int k = 0; k < n; ++k) {
        const TRobot& r = world.robots[k];
        v.x[k] = r.x;
        v.y[k] = r.y;
        v.best[k] = r.bestd2;
        const THeadingClass heading = classifyHeading(r);
        v.anyBearing[k] = heading.anyBearing ? -1 : 0;
        v.seamClear[k] = heading.seamClear ? -1 : 0;
        v.seamLow[k] = heading.seamLow ? -1 : 0;
        v.seamHigh[k] = heading.seamHigh ? -1 : 0;
        v.c[k] = heading.anyBearing ? 0.0f : r.cosdir;
        v.s[k] = heading.anyBearing ? 0.0f : r.sindir;
        v.pending[k] = kNoPending;
    }
    // The padding lanes past the table are read but never acted on.
    for (int k = n; k < TVisionScratch::kPadded; ++k) {
        v.x[k] = v.y[k] = v.best[k] = v.c[k] = v.s[k] = 0.0f;
        v.anyBearing[k] = v.seamClear[k] = v.seamLow[k] = v.seamHigh[k] = 0;
    }
    for (int i = 0; i + 1 < n; ++i) visionRow(world, v, i, n);
    writePending(world, v, n);
}

}  // namespace quarvex
