/*
 * Lays out and paints the frame around a chart: a rounded top value, the rectangle left for the
 * curves, then axes, labels and legend. The steps depend on each other: the top from roundedTop
 * sizes the label column in chartPlot, and the resulting plot goes to drawChartAxes. Both need the
 * same area, top and font, or labels will not fit their margins.
 */
#include "replay_viewer/chart_axes.h"

#include <QPainter>
#include <cmath>

namespace quarvex::replay {

namespace {

constexpr int kTickLength = 3;
const QColor kAxis(150, 150, 150);
const QColor kLabel(220, 220, 220);

QString valueText(double v) { return QString::number(v, 'f', 0); }

}  // namespace

double roundedTop(double highest) {
    // Written as a negation so that NaN also gives 1, as do zero and negative values.
    if (!(highest > 1.0)) return 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(highest)));
    // Takes the first step that covers the value: 37 has power 10, so 10 and 20 are too low and 50
    // is returned.
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= highest) return step * power;
    return 10.0 * power;
}

QRect chartPlot(const QRect& area, const QFontMetrics& metrics, double top, bool legend) {
    // The top value is measured because it is the largest label on the axis.
    const int labelWidth = metrics.horizontalAdvance(valueText(top)) + kTickLength + 4;
    // Half a line is kept above the plot because the top label is centred on the plot's upper
    // edge; the legend row comes on top of that.
    const int above = (legend ? metrics.height() + 2 : 0) + metrics.height() / 2 + 1;
    const int below = metrics.height() + kTickLength + 1;
    return area.adjusted(labelWidth, above, -metrics.horizontalAdvance(QStringLiteral("0000")) / 2, -below);
}

void drawChartAxes(QPainter& p, const QRect& area, const QRect& plot, double top, int32_t firstCycle, int32_t lastCycle,
                   const std::vector<TLegendEntry>& legend) {
    const QFontMetrics metrics = p.fontMetrics();
    p.setPen(kAxis);
    p.drawLine(plot.left() - 1, plot.top(), plot.left() - 1, plot.bottom() + 1);
    p.drawLine(plot.left() - 1, plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    for (int k = 0; k <= 2; ++k) {
        const double value = top * k / 2.0;
        // QRect's bottom() is the last row inside, so heights are scaled by height - 1: in a plot
        // 101 high the marks sit 0, 50 and 100 rows up.
        const int y = plot.bottom() - int(std::lround((plot.height() - 1) * k / 2.0));
        p.setPen(kAxis);
        p.drawLine(plot.left() - 1 - kTickLength, y, plot.left() - 1, y);
        p.setPen(kLabel);
        const QString text = valueText(value);
        p.drawText(
            QRect(area.left(), y - metrics.height() / 2, plot.left() - kTickLength - 3 - area.left(), metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // Halving the difference avoids adding two large cycles; 100 and 201 give 150.
    const int32_t middle = firstCycle + (lastCycle - firstCycle) / 2;
    const std::pair<int32_t, Qt::Alignment> cycles[] = {
        {firstCycle, Qt::AlignLeft}, {middle, Qt::AlignHCenter}, {lastCycle, Qt::AlignRight}};
    for (int k = 0; k < 3; ++k) {
        const int x = plot.left() + int(std::lround((plot.width() - 1) * k / 2.0));
        p.setPen(kAxis);
        p.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 1 + kTickLength);
        p.setPen(kLabel);
        const QString text = QString::number(cycles[k].first);
        const int w = metrics.horizontalAdvance(text);
        // The outer labels extend inwards from their marks, so neither sticks out past the plot's
        // sides.
        const int left = cycles[k].second == Qt::AlignLeft ? x : cycles[k].second == Qt::AlignRight ? x - w : x - w / 2;
        p.drawText(left, plot.bottom() + 1 + kTickLength + metrics.ascent(), text);
    }
    int x = plot.left();
    const int y = area.top();
    for (const TLegendEntry& entry : legend) {
        const QString name = metrics.elidedText(entry.name, Qt::ElideMiddle, 140);
        const int w = metrics.horizontalAdvance(name);
        if (x + 14 + w > area.right()) break;  // no room: the chart's tooltip names them all
        p.fillRect(x, y + metrics.height() / 2 - 3, 10, 6, entry.colour);
        p.setPen(kLabel);
        p.drawText(x + 13, y + metrics.ascent(), name);
        // Steps over the swatch and name plus a gap of 10: a name 50 wide moves x by 73.
        x += 13 + w + 10;
    }
}

}  // namespace quarvex::replay
