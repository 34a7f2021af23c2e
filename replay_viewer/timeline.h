// The slider over all ticks of a replay, with a mark in each kind's colour
// at every tick in which robots of that kind died, and a tall mark where
// its last robot died. A click goes to the tick under the pointer, or to
// the death whose mark it hits.
#pragma once

#include <QSlider>

#include "replay_viewer/battle_index.h"

namespace quarvex::replay {

class TTimeline : public QSlider {
    Q_OBJECT
public:
    explicit TTimeline(QWidget* parent = nullptr);
    void setBattle(const TReplayHeader* header, const TBattleIndex* index);
    // x of a tick's mark in widget coordinates.
    int xOfTick(int tick) const;
    // The tick a click at x goes to: a death whose mark is within a few
    // pixels of x, else the tick under x.
    int tickAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const TReplayHeader* header_ = nullptr;
    const TBattleIndex* index_ = nullptr;
};

}  // namespace quarvex::replay
