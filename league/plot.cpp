/*
 * Draws a league table with cairo as two stacked parts, the ratings with their intervals above and
 * the matrix of pairwise shares below. writePlot computes the sizes from the number of minds,
 * creates an SVG or an image surface, lets draw fill it and then collects the first error. draw
 * itself reports nothing, since cairo keeps errors in the context. The layout is split between the
 * two functions, so a change of spacing in draw must be matched in the heights of writePlot.
 */
#include "league/plot.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "runner/clipped.h"
#include "world/shown_name.h"

namespace quarvex {

namespace {

// Lengths are pixels in a PNG and points in an SVG.
constexpr double kWidth = 960;
constexpr double kMargin = 20;
constexpr double kLabels = 220;  // the column of mind names
constexpr double kRow = 20;
constexpr const char* kFont = "Liberation Sans";

// Compares from the back and lowers only the letters of text, so end must be given in lower case:
// "A.PNG" matches ".png".
bool endsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// x is the left edge, or the right edge if right is set; y is the baseline. Colour and font face
// are those the context has at the time.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool right = false) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, right ? x - e.x_advance : x, y);
    cairo_show_text(cr, s.c_str());
}

// A kind as the picture shows it: escaped, and cut short to fit its column.
std::string shortened(const std::string& s) { return clipped(shownName(s), 30); }

// Red for 0 (always behind), white for a half, blue for 1 (always ahead).
void shareColour(cairo_t* cr, double share) {
    const double t = std::clamp(share, 0.0, 1.0);
    // Both halves meet in white at 0.5, so the colour has no jump. A share of 0.25 gives u = 0.5
    // and the pale red (0.90, 0.575, 0.575).
    if (t < 0.5) {
        const double u = t / 0.5;
        cairo_set_source_rgb(cr, 0.80 + 0.20 * u, 0.15 + 0.85 * u, 0.15 + 0.85 * u);
    } else {
        const double u = (t - 0.5) / 0.5;
        cairo_set_source_rgb(cr, 1.0 - 0.85 * u, 1.0 - 0.6 * u, 1.0 - 0.2 * u);
    }
}

void draw(cairo_t* cr, const TLeagueTable& s, double ratingsHeight, double cell) {
    const std::size_t n = s.minds.size();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, kMargin, kMargin + 14, "Ratings with 95% bootstrap intervals (Plackett-Luce, Elo scale)", 16);

    // Ratings: a dot per mind on a common axis, its interval as a bar.
    double lo = 1e300, hi = -1e300;
    // The rating is taken in as well as the bounds, because a percentile interval need not contain
    // it.
    for (const TMindStanding& m : s.minds) {
        lo = std::min(lo, std::min(m.low, m.rating));
        hi = std::max(hi, std::max(m.high, m.rating));
    }
    // With one mind, or all equal and without spread, the range would be zero and xOf would divide
    // by it. A lone 1500 gets 1450 to 1550 here, and 1445 to 1555 after the padding.
    if (!(hi > lo)) {
        lo -= 50;
        hi += 50;
    }
    const double pad = (hi - lo) * 0.05;
    lo -= pad;
    hi += pad;
    const double x0 = kMargin + kLabels, x1 = kWidth - kMargin, top = kMargin + 40;
    const auto xOf = [&](double r) { return x0 + (r - lo) / (hi - lo) * (x1 - x0); };
    const double axisY = top + kRow * static_cast<double>(n) + 6;
    cairo_set_line_width(cr, 1);
    // Grid lines at round steps.
    const double step = std::pow(10.0, std::floor(std::log10((hi - lo) / 2)));
    for (double r = std::ceil(lo / step) * step; r <= hi; r += step) {
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
        cairo_move_to(cr, xOf(r), top - 6);
        cairo_line_to(cr, xOf(r), axisY);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        char label[32];
        std::snprintf(label, sizeof label, "%.0f", r);
        text(cr, xOf(r) - 12, axisY + 14, label, 11);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const TMindStanding& m = s.minds[i];
        const double y = top + kRow * static_cast<double>(i) + kRow / 2;
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, x0 - 8, y + 4, std::to_string(i + 1) + ". " + shortened(m.kind), 12, true);
        cairo_set_source_rgb(cr, 0.2, 0.35, 0.7);
        cairo_set_line_width(cr, 2);
        // The bar comes before the dot, so that the dot lies on top. Stroking also clears the
        // path; otherwise the arc would be joined to it by a line.
        cairo_move_to(cr, xOf(m.low), y);
        cairo_line_to(cr, xOf(m.high), y);
        cairo_stroke(cr);
        cairo_arc(cr, xOf(m.rating), y, 4, 0, 2 * M_PI);
        cairo_fill(cr);
    }

    // The win matrix: row mind ahead of column mind, as a share.
    const double mTop = ratingsHeight + kMargin;
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, kMargin, mTop + 14, "Share of battles the row's mind placed ahead of the column's", 16);
    // One cell is left free above the grid for the column numbers, which refer to the numbered
    // names at the left.
    const double gx = kMargin + kLabels, gy = mTop + 40 + cell;
    for (std::size_t j = 0; j < n; ++j) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, gx + cell * (static_cast<double>(j) + 0.5) + 4, gy - 6, std::to_string(j + 1),
             std::min(11.0, cell * 0.6), true);
    }
    for (std::size_t i = 0; i < n; ++i) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, gx - 8, gy + cell * (static_cast<double>(i) + 0.5) + 4,
             std::to_string(i + 1) + ". " + shortened(s.minds[i].kind), 12, true);
        for (std::size_t j = 0; j < n; ++j) {
            const double x = gx + cell * static_cast<double>(j), y = gy + cell * static_cast<double>(i);
            // Pairs that never met have no share to show, and a mind has none against itself; both
            // stay grey, apart from the white of an even share.
            if (i == j || s.met[i][j] == 0)
                cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
            else
                shareColour(cr, s.share[i][j]);
            cairo_rectangle(cr, x, y, cell, cell);
            cairo_fill(cr);
            // In smaller cells the colour stands alone. The number is a percentage: a share of
            // 0.667 is written as 67.
            if (i != j && s.met[i][j] > 0 && cell >= 22) {
                cairo_set_source_rgb(cr, 0, 0, 0);
                char label[8];
                std::snprintf(label, sizeof label, "%.0f", 100.0 * s.share[i][j]);
                text(cr, x + cell / 2 + 7, y + cell / 2 + 4, label, 9, true);
            }
        }
    }
}

}  // namespace

bool isPlotPath(const std::string& path) { return endsWith(path, ".png") || endsWith(path, ".svg"); }

bool writePlot(const std::string& path, const TLeagueTable& s, std::string& why) {
    const double n = static_cast<double>(s.minds.size());
    // Must agree with draw: its rows start at kMargin + 40, and the last 30 hold the axis and its
    // labels.
    const double ratingsHeight = kMargin + 40 + kRow * n + 30;
    // The 700 units right of the labels are shared among the columns: 28 minds get cells of 25,
    // while 10 would get 70 and are held to 32. The max avoids a division by zero for an empty
    // table.
    const double cell = std::clamp((kWidth - 2 * kMargin - kLabels) / std::max(1.0, n), 4.0, 32.0);
    const double height = ratingsHeight + kMargin + 40 + cell * (n + 1) + kMargin;

    const bool svg = endsWith(path, ".svg");
    cairo_surface_t* surface = svg ? cairo_svg_surface_create(path.c_str(), kWidth, height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kWidth),
                                                                static_cast<int>(std::ceil(height)));
    // If the surface could not be created, cairo still returns a context, one in an error state on
    // which drawing does nothing; the status read after draw tells.
    cairo_t* cr = cairo_create(surface);
    draw(cr, s, ratingsHeight, cell);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Only the image needs this step; the SVG surface writes to its file by itself.
    if (status == CAIRO_STATUS_SUCCESS && !svg) status = cairo_surface_write_to_png(surface, path.c_str());
    // Finishing writes out what the SVG still holds, so a failed write may show only in the
    // surface's status afterwards. An earlier error is kept.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    // Context and surface must both be gone before the reset below, which cairo permits only when
    // no cairo objects are in use.
    cairo_surface_destroy(surface);
    // A picture is drawn once per run: the font caches go with it, so that
    // nothing of them is left to look like a leak.
    cairo_debug_reset_static_data();
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace quarvex
