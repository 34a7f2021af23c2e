// The axes of the viewer's charts: a scale of values on the left (0, the
// half and the top), the cycles at the start, the middle and the end
// below, and a legend row above when there are names to show.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

namespace quarvex::replay {

struct TLegendEntry {
    QString name;
    QColor colour;
};

// The top of the value scale: `highest` rounded up to 1, 2 or 5 times a
// power of ten, so that the scale's labels are round.
double roundedTop(double highest);

// Where the lines go within `area`, leaving room for the labels.
QRect chartPlot(const QRect& area, const QFontMetrics& metrics, double top, bool legend);

// Draws the scales (values formatted without decimals) and, when given,
// the legend, in the room chartPlot left.
void drawChartAxes(QPainter& p, const QRect& area, const QRect& plot, double top, int32_t firstCycle, int32_t lastCycle,
                   const std::vector<TLegendEntry>& legend);

}  // namespace quarvex::replay
