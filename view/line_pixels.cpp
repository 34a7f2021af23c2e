#include "line_pixels.h"

#include <algorithm>
#include <cstdlib>

namespace quarvex::view {
namespace {

// Coordinates are 32-bit but a far end may lie billions of pixels away, so
// the products of deltas and steps need more than 64 bits.
using Wide = __int128;

template <class T>
T floorDiv(T a, T b)  // b > 0
{
    T q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

template <class T>
T ceilDiv(T a, T b)  // b > 0
{
    return -floorDiv(-a, b);
}

bool inside(int64_t x, int64_t y, const TRect& clip)
{
    return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
}

}  // namespace

std::vector<TPoint> linePixels(TPoint from, TPoint to, int32_t width, const TRect& clip)
{
    std::vector<TPoint> pixels;
    appendLinePixels(from, to, width, clip, pixels);
    return pixels;
}

void appendLinePixels(TPoint from, TPoint to, int32_t width, const TRect& clip,
                      std::vector<TPoint>& pixels)
{
    const int64_t dx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // Work along the major axis: step count n, unit step s, minor delta d.
    const int64_t major0 = xMajor ? from.x : from.y;
    const int64_t minor0 = xMajor ? from.y : from.x;
    const int64_t dMajor = xMajor ? dx : dy;
    const int64_t dMinor = xMajor ? dy : dx;
    const int64_t n = std::llabs(dMajor);
    const int64_t s = dMajor < 0 ? -1 : 1;
    const bool wide = width >= 2;

    int64_t last = wide ? n : n - 1;  // the end point belongs to wide lines only
    if (last < 0)
        return;

    // Only the steps whose major coordinate falls inside the clip can light
    // anything, so a line that reaches far outside costs no more than the
    // clip's size.
    const int64_t lo = xMajor ? clip.left : clip.top;
    const int64_t hi = (xMajor ? clip.right : clip.bottom) - 1;
    int64_t first = 0;
    if (s > 0) {
        first = std::max<int64_t>(first, lo - major0);
        last = std::min<int64_t>(last, hi - major0);
    } else {
        first = std::max<int64_t>(first, major0 - hi);
        last = std::min<int64_t>(last, major0 - lo);
    }

    // Lines within the picture keep every product below 2^62; only a far
    // end needs the slow 128-bit division.
    const bool narrow = n < (int64_t(1) << 30) && std::llabs(dMinor) < (int64_t(1) << 30);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t major = major0 + s * i;
        // Nearest pixel to minor0 + dMinor * i / n, halves going to the lower
        // coordinate: ceil((2 dMinor i - n) / 2n).
        int64_t minor = minor0;
        if (n != 0)
            minor += narrow ? ceilDiv<int64_t>(2 * dMinor * i - n, 2 * n)
                            : int64_t(ceilDiv<Wide>(Wide(2) * dMinor * i - n, Wide(2) * n));
        const int64_t x = xMajor ? major : minor;
        const int64_t y = xMajor ? minor : major;
        if (inside(x, y, clip))
            pixels.push_back({int32_t(x), int32_t(y)});
        if (wide) {
            const int64_t x2 = xMajor ? x : x - 1;
            const int64_t y2 = xMajor ? y - 1 : y;
            if (inside(x2, y2, clip))
                pixels.push_back({int32_t(x2), int32_t(y2)});
        }
    }
}

}  // namespace quarvex::view
