#include "ui/mainform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "engine/fault_rank.h"
#include "plugin/guard/idle_cores.h"
#include "replay/replay_folder.h"
#include "replay/replay_writer.h"
#include "ui/classform.h"
#include "ui/click_select.h"
#include "ui/console_window.h"
#include "ui/fixed_window.h"
#include "ui/formstat.h"
#include "ui/keys_help.h"
#include "ui/layout_font.h"
#include "ui/newcod.h"
#include "ui/row_flow.h"
#include "ui/spin_arrows.h"
#include "ui/static_text.h"
#include "view/debug_overlay.h"

namespace {

constexpr int kToolbarHeight = quarvex::kArenaTop;
// The layout was drawn for a window whose borders add 8 pixels to the client
// width, and sizes the panel to the outer width minus 105. Window managers
// draw frames of their own, so the panel follows the client width instead:
// client width + 8 - 105.
constexpr int kPanelWidthLess = 97;
// The least space between two controls of the panel.
constexpr int kReadoutGap = 2;

enum class Glyph { Disc, Play, Pause, Step };

// The speed buttons' pictures: bright green on a transparent ground, hard
// edges like a 16-colour bitmap.
QIcon glyphIcon(Glyph glyph) {
    QPixmap pixmap(22, 23);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0xFF, 0x00));
    switch (glyph) {
    case Glyph::Disc: p.drawEllipse(QRect(5, 5, 12, 12)); break;
    case Glyph::Play: p.drawPolygon(QPolygon({QPoint(7, 4), QPoint(7, 18), QPoint(15, 11)})); break;
    case Glyph::Pause:
        p.drawRect(QRect(6, 5, 4, 13));
        p.drawRect(QRect(12, 5, 4, 13));
        break;
    case Glyph::Step:
        p.drawPolygon(QPolygon({QPoint(3, 5), QPoint(3, 17), QPoint(9, 11)}));
        p.drawPolygon(QPolygon({QPoint(11, 5), QPoint(11, 17), QPoint(17, 11)}));
        break;
    }
    p.end();
    return QIcon(pixmap);
}

QToolButton* speedButton(const char* name, const QString& hint, Glyph glyph, int left, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, 0, 23, 26);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setIcon(glyphIcon(glyph));
    button->setIconSize(QSize(22, 23));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* panelLabel(const char* name, const QString& text, const QPoint& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(place);
    label->adjustSize();
    return label;
}

QToolButton* arrowButton(const char* name, Qt::ArrowType arrow, int top, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setArrowType(arrow);
    button->setGeometry(0, top, 16, 12);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

namespace {

// The window's thread and the workers it starts share its core, so that a
// tick's hand-off, also at the shortest interval, is a switch on that core
// and never a wake of another; between ticks the workers sleep.
quarvex::TGuardOptions windowMinds() {
    quarvex::TGuardOptions options;
    options.sameCore = quarvex::pinToThisCore();
    return options;
}

}  // namespace

TInitForm::TInitForm(quarvex::TMessages& messages, const QString& pluginFolder, QWidget* parent)
    : QWidget(parent), minds_(windowMinds()), messages_(messages), arenaPicture_(QSize(514, 344)) {
    session_.frame().wantsPicture = true;
    // Kept for the drawing's key: costs nothing while no mind draws.
    session_.frame().wantsDrawings = true;
    setObjectName(QStringLiteral("InitForm"));
    setWindowTitle(QStringLiteral("Quarvex 1.1"));
    setFont(quarvex::ui::layoutFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    // The paint event covers the whole client area with the arena picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    move(203, 128);
    resize(514, 344);

    NewButton = speedButton("NewButton", QStringLiteral("Nuova Simulazione"), Glyph::Disc, 0, this);
    PlayButton = speedButton("PlayButton", QStringLiteral("Play"), Glyph::Play, 24, this);
    PauseButton = speedButton("PauseButton", QStringLiteral("Pausa"), Glyph::Pause, 48, this);
    StepButton = speedButton("StepButton", QStringLiteral("Step by Step"), Glyph::Step, 72, this);

    clock.setObjectName(QStringLiteral("clock"));
    clock.setTimerType(Qt::PreciseTimer);
    clock.setInterval(1);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setAutoFillBackground(true);
    Panel->setPalette(QWidget::style()->standardPalette());
    // Clicks on the panel and its read-outs are not clicks on the arena.
    Panel->setAttribute(Qt::WA_NoMousePropagation);
    Panel->setGeometry(96, 0, 417, kToolbarHeight);
    Label1 = panelLabel("Label1", QStringLiteral("Ciclo"), {4, 5}, Panel);
    textciclo = new TStaticText(QStringLiteral("textciclo"), QStringLiteral("0"), {30, 4}, Panel);
    Label2 = panelLabel("Label2", QStringLiteral("Timer"), {65, 5}, Panel);
    timestat = new TStaticText(QStringLiteral("timestat"), QStringLiteral("1"), {116, 4}, Panel);
    UpDown1 = new QWidget(Panel);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(96, 0, 16, 24);
    QToolButton* upArrow = arrowButton("btNext", Qt::UpArrow, 0, UpDown1);
    QToolButton* downArrow = arrowButton("btPrev", Qt::DownArrow, 12, UpDown1);
    Label3 = panelLabel("Label3", QStringLiteral("Robot"), {144, 5}, Panel);
    robstat = new TStaticText(QStringLiteral("robstat"), QStringLiteral("0"), {176, 4}, Panel);
    // A long cycle count moves "Timer" and what follows it to the right; the
    // panel has room to spare.
    new TRowFlow({textciclo, Label2, UpDown1, timestat, Label3, robstat}, kReadoutGap, Panel);
    for (QToolButton* b : {NewButton, PlayButton, PauseButton, StepButton}) b->raise();

    // The other windows, in the order the program creates them; hidden until asked for.
    NewDialog = std::make_unique<TNewDialog>(world(), minds_, messages_, pluginFolder, this);
    statusform = std::make_unique<Tstatusform>(world(), this);
    formclass = std::make_unique<Tformclass>(world().classifica, this);
    console_ = std::make_unique<TConsoleWindow>(this);

    connect(NewDialog.get(), &TNewDialog::placed, formclass.get(), &Tformclass::battleReplaced);
    // What was printed while the new battle's libraries loaded is still to
    // be taken: it is the new battle's.
    connect(NewDialog.get(), &TNewDialog::placed, console_.get(), &TConsoleWindow::clear);
    outputPoll_.setInterval(100);
    connect(&outputPoll_, &QTimer::timeout, this, &TInitForm::takeOutput);
    outputPoll_.start();
    connect(NewButton, &QToolButton::clicked, this, &TInitForm::NewButtonClick);
    connect(PlayButton, &QToolButton::clicked, this, &TInitForm::PlayButtonClick);
    connect(PauseButton, &QToolButton::clicked, this, &TInitForm::PauseButtonClick);
    connect(StepButton, &QToolButton::clicked, this, &TInitForm::StepButtonClick);
    connect(&clock, &QTimer::timeout, this, &TInitForm::clockTimer);
    heldCopy_.setSingleShot(true);
    heldCopy_.setTimerType(Qt::PreciseTimer);
    connect(&heldCopy_, &QTimer::timeout, this, &TInitForm::showPicture);
    connect(upArrow, &QToolButton::clicked, this, [this] { UpDown1Click(UpDownButton::Up); });
    connect(downArrow, &QToolButton::clicked, this, [this] { UpDown1Click(UpDownButton::Down); });
    quarvex::ui::makeSpinArrows(upArrow, downArrow, {UpDown1, timestat});

    // A library may take seconds to load: the windows keep painting
    // meanwhile. Clicks wait, and so does the clock, since the arena is
    // half populated.
    minds_.setWhileBinding([this] {
        binding_ = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        binding_ = false;
    });

    auto* replayKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(replayKey, &QShortcut::activated, this, &TInitForm::openReplay);
    // The keys work wherever the program has the focus, in any of its windows.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setContext(Qt::ApplicationShortcut);
    connect(helpKey, &QShortcut::activated, this, [this] { quarvex::ui::showKeysHelp(this); });
    auto* consoleKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    consoleKey->setContext(Qt::ApplicationShortcut);
    connect(consoleKey, &QShortcut::activated, this, [this] { showConsole(); });
    auto* drawingKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    drawingKey->setContext(Qt::ApplicationShortcut);
    connect(drawingKey, &QShortcut::activated, this, [this] { setDrawsMinds(!drawsMinds_); });

    FormResize();
}

TInitForm::~TInitForm() = default;

// --- read-outs -------------------------------------------------------------

quarvex::TSize TInitForm::clientSize() const { return {width(), height()}; }

void TInitForm::showCycle(int32_t cycle) {
    // A read-out shown now replaces one still held back from an earlier tick.
    heldCycle_ = holding_ ? QString::number(cycle) : QString();
    if (!holding_) textciclo->setCaption(QString::number(cycle));
}

void TInitForm::showRobotCount(int32_t count) {
    heldCount_ = holding_ ? QString::number(count) : QString();
    if (!holding_) robstat->setCaption(QString::number(count));
}

void TInitForm::setRedrawsWholeArena(bool whole) {
    redrawsWholeArena_ = whole;
    // Clearing the whole picture every tick would cost more than the tick.
    arenaPicture_.setClear(whole ? quarvex::view::TArenaClear::whole : quarvex::view::TArenaClear::lastPicture);
}

void TInitForm::refreshStatus(const quarvex::TStatusReadout& status) { statusform->refreshStatus(status); }

void TInitForm::closeStatus() {
    world().selected = -1;
    statusform->close();
}

void TInitForm::stopClock() { clock.stop(); }

void TInitForm::showRanking(const quarvex::TClassifica& ranking) {
    // Shown after the step that ended the run, which took its last faults.
    quarvex::TClassifica shown = ranking;
    quarvex::rankFaultsLast(shown, session_.faultedKinds());
    formclass->showRanking(shown);
}

bool TInitForm::battleRefused() const { return NewDialog->battleRefused(); }

// --- handlers --------------------------------------------------------------

void TInitForm::NewButtonClick() { quarvex::ui::showInFront(*NewDialog); }

void TInitForm::PlayButtonClick() {
    if (battleRefused()) return;
    // Enabling a running timer must not restart its interval.
    if (!clock.isActive()) clock.start();
}

void TInitForm::PauseButtonClick() {
    clock.stop();
    session_.rest();
    // The paused picture is the last tick's, on the screen too.
    if (heldCopy_.isActive()) showPicture();
}

void TInitForm::StepButtonClick() {
    if (battleRefused()) return;
    clockTimer();
    // A step shows its tick at once, also while the clock runs.
    if (heldCopy_.isActive()) showPicture();
}

void TInitForm::clockTimer() {
    if (binding_ || battleRefused()) return;
    arenaPicture_.release();  // the frame is about to change
    // A population sets the cycle to 0: its first tick starts a new recording.
    if (world().cycle == 0 && !replayFolder_.isEmpty() && quarvex::robotCount(world()) > 0) startRecording();
    holding_ = clock.isActive() && sinceCopy_.isValid() && sinceCopy_.elapsed() < screenInterval();
    const quarvex::TFrame& frame = session_.step();
    quarvex::showFrame(frame, *this);
    if (drawsMinds_) takeDrawings(frame);
    arenaPicture_.show(frame);
    // The run may have ended in this tick: then the clock stopped and the
    // last picture is shown at once.
    if (holding_ && clock.isActive()) {
        if (!heldCopy_.isActive()) heldCopy_.start(std::max<int>(0, screenInterval() - int(sinceCopy_.elapsed())));
    } else {
        showPicture();
    }
    holding_ = false;
    if (frame.ended) {
        if (const std::string error = session_.takeRecordError(); !error.empty())
            qWarning("quarvex: recording failed: %s", error.c_str());
    }
    // A step, or the end of the run: nobody waits for the workers now.
    if (!clock.isActive()) session_.rest();
    // Shown after the tick, never inside it.
    quarvex::showFaults(session_.faults(), messages_);
}

void TInitForm::showPicture() {
    heldCopy_.stop();
    sinceCopy_.start();
    if (!heldCycle_.isEmpty()) textciclo->setCaption(heldCycle_);
    if (!heldCount_.isEmpty()) robstat->setCaption(heldCount_);
    heldCycle_.clear();
    heldCount_.clear();
    // The last tick's picture is drawn here, if no one has read it yet, and
    // the paint event copies what changed. The toolbar's strip never
    // shows the picture, so what changed there asks for nothing: repainting
    // it would repaint the panel and every read-out on it.
    const QRegion changed = arenaPicture_.takeChangedArea();
    if (redrawsWholeArena_ || drawsMinds_)
        update(picture());
    else
        update(changed & picture());
}

int TInitForm::screenInterval() const {
    const qreal hertz = screen() ? screen()->refreshRate() : 0.0;
    return hertz >= 1.0 ? std::max(1, int(1000.0 / hertz)) : 16;
}

void TInitForm::startRecording() {
    replayPath_ = QString::fromStdString(quarvex::replay::newReplayPath(replayFolder_.toStdString()));
    try {
        // Its threads pack on any core, not on the window's.
        const quarvex::TAllCoresWhile anyCore;
        session_.startRecording(replayPath_.toStdString(), "quarvex", 0u, false,
                                recordLimit_ > 0 ? recordLimit_ : quarvex::replay::kRecordLimit);
        quarvex::replay::keepNewestReplays(replayFolder_.toStdString());
    } catch (const std::exception& e) {
        // The battle goes on unrecorded.
        replayPath_.clear();
        qWarning("quarvex: not recording: %s", e.what());
    }
}

void TInitForm::openReplay() {
    session_.flushRecording();
    const QString viewer = QCoreApplication::applicationDirPath() + QStringLiteral("/quarvex-replay");
    QStringList arguments;
    if (!replayPath_.isEmpty()) arguments << replayPath_;
    const quarvex::TAllCoresWhile anyCore;
    QProcess::startDetached(viewer, arguments);
}

void TInitForm::takeOutput() {
    // Not while a library loads: its worker is not ready to be read.
    if (!binding_) console_->add(minds_.takeOutput());
}

bool TInitForm::openScenario(const quarvex::TScenario& scenario) {
    resize(scenario.width, scenario.height);
    FormResize();  // the placement grid follows the arena's width now, shown or not
    return NewDialog->placeScenario(scenario);
}

void TInitForm::showConsole(const std::string& plugin) {
    takeOutput();
    if (!plugin.empty()) console_->showPage(plugin);
    quarvex::ui::showInFront(*console_);
}

void TInitForm::UpDown1Click(UpDownButton button) {
    int interval = clock.interval();
    if (button == UpDownButton::Up && interval < 50)
        ++interval;
    else if (button == UpDownButton::Down && interval > 1)
        --interval;
    clock.setInterval(interval);
    timestat->setCaption(QString::number(unsigned(clock.interval())));
}

void TInitForm::FormActivate() { world().arena = {0, kToolbarHeight, width(), height()}; }

void TInitForm::FormResize() {
    world().arena = {0, kToolbarHeight, width(), height()};
    Panel->resize(width() - kPanelWidthLess, kToolbarHeight);
    arenaPicture_.resize(size());
}

void TInitForm::FormMouseDown(int X, int Y) {
    const bool running = clock.isActive();
    clock.stop();
    world().selected = quarvex::ui::robotAtClick(world(), X, Y, world().selected);
    if (world().selected != -1) {
        quarvex::ui::showInFront(*statusform);
    }
    if (running) clock.start();  // the interval starts afresh
}

// --- events ----------------------------------------------------------------

void TInitForm::paintEvent(QPaintEvent* event) {
    // Between ticks the last picture stays: a repaint only copies it, once
    // the last tick's is drawn. Drawn here (a grab, an exposure while a copy
    // is held back), what it changed is still copied by the held copy.
    // Only the rectangles asked for: a tick asks for what it changed. The
    // painter is clipped to one rectangle at a time: so clipped, an image
    // is copied row by row, whereas under the event's many-rectangle clip
    // the painter blends it span by span, handing large areas to a pool of
    // threads, at several times the cost.
    const QImage& image = arenaPicture_.image();
    QPainter painter(this);
    const QRect strip(0, 0, width(), kToolbarHeight);
    for (const QRect& r : event->region()) {
        // The toolbar's strip shows the window's black, never the picture: a
        // robot or a selection frame near the arena's top edge reaches into it,
        // and no tick clears it again, so it would stay under the buttons.
        const QRect black = r & strip;
        if (!black.isEmpty()) {
            painter.setClipRect(black);
            painter.fillRect(black, Qt::black);
        }
        const QRect arena = r & picture();
        if (!arena.isEmpty()) {
            painter.setClipRect(arena);
            painter.drawImage(arena.topLeft(), image, arena);
        }
    }
    if (drawsMinds_) {
        painter.setClipping(false);
        quarvex::view::drawMindShapes(painter, shownDrawings_, picture());
        quarvex::view::drawMindText(painter, selectedText_, picture());
    }
}

void TInitForm::takeDrawings(const quarvex::TFrame& frame) {
    shownDrawings_ = frame.drawings;
    const quarvex::TMindDrawing* selected = frame.hasStatus ? frame.drawings.find(frame.status.slot) : nullptr;
    selectedText_ = selected ? selected->text : std::string();
}

void TInitForm::setDrawsMinds(bool on) {
    drawsMinds_ = on;
    // The last tick's drawing is in its frame: shown at once, also paused.
    if (on) {
        takeDrawings(session_.frame());
    } else {
        shownDrawings_.clear();
        selectedText_.clear();
    }
    update(picture());
}

QRect TInitForm::picture() const { return QRect(0, kToolbarHeight, width(), height() - kToolbarHeight); }

void TInitForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TInitForm::closeEvent(QCloseEvent* event) {
    // The program ends with its main window, whichever others are open: a
    // battle left running in a hidden process would go on recording.
    QWidget::closeEvent(event);
    for (QWidget* other : {static_cast<QWidget*>(NewDialog.get()), static_cast<QWidget*>(statusform.get()),
                           static_cast<QWidget*>(formclass.get()), static_cast<QWidget*>(console_.get())})
        other->hide();
    clock.stop();
    QCoreApplication::quit();
}

void TInitForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TInitForm::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FormMouseDown(p.x(), p.y());
}
