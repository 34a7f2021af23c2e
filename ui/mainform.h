// The main window: the arena, the toolbar that runs the simulation, and the
// owner of the battle session, the minds and the other three windows. It
// shows each tick's read-outs and paints the arena from the tick's frame.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "engine/display.h"
#include "engine/frame.h"
#include "plugin/guard/guarded_minds.h"
#include "runner/scenario.h"
#include "session/battle_session.h"
#include "view/frame_picture.h"

class QFrame;
class QLabel;
class QToolButton;
class TNewDialog;
class TConsoleWindow;
class TStaticText;
class Tformclass;
class Tstatusform;

class TInitForm : public QWidget, public quarvex::TReadouts {
    Q_OBJECT
public:
    // `messages` shows the setup's messages; `pluginFolder` is the folder the
    // New dialog lists plug-ins from (the working directory in the program).
    TInitForm(quarvex::TMessages& messages, const QString& pluginFolder, QWidget* parent = nullptr);
    ~TInitForm() override;

    quarvex::TWorld& world() { return session_.world(); }
    quarvex::TMindCaller& minds() { return minds_; }
    const quarvex::TGuardedMinds& guardedMinds() const { return minds_; }
    TNewDialog* newDialog() const { return NewDialog.get(); }
    Tstatusform* statusForm() const { return statusform.get(); }
    Tformclass* formClass() const { return formclass.get(); }
    TConsoleWindow* console() const { return console_.get(); }
    // `quarvex SCENARIO.json`: the arena at the scenario's size, its roster
    // in the New dialog and its battle placed, ready for Play. False when
    // the dialog refused an entry (it said why) or placed nothing.
    bool openScenario(const quarvex::TScenario& scenario);
    // Ctrl+L: the Console in front, with what the libraries printed so far;
    // on library `plugin`'s page when one is named (a fault box's button).
    void showConsole(const std::string& plugin = {});
    QTimer* timer() { return &clock; }
    const QImage& arenaImage() const { return arenaPicture_.image(); }

    quarvex::TSize clientSize() const;
    // The frame of the last tick.
    const quarvex::TFrame& lastFrame() const { return session_.frame(); }

    // Every battle from its first tick to the end of its run is recorded
    // into a replay file in this folder (the last kReplaysKept are kept);
    // empty, the default, records nothing.
    void setReplayFolder(const QString& folder) { replayFolder_ = folder; }
    // The size at which a battle's replay stops growing (--record-limit).
    void setRecordLimit(uint64_t bytes) { recordLimit_ = bytes; }
    // The replay of the battle on screen, empty when none.
    QString replayPath() const { return replayPath_; }
    // Ctrl+R: the replay viewer on the battle on screen.
    void openReplay();
    // Everything recorded so far is in the replay file once this returns.
    void flushRecording() { session_.flushRecording(); }
    // Each tick clears and copies the whole arena instead of only what
    // changed; the picture is the same. Lets a measurement compare the two.
    void setRedrawsWholeArena(bool whole);
    // Ctrl+D: the minds' drawings over the arena and the selected robot's
    // text on a line at its foot; off at start, the arena as it is.
    void setDrawsMinds(bool on);
    bool drawsMinds() const { return drawsMinds_; }
    // What the last tick's minds drew, and the selected robot's text.
    const quarvex::TMindDrawings& shownDrawings() const { return shownDrawings_; }
    const std::string& selectedText() const { return selectedText_; }

    // The frame's read-outs. The arena's picture is drawn from the frame
    // itself (see arenaPicture_), so no painter is handed the figures.
    void showCycle(int32_t cycle) override;
    void showRobotCount(int32_t count) override;
    void refreshStatus(const quarvex::TStatusReadout& status) override;
    void closeStatus() override;
    void stopClock() override;
    void showRanking(const quarvex::TClassifica& ranking) override;

    enum class UpDownButton { Up, Down };

    void NewButtonClick();
    void PlayButtonClick();
    void PauseButtonClick();
    void StepButtonClick();
    void clockTimer();
    void UpDown1Click(UpDownButton button);
    void FormActivate();
    void FormResize();
    void FormMouseDown(int X, int Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Ends the program.
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The frame's drawings and the selected robot's text, as the key shows them.
    void takeDrawings(const quarvex::TFrame& frame);
    quarvex::TGuardedMinds minds_;  // each plug-in in a worker process of its own
    // The battle on screen: its world, the last tick's frame, its recording.
    quarvex::TBattleSession session_{minds_};
    QString replayFolder_;
    uint64_t recordLimit_ = 0;  // 0: the recorder's own default
    QString replayPath_;
    void startRecording();
    // The battle the New dialog populated may not start: its host failed.
    bool battleRefused() const;
    quarvex::TMessages& messages_;
    // The picture of the last frame, drawn when it is read: by the copy to the
    // screen, a grab or a resize. Reading it is no change to the window.
    mutable quarvex::view::TFramePicture arenaPicture_;
    bool redrawsWholeArena_ = false;
    bool drawsMinds_ = false;
    quarvex::TMindDrawings shownDrawings_;  // kept while drawsMinds_: the frame is refilled
    std::string selectedText_;

    // While the clock runs, the screen is brought up to date at most once a
    // refresh of the display, since it cannot show more: the copy of what
    // changed, with the cycle and robot read-outs, waits for the next
    // refresh, and so does the drawing of the picture, since only the
    // latest tick's is ever seen. A step, a pause and the end of a run show
    // their tick at once.
    void showPicture();              // asks for the copy and the read-outs now
    int screenInterval() const;      // ms between two refreshes of the display
    QTimer heldCopy_;                // single shot: a copy held back
    QElapsedTimer sinceCopy_;        // since the last copy asked for
    bool holding_ = false;           // this tick's copy waits
    QString heldCycle_, heldCount_;  // read-outs not yet shown, empty when none
    // The part of the client area that shows the arena picture: all of it
    // below the toolbar's strip.
    QRect picture() const;

    QToolButton* NewButton;
    QToolButton* PlayButton;
    QToolButton* PauseButton;
    QToolButton* StepButton;
    QTimer clock;
    bool binding_ = false;  // a library is loading: see the constructor
    QFrame* Panel;
    QLabel* Label1;
    TStaticText* textciclo;
    QLabel* Label2;
    TStaticText* timestat;
    QWidget* UpDown1;
    QLabel* Label3;
    TStaticText* robstat;

    // Declared after the world so that they go before it.
    std::unique_ptr<TNewDialog> NewDialog;
    std::unique_ptr<Tstatusform> statusform;
    std::unique_ptr<Tformclass> formclass;
    std::unique_ptr<TConsoleWindow> console_;
    // The libraries' output is taken this often, whether the Console is
    // open or not, so that it holds the whole battle when opened.
    QTimer outputPoll_;
    void takeOutput();
};
