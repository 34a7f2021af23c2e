// The robot the viewer follows: its energy, senses, last commands and
// action at the current tick, a small chart of its energy over the battle
// and, when the file holds whole brain blocks, all 108 words as floats and
// integers with those that changed in this tick highlighted.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

#include "replay/format.h"
#include "replay/tick_record.h"

class QLabel;
class QTableWidget;

namespace quarvex::replay {

class TEnergyChart : public QWidget {
public:
    explicit TEnergyChart(QWidget* parent = nullptr);
    // `colour` is the robot's own; the cycles label the scale below.
    void setSeries(std::vector<float> energy, int current, QColor colour = Qt::green, int32_t firstCycle = 0,
                   int32_t lastCycle = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<float> energy_;  // per tick; NaN where the robot was gone
    int current_ = 0;
    QColor colour_ = Qt::green;
    int32_t firstCycle_ = 0, lastCycle_ = 0;
};

struct TInspected {
    int32_t id = -1;
    int tick = 0;
    int32_t cycle = 0;
    const TBrain* brain = nullptr;   // after the mind call of this tick; null: dead
    const TBrain* before = nullptr;  // the tick before, null when none
    int32_t diedAt = 0;              // cycle of its death, when dead
};

class TInspector : public QWidget {
    Q_OBJECT
public:
    explicit TInspector(QWidget* parent = nullptr);

    void setHeader(const TReplayHeader* header);
    // The cycles of the battle's first and last tick, for the energy chart.
    void setCycles(int32_t first, int32_t last);
    void show(const TInspected& robot, std::vector<float> energy);
    void clear();

    // Shown texts, for the tests.
    QString title() const;
    QString readout(const char* name) const;
    // Rows of the brain table whose word changed in this tick.
    std::vector<int> changedWords() const;

private:
    const TReplayHeader* header_ = nullptr;
    int32_t firstCycle_ = 0, lastCycle_ = 0;
    QLabel* title_;
    std::vector<QLabel*> values_;
    TEnergyChart* chart_;
    QTableWidget* brain_;
};

// Name of brain word w: "nrg", "memory[3]", "act".
QString brainWordName(int w);

}  // namespace quarvex::replay
