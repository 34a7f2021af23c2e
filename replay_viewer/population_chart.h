// Robots alive per kind over the whole battle, one line in each kind's
// colour, the current tick marked, with scales and a legend of the kinds.
// A click seeks to the tick under it.
#pragma once

#include <QWidget>

#include "replay_viewer/battle_index.h"

namespace quarvex::replay {

class TPopulationChart : public QWidget {
    Q_OBJECT
public:
    explicit TPopulationChart(QWidget* parent = nullptr);
    void setBattle(const TReplayHeader* header, const TBattleIndex* index);
    void setCurrent(int tick);
    // The cycles of the first and last tick, for the scale below.
    void setCycles(int32_t first, int32_t last);
    // The tick at x, and the x of a tick, in widget coordinates.
    int tickAt(int x) const;
    int xOf(int tick) const;

signals:
    void seekRequested(int tick);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect plot() const;
    double top() const;

    const TReplayHeader* header_ = nullptr;
    const TBattleIndex* index_ = nullptr;
    int current_ = 0;
    int32_t firstCycle_ = 0, lastCycle_ = 0;
};

}  // namespace quarvex::replay
