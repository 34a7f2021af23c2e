/*
 * Keeps a row of widgets from overlapping: each resize of one reruns a left-to-right pass from the
 * recorded places.
 */
#include "ui/row_flow.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

TRowFlow::TRowFlow(std::vector<QWidget*> row, int gap, QObject* parent)
    : QObject(parent), row_(std::move(row)), gap_(gap) {
    for (QWidget* w : row_) {
        layoutX_.push_back(w->x());
        w->installEventFilter(this);
    }
    place();
}

bool TRowFlow::eventFilter(QObject* watched, QEvent* event) {
    // Moves cause no resize, so placing the row does not come back here.
    if (event->type() == QEvent::Resize) place();
    return QObject::eventFilter(watched, event);
}

void TRowFlow::place() {
    for (std::size_t i = 1; i < row_.size(); ++i) {
        const QWidget* before = row_[i - 1];
        // With places 0 and 50, gap 4 and a first width of 60, the second moves to 64; at 30 it
        // returns to 50.
        const int x = std::max(layoutX_[i], before->x() + before->width() + gap_);
        if (x != row_[i]->x()) row_[i]->move(x, row_[i]->y());
    }
}
