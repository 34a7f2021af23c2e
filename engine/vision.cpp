// Vision: every pair of robots once, each robot keeping the nearest robot
// inside its cone of 0.8 rad either side of its heading.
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
#include <cassert>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tick.h"

namespace quarvex {

namespace {

// Absolute bearing from one robot to another, radians in [0, 6.28].
inline float bearingOf(float dx, float dy) {
    if (dx == 0.0f) return dy > 0.0f ? static_cast<float>(1.57) : static_cast<float>(4.71);
    float bearing = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    if (bearing < 0.0f) bearing = static_cast<float>(bearing + 6.28);
    return bearing;
}

inline float oppositeOf(float bearing) {
    float opposite = static_cast<float>(bearing + 3.14);
    if (opposite > 6.28) opposite = static_cast<float>(opposite - 6.28);
    return opposite;
}

// The difference is not wrapped, so part of the cone across the 0/6.28 seam
// is blind.
inline bool inCone(float relative) { return relative > -0.8 && relative < 0.8; }

inline void sight(TRobot& seer, float d2, float relative, int seenSlot, const TRobot& seen) {
    seer.bestd2 = d2;
    seer.brain.sendist = static_cast<float>(std::sqrt(static_cast<double>(d2)));
    seer.brain.senid = static_cast<float>(seenSlot);
    seer.brain.senang = relative;
    seer.brain.sencol = static_cast<float>(seen.colour);
    seer.brain.sennrg = seen.energy;
    seer.brain.sensrc = seen.src ? 1.0f : 0.0f;
}

// The relative bearing differs from the true angle between the heading and
// the direction to the other robot by less than 0.0075 rad: 6.28 and 3.14
// stand for 2 pi and pi (together at most 0.0048 off), 1.57 and 4.71 for a
// vertical line (0.0024), and float rounding adds a few 1e-7. So a direction
// more than 0.81 rad off the heading is certainly outside the 0.8 cone, and
// one less than 0.785 rad off is certainly inside it as long as the cone
// does not reach the 0/6.28 seam, where the bearing jumps. Float rounding in
// the dot-product test moves cos^2 by about 1e-6, far less than the margins.
constexpr float kCos2Outside = 0.47540f;  // just below cos^2(0.81) = 0.4754081
constexpr float kCos2Inside = 0.50040f;   // just above cos^2(0.785) = 0.5003982
// A heading in [0.9, 5.38] has its certain cone (0.785 either side) well
// away from the seam. A heading nearer the seam (but inside 0..6.28) can
// still be certain of a direction that lies on its own side of the seam by
// sin^2 > 0.0025 (about 0.05 rad): there the bearing and the opposite
// bearing do not jump.
constexpr double kSeamClearLow = 0.9;
constexpr double kSeamClearHigh = 5.38;
constexpr double kLastHeading = 6.2800002;  // 6.28 as stored, the largest a population makes
constexpr float kSin2Seam = 0.0025f;

// Below this squared distance the dot-product test could underflow: such
// pairs (the same spot among them, whose bearing is a convention rather
// than a direction) always take the exact test.
constexpr float kTinyD2 = 1.0e-20f;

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

inline TConeGuess guessCone(float dx, float dy, float c, float s, float d2, bool any, bool seamClear,
                            int seamSide) {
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

inline TLaneGuess guessLanes(__m128 dot, __m128 dirY, __m128 d2, __m128 any, __m128 clear, __m128 low,
                             __m128 high, __m128 small) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 d2out = _mm_mul_ps(d2, _mm_set1_ps(kCos2Outside));
    const __m128 d2in = _mm_mul_ps(d2, _mm_set1_ps(kCos2Inside));
    const __m128 d2seam = _mm_mul_ps(d2, _mm_set1_ps(kSin2Seam));
    const __m128 dot2 = _mm_mul_ps(dot, dot);
    const __m128 outside = _mm_or_ps(_mm_cmple_ps(dot, zero), _mm_cmplt_ps(dot2, d2out));
    const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(dot, zero), _mm_cmpgt_ps(dot2, d2in));
    const __m128 offSeam = _mm_cmpgt_ps(_mm_mul_ps(dirY, dirY), d2seam);
    const __m128 ownSide = _mm_and_ps(offSeam, _mm_or_ps(_mm_and_ps(low, _mm_cmpgt_ps(dirY, zero)),
                                                         _mm_and_ps(high, _mm_cmplt_ps(dirY, zero))));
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
        const __m128 dotJ = _mm_sub_ps(_mm_setzero_ps(),
                                       _mm_add_ps(_mm_mul_ps(dx, _mm_loadu_ps(&v.c[j0])), _mm_mul_ps(dy, _mm_loadu_ps(&v.s[j0]))));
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
        // The bearing is that of the pair as the loop met it: lower slot first.
        const int lo = p < k ? p : k;
        const int hi = p < k ? k : p;
        const float bearing = bearingOf(v.x[hi] - v.x[lo], v.y[hi] - v.y[lo]);
        const float rel = (p > k ? bearing : oppositeOf(bearing)) - world.robots[k].heading;
        sight(world.robots[k], v.best[k], rel, p, world.robots[p]);
    }
}

}  // namespace

void vision(TWorld& world) {
    const int n = robotCount(world);
    thread_local TVisionScratch v;
    for (int k = 0; k < n; ++k) {
        const TRobot& r = world.robots[k];
        v.x[k] = r.x;
        v.y[k] = r.y;
        v.best[k] = r.bestd2;
        const double h = r.heading;
        // The filter takes the heading's direction from cosdir and sindir,
        // which every change of heading refreshes. A pair that is not a unit
        // vector (a record filled in by hand) leaves the judging to the exact test.
        const float c = r.cosdir;
        const float sn = r.sindir;
        const float norm2 = c * c + sn * sn;
        const bool finite = std::isfinite(h) && norm2 > 0.999f && norm2 < 1.001f;
        // A unit vector that is not the heading's would make the filter lie.
        assert(!finite || (std::fabs(c - std::cos(h)) < 1e-6 && std::fabs(sn - std::sin(h)) < 1e-6));
        v.anyBearing[k] = finite ? 0 : -1;
        v.seamClear[k] = finite && h >= kSeamClearLow && h <= kSeamClearHigh ? -1 : 0;
        v.seamLow[k] = finite && h >= 0.0 && h < kSeamClearLow ? -1 : 0;
        v.seamHigh[k] = finite && h > kSeamClearHigh && h <= kLastHeading ? -1 : 0;
        v.c[k] = finite ? c : 0.0f;
        v.s[k] = finite ? sn : 0.0f;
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
