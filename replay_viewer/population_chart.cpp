/*
 * Draws one line per kind of robot over the ticks of the battle and turns mouse positions back
 * into ticks. Painting, xOf and tickAt all take their geometry from plot(), so the curves, the
 * marker and a click agree on which pixel column stands for which tick. A click does not move the
 * marker: it emits seekRequested, and the marker moves when setCurrent is called.
 */
#include "replay_viewer/population_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "replay_viewer/chart_axes.h"
#include "view/arena_canvas.h"
#include "view/shown_text.h"

namespace quarvex::replay {

TPopulationChart::TPopulationChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("population"));
    setMinimumHeight(130);
    setToolTip(QStringLiteral("Robot vivi per tipo; clicca per andare a un ciclo"));
}

void TPopulationChart::setCycles(int32_t first, int32_t last) {
    firstCycle_ = first;
    lastCycle_ = last;
    update();
}

double TPopulationChart::top() const { return roundedTop(index_ ? index_->maxAlive() : 1); }

// Both pointers are kept, not what they point to, so header and index must stay alive while the
// chart can paint.
void TPopulationChart::setBattle(const TReplayHeader* header, const TBattleIndex* index) {
    header_ = header;
    index_ = index;
    if (header_) {
        QString names = QStringLiteral("Robot vivi per tipo; clicca per andare a un ciclo");
        for (const TReplayKind& kind : header_->kinds) names += u'\n' + view::shownText(kind.name);
        setToolTip(view::plainToolTip(names));
    }
    update();
}

void TPopulationChart::setCurrent(int tick) {
    current_ = tick;
    update();
}

QRect TPopulationChart::plot() const { return chartPlot(rect().adjusted(4, 4, -4, -4), fontMetrics(), top(), true); }

int TPopulationChart::xOf(int tick) const {
    const QRect r = plot();
    // At least 1, so that a battle of a single tick does not divide by zero.
    const int last = index_ ? std::max(index_->tickCount() - 1, 1) : 1;
    return r.left() + int(int64_t(r.width() - 1) * tick / last);
}

int TPopulationChart::tickAt(int x) const {
    const QRect r = plot();
    if (!index_ || r.width() <= 1) return 0;
    const int last = std::max(index_->tickCount() - 1, 0);
    // Half the divisor is added to round to the nearest tick. With 11 ticks over a width of 101, x
    // 26 pixels in gives (260 + 50) / 100 = 3, and 24 pixels in gives 2.
    const int64_t t = (int64_t(x - r.left()) * last + (r.width() - 1) / 2) / (r.width() - 1);
    return int(std::clamp<int64_t>(t, 0, last));
}

void TPopulationChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!header_ || !index_ || index_->tickCount() == 0) return;
    const QRect r = plot();
    const double top = this->top();
    const int n = index_->tickCount();
    std::vector<TLegendEntry> legend;
    for (const TReplayKind& kind : header_->kinds)
        legend.push_back({view::shownText(kind.name), view::TArenaCanvas::colourOf(kind.colour)});
    drawChartAxes(p, rect().adjusted(4, 4, -4, -4), r, top, firstCycle_, lastCycle_, legend);
    for (size_t k = 0; k < header_->kinds.size(); ++k) {
        QPainterPath path;
        // One point per pixel column is all the chart can show.
        for (int x = r.left(); x <= r.right(); ++x) {
            const int t = tickAt(x);
            // Pixel y grows downwards: 0 alive lies on r.bottom(), and a count equal to top lies
            // on r.top().
            const double y = r.bottom() - double(r.height() - 1) * index_->alive(int(k), t) / top;
            if (x == r.left())
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(QPen(view::TArenaCanvas::colourOf(header_->kinds[k].colour), 1));
        p.drawPath(path);
    }
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    const int x = xOf(std::clamp(current_, 0, n - 1));
    p.drawLine(x, r.top(), x, r.bottom());
}

void TPopulationChart::mousePressEvent(QMouseEvent* event) {
    window()->setFocus(Qt::MouseFocusReason);  // the keys are the viewer's again
    if (event->button() == Qt::LeftButton && index_) emit seekRequested(tickAt(int(event->position().x())));
}

void TPopulationChart::mouseMoveEvent(QMouseEvent* event) {
    // During a move button() names no button, so the held ones are read from buttons().
    if ((event->buttons() & Qt::LeftButton) && index_) emit seekRequested(tickAt(int(event->position().x())));
}

}  // namespace quarvex::replay
