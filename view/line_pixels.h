// Which pixels a straight line lights on the arena, independent of any
// toolkit so that the rule can be read and tested on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/painter.h"

namespace quarvex::view {

// The pixels a line of the given pen width lights, in drawing order, limited
// to the columns and rows of `clip` (right and bottom just outside).
//
// Width 1: the arena's line convention. The pixel at `from` is lit, the one
// at `to` is not; one pixel per step along the longer axis, the one whose
// centre lies nearest the ideal line. When the line passes exactly halfway
// between two pixels the upper one (lines flatter than 45 degrees) or the
// left one (steeper lines) is lit. A line of zero length lights nothing.
//
// Width 2: a wide pen has caps, so both ends are painted: every pixel of the
// width-1 rule from `from` to `to` inclusive, plus its neighbour one pixel up
// (flatter lines) or one pixel to the left (steeper lines). A band two pixels
// wide centred on the ideal line has its edges through pixel centres; like
// the halfway rule above, the upper or left of them is taken. A line of zero
// length paints its point and the pixel above it.
//
// Since every pixel depends on the line alone, the pixels within a smaller
// clip are exactly those within the larger one that the smaller contains.
std::vector<TPoint> linePixels(TPoint from, TPoint to, int32_t width, const TRect& clip);

// The same pixels appended to `out`, so that a caller drawing many lines can
// keep one buffer.
void appendLinePixels(TPoint from, TPoint to, int32_t width, const TRect& clip, std::vector<TPoint>& out);

// A line's pixels within a clip as a walk along its longer (major) axis, one
// pixel a step, so that a caller can write them without dividing. Step i
// lights the pixel nearest minor0 + dMinor * i / n, halves going to the
// lower coordinate: minor0 + ceil((2 dMinor i - n) / 2n). That numerator
// grows by 2 dMinor a step, at most the denominator, so the minor coordinate
// moves by at most one a step, in the direction of dMinor. `ahead` counts
// down to that move: each step subtracts `grow`, and when it goes below 0
// the minor coordinate moves by `minorStep` and `den` is added back. A step
// taken so needs no branch: which way a line goes next is a coin toss to
// the processor.
struct TLineWalk {
    bool xMajor = true;  // x is the major axis
    bool wide = false;   // each step also lights the pixel one lower on the minor axis
    int64_t steps = 0;   // steps that fall in the clip's columns (x major) or rows
    int64_t major = 0;   // at the first of them
    int64_t minor = 0;
    int64_t majorStep = 1;  // +1 or -1
    int64_t minorStep = 1;  // +1 or -1
    int64_t ahead = 0, grow = 0, den = 0;
    // The minor coordinates the clip allows; a pixel outside them is not lit.
    int64_t minorLo = 0, minorHi = -1;
    // Every pixel of the walk lies in the clip: no test needed.
    bool inside = false;

    // Moves to the next step.
    void advance() {
        major += majorStep;
        ahead -= grow;
        const int64_t moved = ahead >> 63;  // all ones when it went below 0
        minor += minorStep & moved;
        ahead += den & moved;
    }
};
TLineWalk lineWalk(TPoint from, TPoint to, int32_t width, const TRect& clip);

// The same pixels handed to visit(x, y) one by one, in the same order, for
// callers that write them straight into a picture.
template <class Visit>
void forEachLinePixel(TPoint from, TPoint to, int32_t width, const TRect& clip, Visit&& visit) {
    TLineWalk w = lineWalk(from, to, width, clip);
    // The minor coordinate never moves back (grow 0: never moves), so once
    // past the clip's rows (x major) or columns it lights nothing more.
    const bool ahead = w.grow != 0 && w.minorStep > 0;
    const bool behind = w.grow != 0 && w.minorStep < 0;
    for (int64_t i = 0; i < w.steps; ++i, w.advance()) {
        const int64_t x = w.xMajor ? w.major : w.minor;
        const int64_t y = w.xMajor ? w.minor : w.major;
        if (w.minor >= w.minorLo && w.minor <= w.minorHi) visit(int32_t(x), int32_t(y));
        // The neighbour of a wide pen: one up (x major) or one to the left.
        if (w.wide && w.minor - 1 >= w.minorLo && w.minor - 1 <= w.minorHi)
            visit(int32_t(w.xMajor ? x : x - 1), int32_t(w.xMajor ? y - 1 : y));
        if ((ahead || w.grow == 0) && w.minor - (w.wide ? 1 : 0) > w.minorHi) break;
        if ((behind || w.grow == 0) && w.minor < w.minorLo) break;
    }
}

}  // namespace quarvex::view
