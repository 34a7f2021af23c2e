#include "replay_viewer/timeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cstdlib>

#include "view/arena_canvas.h"

namespace quarvex::replay {

TTimeline::TTimeline(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("timeline"));
    setMinimumHeight(34);
    // The keys belong to the window: arrows step the replay, not the slider.
    setFocusPolicy(Qt::NoFocus);
    setTracking(true);
}

void TTimeline::setBattle(const TReplayHeader* header, const TBattleIndex* index) {
    header_ = header;
    index_ = index;
    update();
}

int TTimeline::xOfTick(int tick) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre travels over the groove less one handle width. With a groove of 110
    // pixels from 0, a handle of 10 and a range of 0 to 200, tick 100 lands at 5 + 50 = 55.
    const int span = groove.width() - handle.width();
    return groove.left() + handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), tick, std::max(span, 0));
}

int TTimeline::tickAt(int x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = std::max(groove.width() - handle.width(), 0);
    const int tick =
        QStyle::sliderValueFromPosition(minimum(), maximum(), x - groove.left() - handle.width() / 2, span);
    if (!index_) return tick;
    // Marks are a pixel wide: the nearest within reach wins.
    constexpr int kReach = 3;
    int best = tick, bestDistance = kReach + 1;
    const std::vector<int>& deaths = index_->deathTicks();
    auto it = std::lower_bound(deaths.begin(), deaths.end(), tick);
    for (auto probe = it; probe != deaths.end() && xOfTick(*probe) - x <= kReach; ++probe)
        if (const int d = std::abs(xOfTick(*probe) - x); d < bestDistance) best = *probe, bestDistance = d;
    for (auto probe = it; probe != deaths.begin() && x - xOfTick(*(probe - 1)) <= kReach; --probe)
        if (const int d = std::abs(xOfTick(*(probe - 1)) - x); d < bestDistance) best = *(probe - 1), bestDistance = d;
    return best;
}

void TTimeline::mousePressEvent(QMouseEvent* event) {
    // The slider alone would page towards the pointer. The handle goes
    // there first, and the press then grabs it, so a drag goes on from it.
    if (event->button() == Qt::LeftButton) setValue(tickAt(int(event->position().x())));
    QSlider::mousePressEvent(event);
    // It takes no focus itself (it would take the arrows): the viewer does.
    window()->setFocus(Qt::MouseFocusReason);
}

void TTimeline::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    if (!header_ || !index_) return;
    QPainter p(this);
    for (size_t k = 0; k < header_->kinds.size(); ++k) {
        p.setPen(view::TArenaCanvas::colourOf(header_->kinds[k].colour));
        const std::vector<int>& deaths = index_->deathsOf(int(k));
        for (size_t i = 0; i < deaths.size(); ++i) {
            const int x = xOfTick(deaths[i]);
            // Just the final death of a kind that died out gets the tall mark with a small flag.
            const bool last = i + 1 == deaths.size() && index_->diedOut(int(k));
            p.drawLine(x, 0, x, last ? 12 : 5);
            if (last) p.fillRect(x - 1, 0, 3, 4, p.pen().color());
        }
    }
}

}  // namespace quarvex::replay
