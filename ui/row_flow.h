// A row of labels and read-outs at the layout's places, left to right. A
// read-out that grows past the place of the control after it pushes the
// rest of the row to the right, and the row goes back to its places when
// it shrinks again: nothing overlaps, and every read-out shows its text
// whole at the normal width.
#pragma once

#include <QObject>
#include <vector>

class QWidget;

class TRowFlow : public QObject {
public:
    // `row` in order from left to right, each already at its layout place;
    // the first one stays there. `gap` is the least space between two
    // neighbours.
    TRowFlow(std::vector<QWidget*> row, int gap, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    std::vector<QWidget*> row_;
    std::vector<int> layoutX_;
    int gap_;
};
