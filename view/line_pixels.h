// Which pixels a straight line lights on the arena, independent of any
// toolkit so that the rule can be read and tested on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display.h"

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
std::vector<TPoint> linePixels(TPoint from, TPoint to, int32_t width, const TRect& clip);

// The same pixels appended to `out`, so that a caller drawing many lines can
// keep one buffer.
void appendLinePixels(TPoint from, TPoint to, int32_t width, const TRect& clip,
                      std::vector<TPoint>& out);

}  // namespace quarvex::view
