// quarvex-replay's window: the arena of the current tick, drawn by the live
// window's own canvas code, the timeline with its controls and keys, the
// population chart and the inspector of the robot being followed.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "replay/replay_file.h"
#include "replay_viewer/battle_index.h"
#include "replay_viewer/population_chart.h"
#include "replay_viewer/robot_panel.h"
#include "replay_viewer/timeline.h"
#include "view/arena_canvas.h"

class QComboBox;
class QSpinBox;
class QLabel;
class QToolButton;

namespace quarvex::replay {

// The arena picture; a click on it asks to follow the robot there.
class TArenaView : public QWidget {
    Q_OBJECT
public:
    explicit TArenaView(QWidget* parent = nullptr);
    // Its size, for the largest picture it will show.
    void setRoom(QSize room);
    void setPicture(const QImage* picture, QRect followed);

signals:
    void clicked(QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const QImage* picture_ = nullptr;
    QRect followed_;  // empty: nobody followed
};

class TReplayForm : public QWidget {
    Q_OBJECT
public:
    // Throws TReplayError when the file cannot be read.
    explicit TReplayForm(const QString& path, QWidget* parent = nullptr);

    int tick() const { return tick_; }
    int tickCount() const { return file_->tickCount(); }
    TReplayFile& file() { return *file_; }
    const TBattleIndex& index() const { return *index_; }
    // The arena of the current tick, exactly as the live window drew it.
    // With the minds' drawings over it while they are shown.
    const QImage& picture() const { return shown_; }
    // Ctrl+D: the minds' drawings over the arena, in the exports too.
    void setDrawings(bool on);
    bool drawings() const { return drawings_; }
    // The ticks before and after this one where the followed robot's text
    // changed; false when there is none.
    bool earlierText();
    bool laterText();
    TInspector* inspector() const { return inspector_; }
    int32_t followed() const { return followed_; }
    bool playing() const { return player_.isActive(); }
    double speed() const;

    void seek(int tick);
    // The first tick of that cycle or after it.
    void seekCycle(int cycle);
    void step(int delta);
    void nextDeath();
    void previousDeath();
    void playPause();
    // Follows the robot drawn at (x, y) in arena pixels; false when none is there.
    bool followAt(int x, int y);
    void follow(int32_t id);

    // Exports; each returns an error message, empty on success.
    QString savePng(const QString& path);
    QString saveAnimation(const QString& path, int from, int to);
    // The file the last export from the dialogs went to, empty before one.
    QString lastExport() const { return lastExport_; }
    // The picture of any tick, without moving the current one.
    QImage pictureOf(int tick);

private:
    void showTick();
    void advance();
    void setSpeedIndex(int index);
    void askPng();
    void askAnimation();
    std::vector<float> energyOf(int32_t id);
    void failed(const QString& message);
    // Says where an export went, or why it failed.
    void saved(const QString& path, const QString& error);

    std::unique_ptr<TReplayFile> file_;
    std::unique_ptr<TBattleIndex> index_;
    view::TArenaCanvas canvas_;
    QImage shown_;  // the canvas, or a copy with the drawings over it
    bool drawings_ = false;
    // The followed robot's text changes (tick, text), read at the follow.
    std::vector<std::pair<int, std::string>> textChanges_;
    QToolButton* drawingsButton_;
    int tick_ = 0;
    int32_t followed_ = -1;
    std::vector<std::vector<float>> energies_;  // [id][tick], filled at the first follow
    QTimer player_;
    int ticksPerBeat_ = 1;
    QString lastExport_;

    TArenaView* arena_;
    TTimeline* timeline_;
    TPopulationChart* population_;
    TInspector* inspector_;
    QLabel* position_;
    QToolButton* playButton_;
    QComboBox* speeds_;
    QSpinBox* cycleBox_;
};

}  // namespace quarvex::replay
