/*
 * Makes two buttons repeat while held and turns wheel movement over the given widgets into clicks
 * on them, through one shared event filter.
 */
#include "ui/spin_arrows.h"

#include <QEvent>
#include <QToolButton>
#include <QWheelEvent>

namespace quarvex::ui {

namespace {

// A notch is 120 eighths of a degree; fine-grained wheels and touch pads
// send parts of one, which add up.
constexpr int kNotch = 120;

class TWheelSteps : public QObject {
public:
    TWheelSteps(QToolButton* up, QToolButton* down, QObject* parent) : QObject(parent), up_(up), down_(down) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The remainder carries over between events: three deltas of 50 reach 150, click `up_`
        // once and leave 30.
        turned_ += wheel->angleDelta().y();
        for (; turned_ >= kNotch; turned_ -= kNotch) up_->click();
        for (; turned_ <= -kNotch; turned_ += kNotch) down_->click();
        wheel->accept();
        // True ends the event here, so the area's own wheel handling does not run.
        return true;
    }

private:
    QToolButton* up_;
    QToolButton* down_;
    int turned_ = 0;
};

}  // namespace

void makeSpinArrows(QToolButton* up, QToolButton* down, std::initializer_list<QWidget*> wheelAreas) {
    for (QToolButton* arrow : {up, down}) {
        arrow->setAutoRepeat(true);
        arrow->setAutoRepeatDelay(300);
        arrow->setAutoRepeatInterval(50);
    }
    // `up` owns the filter, which keeps plain pointers to both buttons.
    auto* steps = new TWheelSteps(up, down, up);
    for (QWidget* area : wheelAreas) area->installEventFilter(steps);
}

}  // namespace quarvex::ui
