#include "view/line_pixels.h"

#include <algorithm>
#include <cstdlib>

namespace quarvex::view {

namespace {

// ceil(num / den) for den > 0, with what is left to reach it: num = q * den
// - rest, 0 <= rest < den. A far end makes num need more than 64 bits.
struct TQuotient {
    int64_t q;
    int64_t rest;
};

TQuotient ceilDivision(int64_t dMinor, int64_t first, int64_t n) {
    // A line that starts inside the clip: ceil(-n / 2n) = 0.
    if (first == 0) return {0, n};
    // Coordinates are 32-bit but a far end may lie billions of pixels away,
    // so 2 dMinor first needs more than 64 bits. The quotient and the rest
    // are within 64: |dMinor| <= n < 2^33.
    using Wide = __int128;
    const Wide num = Wide(2) * dMinor * first - n;
    const Wide den = Wide(2) * n;
    Wide q = num / den;                  // toward zero
    if (num % den != 0 && num > 0) ++q;  // up to the ceiling
    return {int64_t(q), int64_t(q * den - num)};
}

}  // namespace

TLineWalk lineWalk(TPoint from, TPoint to, int32_t width, const TRect& clip) {
    TLineWalk w;
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    w.xMajor = std::llabs(dx) >= std::llabs(dy);
    w.wide = width >= 2;
    // Work along the major axis: step count n, minor delta dMinor.
    const int64_t major0 = w.xMajor ? from.x : from.y;
    const int64_t minor0 = w.xMajor ? from.y : from.x;
    const int64_t dMajor = w.xMajor ? dx : dy;
    const int64_t dMinor = w.xMajor ? dy : dx;
    const int64_t n = std::llabs(dMajor);
    w.majorStep = dMajor < 0 ? -1 : 1;
    w.minorStep = dMinor < 0 ? -1 : 1;
    w.minorLo = w.xMajor ? clip.top : clip.left;
    w.minorHi = int64_t(w.xMajor ? clip.bottom : clip.right) - 1;

    int64_t last = w.wide ? n : n - 1;  // the end point belongs to wide lines only
    if (last < 0) return w;

    // Only the steps whose major coordinate falls inside the clip can light
    // anything, so a line that reaches far outside costs no more than the
    // clip's size.
    const int64_t lo = w.xMajor ? clip.left : clip.top;
    const int64_t hi = int64_t(w.xMajor ? clip.right : clip.bottom) - 1;
    int64_t first = 0;
    if (w.majorStep > 0) {
        first = std::max<int64_t>(first, lo - major0);
        last = std::min<int64_t>(last, hi - major0);
    } else {
        first = std::max<int64_t>(first, major0 - hi);
        last = std::min<int64_t>(last, major0 - lo);
    }
    if (first > last) return w;
    w.steps = last - first + 1;
    w.major = major0 + w.majorStep * first;
    w.minor = minor0;
    // A zero-length line has only step 0, at minor0.
    if (n != 0) {
        const TQuotient start = ceilDivision(dMinor, first, n);
        w.minor += start.q;
        w.den = 2 * n;
        w.grow = 2 * std::llabs(dMinor);
        // The rest falls by 2 dMinor a step: with dMinor >= 0 the quotient
        // rises when it goes below 0, otherwise it falls when the rest
        // reaches den. Seen from the side it moves toward, both count down.
        w.ahead = dMinor < 0 ? w.den - 1 - start.rest : start.rest;
    }
    // Each step's pixel is the nearest to a point of the segment, so its
    // minor coordinate lies between the two ends'.
    const int64_t low = std::min(minor0, minor0 + dMinor) - (w.wide ? 1 : 0);
    const int64_t high = std::max(minor0, minor0 + dMinor);
    w.inside = low >= w.minorLo && high <= w.minorHi;
    return w;
}

std::vector<TPoint> linePixels(TPoint from, TPoint to, int32_t width, const TRect& clip) {
    std::vector<TPoint> pixels;
    appendLinePixels(from, to, width, clip, pixels);
    return pixels;
}

void appendLinePixels(TPoint from, TPoint to, int32_t width, const TRect& clip, std::vector<TPoint>& pixels) {
    forEachLinePixel(from, to, width, clip, [&pixels](int32_t x, int32_t y) { pixels.push_back({x, y}); });
}

}  // namespace quarvex::view
