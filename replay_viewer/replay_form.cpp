/*
 * Builds the viewer's window and moves it through the recording. The controls that change the
 * position end in seek(), which stores the clamped tick and calls showTick() to bring the picture,
 * timeline, cycle box, chart and inspector to it. Playing is a timer whose beats reach seek()
 * through advance() and step(). Since showTick() sets widgets whose signals lead back to seek(),
 * those echoes are stopped by comparing values or blocking signals. Following a robot adds its
 * state, texts and energy to the inspector. Errors met while reading ticks for display or export
 * are shown by failed().
 */
#include "replay_viewer/replay_form.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "engine/figure.h"
#include "replay_viewer/animation_export.h"
#include "replay_viewer/export_folder.h"
#include "replay_viewer/tick_picture.h"
#include "world/world.h"

namespace quarvex::replay {

namespace {

// At 1x the replay shows 25 ticks a second.
constexpr double kMsPerTickAtOne = 40.0;
// The same index picks a speed here, its name in kSpeedNames and the entry in the combo box, so
// the two arrays must keep the same length and order, and kOneX must stay the index of 1.
constexpr double kSpeeds[] = {0.25, 0.5, 1, 2, 4, 8, 16, 32, 64};
const char* const kSpeedNames[] = {"¼×", "½×", "1×", "2×", "4×", "8×", "16×", "32×", "64×"};
constexpr int kOneX = 2;
// Longest animation exported at once.
constexpr int kMaxAnimationTicks = 5000;

// The constructor also measures this text to fix the label's width, so wording and width change
// together. `tick` is counted from 1 here, unlike tick_.
QString positionText(int32_t cycle, int tick, int ticks, int robots) {
    return QStringLiteral("Ciclo %1   (%2 di %3)   Robot %4").arg(cycle).arg(tick).arg(ticks).arg(robots);
}

// The least width at which a window manager shows `title` whole beside its
// buttons: a bold face a quarter larger than the program's, three buttons.
int titleWidth(const QString& title) {
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    const int advance = QFontMetrics(bold).horizontalAdvance(title);
    // A title 200 pixels wide in bold gives 200 + 50 + 72 + 24 = 346.
    return advance + advance / 4 + 3 * 24 + 2 * 12;
}

QToolButton* button(const char* name, const QString& text, const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    // A button that took the focus on a click would then receive Space itself, instead of leaving
    // it to play and pause.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

TArenaView::TArenaView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("arena"));
    // Tells Qt not to erase the widget before painting, so paintEvent has to cover the whole
    // rectangle itself, or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TArenaView::setRoom(QSize room) { setFixedSize(room); }

// The picture is borrowed: the caller keeps the image alive and calls again after changing it,
// which also asks for the repaint. An empty `followed` means no frame.
void TArenaView::setPicture(const QImage* picture, QRect followed) {
    picture_ = picture;
    followed_ = followed;
    update();
}

void TArenaView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A tick of a window made smaller than the largest leaves room beside
    // it: the window's own colour, as beyond the live window's edge.
    p.fillRect(rect(), palette().window());
    if (picture_) p.drawImage(0, 0, *picture_);
    if (!followed_.isEmpty()) {
        // Beside the picture, not in it: the picture stays the live one.
        // White, as the live window's selection frame.
        p.setPen(Qt::white);
        // drawRect paints one pixel beyond the width and height it is given. An 11 by 11 box
        // centred on x = 100 starts at 95; adjusted it starts at 92 and is 16 wide, so the outline
        // runs from 92 to 108, 8 pixels either side of the centre.
        p.drawRect(followed_.adjusted(-3, -3, 2, 2));
    }
}

void TArenaView::mousePressEvent(QMouseEvent* event) {
    // The keys are the viewer's again, wherever the focus was (see TReplayForm).
    window()->setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) emit clicked(event->position().toPoint());
}

// The file is opened in the initialiser list and nothing here catches a failure, so a TReplayError
// leaves the constructor and no window appears. The order of the body matters: the index exists
// before the timeline and the chart get its address, widgets get their first values before their
// signals are connected, and the first tick is shown last, when everything showTick() touches is
// there.
TReplayForm::TReplayForm(const QString& path, QWidget* parent)
    : QWidget(parent), file_(std::make_unique<TReplayFile>(path.toStdString())) {
    setObjectName(QStringLiteral("ReplayForm"));
    const TReplayHeader& header = file_->header();
    setWindowTitle(QStringLiteral("Quarvex, registrazione: %1").arg(QFileInfo(path).fileName()));
    index_ = std::make_unique<TBattleIndex>(header, file_->events(), file_->tickCount());
    canvas_.resize(arenaPictureSize(header));

    arena_ = new TArenaView(this);
    // Room for the largest size the battle's window had: stepping through a
    // battle whose window was resized moves nothing of the layout.
    arena_->setRoom(tickCount() > 0 ? rangePictureSize(*file_, 0, tickCount() - 1) : arenaPictureSize(header));
    timeline_ = new TTimeline(this);
    // With no ticks the last index would be -1; the range is then 0 to 0.
    timeline_->setRange(0, std::max(file_->tickCount() - 1, 0));
    timeline_->setBattle(&header, index_.get());
    population_ = new TPopulationChart(this);
    population_->setBattle(&header, index_.get());
    inspector_ = new TInspector(this);
    inspector_->setHeader(&header);
    if (file_->tickCount() > 0) {
        population_->setCycles(file_->cycleAt(0), file_->cycleAt(file_->tickCount() - 1));
        inspector_->setCycles(file_->cycleAt(0), file_->cycleAt(file_->tickCount() - 1));
    }
    position_ = new QLabel(this);
    position_->setObjectName(QStringLiteral("position"));

    auto* home = button("home", QStringLiteral("|◀◀"), QStringLiteral("Primo ciclo (Home)"), this);
    auto* previousDeathButton = button("previousDeath", QStringLiteral("◀✝"), QStringLiteral("Morte precedente"), this);
    auto* back =
        button("stepBack", QStringLiteral("◀|"), QStringLiteral("Un ciclo indietro (Sinistra; Maiusc: 10)"), this);
    playButton_ = button("play", QStringLiteral("▶"), QStringLiteral("Play / Pausa (Spazio)"), this);
    auto* forward =
        button("stepForward", QStringLiteral("|▶"), QStringLiteral("Un ciclo avanti (Destra; Maiusc: 10)"), this);
    auto* nextDeathButton = button("nextDeath", QStringLiteral("✝▶"), QStringLiteral("Morte successiva"), this);
    auto* end = button("end", QStringLiteral("▶▶|"), QStringLiteral("Ultimo ciclo (Fine)"), this);
    drawingsButton_ = button("drawings", QStringLiteral("✎"), QStringLiteral("Disegni delle menti (Ctrl+D)"), this);
    drawingsButton_->setCheckable(true);
    auto* png = button("savePng", QStringLiteral("PNG"), QStringLiteral("Salva questo ciclo come PNG"), this);
    auto* animation = button("saveAnimation", QStringLiteral("WebP"),
                             QStringLiteral("Salva una serie di cicli come WebP animato"), this);
    auto* goLabel = new QLabel(QStringLiteral("Vai al ciclo"), this);
    goLabel->setObjectName(QStringLiteral("goToCycleLabel"));
    cycleBox_ = new QSpinBox(this);
    cycleBox_->setObjectName(QStringLiteral("goToCycle"));
    cycleBox_->setToolTip(QStringLiteral("Scrivi un ciclo e premi Invio (Ctrl+G)"));
    // The value changes only on Enter or when the focus leaves, not at each digit: typing 120
    // seeks once, not to 1, 12 and 120 in turn.
    cycleBox_->setKeyboardTracking(false);
    // Changing the range can move the value from 0 to the first cycle. valueChanged is not
    // connected yet, so this seeks nothing.
    cycleBox_->setRange(tickCount() > 0 ? file_->cycleAt(0) : 0, tickCount() > 0 ? file_->cycleAt(tickCount() - 1) : 0);
    cycleBox_->setAccelerated(true);
    goLabel->setBuddy(cycleBox_);
    speeds_ = new QComboBox(this);
    speeds_->setObjectName(QStringLiteral("speed"));
    speeds_->setFocusPolicy(Qt::NoFocus);
    speeds_->setToolTip(QStringLiteral("Velocità"));
    for (const char* name : kSpeedNames) speeds_->addItem(QString::fromUtf8(name));
    speeds_->setCurrentIndex(kOneX);

    auto* controls = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{home, previousDeathButton, back, playButton_, forward,
                                                      nextDeathButton, end, speeds_, goLabel, cycleBox_, position_})
        controls->addWidget(w);
    controls->addStretch(1);
    controls->addWidget(drawingsButton_);
    controls->addWidget(png);
    controls->addWidget(animation);

    auto* left = new QVBoxLayout;
    left->addWidget(arena_, 0, Qt::AlignLeft | Qt::AlignTop);
    left->addWidget(timeline_);
    left->addLayout(controls);
    left->addWidget(population_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(inspector_);

    connect(timeline_, &QSlider::valueChanged, this, [this](int value) {
        // showTick() moves the slider after tick_ has changed, so its own move arrives here with
        // value equal to tick_ and stops. Only a move made by the user differs.
        if (value != tick_) seek(value);
    });
    connect(population_, &TPopulationChart::seekRequested, this, &TReplayForm::seek);
    // A click on empty arena lets go of the robot followed.
    connect(arena_, &TArenaView::clicked, this, [this](QPoint at) {
        // followAt() comes first, as it does the following itself when it hits a robot. With
        // nobody followed, a click on empty arena costs no redraw.
        if (!followAt(at.x(), at.y()) && followed_ >= 0) follow(-1);
    });
    connect(cycleBox_, &QSpinBox::valueChanged, this, &TReplayForm::seekCycle);
    connect(home, &QToolButton::clicked, this, [this] { seek(0); });
    connect(end, &QToolButton::clicked, this, [this] { seek(tickCount() - 1); });
    connect(back, &QToolButton::clicked, this, [this] { step(-1); });
    connect(forward, &QToolButton::clicked, this, [this] { step(1); });
    connect(previousDeathButton, &QToolButton::clicked, this, &TReplayForm::previousDeath);
    connect(nextDeathButton, &QToolButton::clicked, this, &TReplayForm::nextDeath);
    connect(playButton_, &QToolButton::clicked, this, &TReplayForm::playPause);
    connect(png, &QToolButton::clicked, this, &TReplayForm::askPng);
    connect(drawingsButton_, &QToolButton::toggled, this, &TReplayForm::setDrawings);
    connect(inspector_, &TInspector::earlierTextAsked, this, &TReplayForm::earlierText);
    connect(inspector_, &TInspector::laterTextAsked, this, &TReplayForm::laterText);
    connect(animation, &QToolButton::clicked, this, &TReplayForm::askAnimation);
    connect(speeds_, &QComboBox::currentIndexChanged, this, &TReplayForm::setSpeedIndex);
    // The timer repeats, so each beat moves on until playPause() or failed() stops it.
    connect(&player_, &QTimer::timeout, this, &TReplayForm::advance);

    const auto key = [this](QKeySequence sequence, auto action) {
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_Space), [this] { playPause(); });
    key(QKeySequence(Qt::Key_Left), [this] { step(-1); });
    key(QKeySequence(Qt::Key_Right), [this] { step(1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Left), [this] { step(-10); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Right), [this] { step(10); });
    key(QKeySequence(Qt::Key_Home), [this] { seek(0); });
    key(QKeySequence(Qt::Key_End), [this] { seek(tickCount() - 1); });
    key(QKeySequence(Qt::Key_Escape), [this] { follow(-1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { setDrawings(!drawings_); });
    key(QKeySequence(Qt::CTRL | Qt::Key_G), [this] {
        cycleBox_->setFocus();
        cycleBox_->selectAll();
    });

    // Fixed widths: the read-outs change every tick, the layout must not.
    const int lastCycle = tickCount() > 0 ? file_->cycleAt(tickCount() - 1) : 0;
    // The largest values this recording can show, with every digit then measured as an 8, so that
    // the width depends on the number of digits and not on which ones they are.
    const QString widest = positionText(lastCycle, tickCount(), tickCount(), kMaxRobots);
    position_->setFixedWidth(position_->fontMetrics().horizontalAdvance(QString(widest).replace(
                                 QRegularExpression(QStringLiteral("[0-9]")), QStringLiteral("8"))) +
                             8);
    position_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The viewer itself holds the focus, so that Space, the arrows, Home and
    // End reach its keys: "Vai al ciclo" (its only control that takes the
    // focus) would take them as editing keys. Back to the viewer once a
    // cycle has been typed, and with any click on the arena, the timeline
    // or the charts.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
    connect(cycleBox_, &QSpinBox::editingFinished, this, [this] { setFocus(Qt::OtherFocusReason); });

    // The combo box was set before its signal was connected, so the timer's interval and the ticks
    // per beat get their first values here.
    setSpeedIndex(kOneX);
    // A recording without ticks never reaches showTick(), and shown_ then stays the canvas's own
    // image.
    shown_ = canvas_.image();
    if (file_->tickCount() > 0) showTick();
}

double TReplayForm::speed() const {
    return kSpeeds[std::clamp(speeds_->currentIndex(), 0, int(std::size(kSpeeds)) - 1)];
}

// Brings the whole window to tick_. The reads come before the widgets are updated, so when a tick
// cannot be read, the arena, the position and the timeline keep showing what they had.
void TReplayForm::showTick() {
    try {
        shown_ = tickPicture(*file_, tick_, canvas_, drawings_);
        const TTickRecord& now = file_->tick(tick_);
        // Cycle and robot count are copied out now because other ticks are read below; `now` is
        // not used after that.
        const int32_t cycle = now.frame.cycle;
        const int robots = now.frame.robotCount;
        QRect followedBox;
        if (followed_ >= 0) {
            // First, as it walks the whole file.
            std::vector<float> energy = energyOf(followed_);
            // Where the picture shows it: the identities before this tick's removal.
            const std::vector<int32_t> drawnIds =
                tick_ > 0 ? file_->tick(tick_ - 1).ids : drawnIdentities(file_->header(), nullptr);
            std::unique_ptr<TTickRecord> before;
            // A copy, because the inspector needs this tick and the one before at once: no
            // reference from an earlier tick() call has to outlast the next one.
            if (tick_ > 0) before = std::make_unique<TTickRecord>(file_->tick(tick_ - 1));
            const TTickRecord& current = file_->tick(tick_);
            for (size_t i = 0; i < drawnIds.size() && i < current.frame.drawn.size(); ++i) {
                if (drawnIds[i] != followed_) continue;
                const TDrawnRobot& d = current.frame.drawn[i];
                // Converting a NaN, an infinity or a value too large for int is undefined, so such
                // a position leaves the box empty and no frame is drawn. Otherwise x = 100.7
                // becomes 100 and the box covers 95 to 105.
                if (std::isfinite(d.x) && std::isfinite(d.y) && std::fabs(d.x) < 1e6f && std::fabs(d.y) < 1e6f)
                    followedBox = QRect(int(d.x) - 5, int(d.y) - 5, 11, 11);
            }
            TInspected robot;
            robot.id = followed_;
            robot.tick = tick_;
            robot.cycle = cycle;
            // Looked up in this tick's own record, while the box used the identities from before
            // its removals. A robot removed in this tick can thus still be framed in the picture
            // and have no brain to show.
            const int slot = slotOfRobot(current, followed_);
            robot.brain = slot >= 0 ? &current.brains[size_t(slot)] : nullptr;
            if (before) {
                const int was = slotOfRobot(*before, followed_);
                robot.before = was >= 0 ? &before->brains[size_t(was)] : nullptr;
            }
            // The whole event list is searched, not just the part up to tick_, so the cycle of
            // death is known even before the battle gets there.
            for (const TReplayEvent& e : file_->events())
                if (e.type == TEventType::Death && e.robot == followed_) robot.diedAt = e.cycle;
            if (const TMindDrawing* said = slot >= 0 ? current.frame.drawings.find(slot) : nullptr)
                robot.text = said->text;
            // Relies on textChanges_ being in rising order of ticks. A change at tick_ itself
            // counts as neither: with changes at 5, 40 and 90, tick 40 has both an earlier and a
            // later text, tick 5 only a later one.
            robot.earlierText = !textChanges_.empty() && textChanges_.front().first < tick_;
            robot.laterText = !textChanges_.empty() && textChanges_.back().first > tick_;
            // robot.before points into the copy held by `before`, which ends with this block, so
            // that pointer holds only during this call.
            inspector_->show(robot, std::move(energy));
        }
        arena_->setPicture(&shown_, followedBox);
        position_->setText(positionText(cycle, tick_ + 1, tickCount(), robots));
        timeline_->setValue(tick_);
        {
            // Without the blocker the new value would run seekCycle() and so showTick() again from
            // inside itself. While the box has the focus its value is left alone, or playing would
            // overwrite what is being typed.
            const QSignalBlocker quiet(cycleBox_);
            if (!cycleBox_->hasFocus()) cycleBox_->setValue(cycle);
        }
        population_->setCurrent(tick_);
    } catch (const TReplayError& e) {
        failed(QStringLiteral("Impossibile leggere la registrazione:\n%1").arg(QString::fromStdString(e.what())));
    }
}

void TReplayForm::failed(const QString& message) {
    // Stopped before the message box opens: the box runs its own event loop, in which the timer
    // would go on firing and could fail again, stacking one box on another.
    player_.stop();
    playButton_->setText(QStringLiteral("▶"));
    QMessageBox::warning(this, QStringLiteral("Quarvex, registrazione"), message);
}

// In this file tick_ is assigned only here, which keeps it within the recording whatever a caller
// asks for.
void TReplayForm::seek(int tick) {
    if (tickCount() == 0) return;
    tick_ = clampTick(tick, tickCount());
    showTick();
}

void TReplayForm::seekCycle(int cycle) {
    if (tickCount() == 0) return;
    // The first tick at or after that cycle; past the last, the last.
    int lo = 0, hi = tickCount() - 1;
    // Needs cycles in rising order. With cycles 10, 20 and 30, asking for 15 tests 20 (hi becomes
    // 1), then 10 (lo becomes 1), and lands on 20; asking for 99 ends at the last index, 2.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (file_->cycleAt(mid) < cycle)
            lo = mid + 1;
        else
            hi = mid;
    }
    seek(lo);
}

// The sum is made in 64 bits and clamped before it becomes an int again, so a large delta cannot
// overflow. Ten back from tick 3 stops at the first tick.
void TReplayForm::step(int delta) { seek(clampTick(int64_t(tick_) + delta, tickCount())); }

void TReplayForm::nextDeath() {
    const int t = index_->nextDeath(tick_);
    // A negative answer means there is no death on that side, and the view stays where it is.
    if (t >= 0) seek(t);
}

void TReplayForm::previousDeath() {
    const int t = index_->previousDeath(tick_);
    if (t >= 0) seek(t);
}

void TReplayForm::playPause() {
    if (player_.isActive()) {
        player_.stop();
    } else {
        // Play at the last tick starts the battle over. A recording without ticks also passes this
        // test; seek() then does nothing, and the first beat stops the timer again.
        if (tick_ >= tickCount() - 1) seek(0);
        player_.start();
    }
    playButton_->setText(player_.isActive() ? QStringLiteral("❚❚") : QStringLiteral("▶"));
}

void TReplayForm::setSpeedIndex(int index) {
    const double s = kSpeeds[std::clamp(index, 0, int(std::size(kSpeeds)) - 1)];
    // Faster than a screen refresh, several ticks go by per beat.
    const int interval = std::max(16, int(std::lround(kMsPerTickAtOne / s)));
    player_.setInterval(interval);
    ticksPerBeat_ = std::max(1, int(std::lround(s * interval / kMsPerTickAtOne)));
}

// step() clamps, so a beat that would pass the end shows the last tick, and the beat after it
// stops the player. The timer is running when it calls this, so playPause() can only stop it here.
void TReplayForm::advance() {
    if (tick_ >= tickCount() - 1) {
        playPause();
        return;
    }
    step(ticksPerBeat_);
}

bool TReplayForm::followAt(int x, int y) {
    try {
        // The identities must be those the picture was drawn with, as in showTick(), or a click
        // after a removal could pick a neighbour. They are taken by value because the next line
        // reads another tick.
        const std::vector<int32_t> drawnIds =
            tick_ > 0 ? file_->tick(tick_ - 1).ids : drawnIdentities(file_->header(), nullptr);
        const TFrame& frame = file_->tick(tick_).frame;
        // The last robot drawn is on top: look from the end.
        for (size_t i = std::min(frame.drawn.size(), drawnIds.size()); i-- > 0;) {
            const TRobotFigure f = robotFigure(frame.drawn[i]);
            // Two pixels of margin on each side make small robots easier to hit: a body from 100
            // to 110 takes x from 98 to 111.
            if (x >= f.body.left - 2 && x < f.body.right + 2 && y >= f.body.top - 2 && y < f.body.bottom + 2) {
                // follow() reads other ticks, so `frame` is not used after it: the identity comes
                // from the copied list and the search ends here.
                follow(drawnIds[i]);
                return true;
            }
        }
    } catch (const TReplayError& e) {
        failed(QStringLiteral("Impossibile leggere la registrazione:\n%1").arg(QString::fromStdString(e.what())));
    }
    return false;
}

// A negative id follows nobody. The old texts are dropped first, so a failed read cannot leave
// those of the previous robot. showTick() runs in either case, as letting go must also remove the
// frame, but it leaves the inspector alone when nobody is followed, hence the clear() here.
void TReplayForm::follow(int32_t id) {
    followed_ = id;
    textChanges_.clear();
    if (id < 0) inspector_->clear();
    try {
        if (id >= 0) textChanges_ = file_->textChanges(id);
    } catch (const TReplayError& e) {
        failed(QStringLiteral("Impossibile leggere la registrazione:\n%1").arg(QString::fromStdString(e.what())));
    }
    showTick();
}

// The first call reads every tick and fills a table with a row per robot identity and a column per
// tick; later calls only copy a row. Ticks without the robot stay NaN, which cannot be mistaken
// for an energy of 0. The table takes 4 bytes a cell: 50 robots over 100000 ticks make 20 MB. An
// identity outside the table gives an empty vector.
std::vector<float> TReplayForm::energyOf(int32_t id) {
    if (energies_.empty()) {
        // One pass over the battle for every robot at once.
        const float gone = std::numeric_limits<float>::quiet_NaN();
        energies_.assign(file_->header().robots.size(), std::vector<float>(size_t(tickCount()), gone));
        for (int t = 0; t < tickCount(); ++t) {
            const TTickRecord& r = file_->tick(t);
            // ids and brains are parallel: the same slot in both is the same robot. The slot can
            // change from tick to tick, so the row is chosen by identity.
            for (size_t i = 0; i < r.ids.size() && i < r.brains.size(); ++i)
                if (r.ids[i] >= 0 && size_t(r.ids[i]) < energies_.size())
                    energies_[size_t(r.ids[i])][size_t(t)] = r.brains[i].nrg;
        }
    }
    return id >= 0 && size_t(id) < energies_.size() ? energies_[size_t(id)] : std::vector<float>{};
}

QImage TReplayForm::pictureOf(int tick) {
    // A canvas of its own, so that drawing the frames of an export leaves the window's canvas_ and
    // shown_ untouched.
    view::TArenaCanvas canvas(canvas_.image().size());
    return tickPicture(*file_, tick, canvas, drawings_);
}

void TReplayForm::setDrawings(bool on) {
    drawings_ = on;
    {
        // Ctrl+D comes here without the button, which then has to be set to match. With its signal
        // blocked, toggled does not call this method a second time.
        const QSignalBlocker quiet(drawingsButton_);
        drawingsButton_->setChecked(on);
    }
    if (file_->tickCount() > 0) showTick();
}

// The changes are in rising order, so the last one kept is the nearest before tick_: with 5, 40
// and 90, tick 60 goes to 40 and a second call goes to 5. False means there was none and nothing
// moved.
bool TReplayForm::earlierText() {
    int at = -1;
    for (const auto& [tick, text] : textChanges_)
        if (tick < tick_) at = tick;
    if (at < 0) return false;
    seek(at);
    return true;
}

bool TReplayForm::laterText() {
    // In the same order, the first change after tick_ is the nearest one, so the search can stop
    // there.
    for (const auto& [tick, text] : textChanges_) {
        if (tick > tick_) {
            seek(tick);
            return true;
        }
    }
    return false;
}

// Saves the picture on screen as it was last drawn, including the minds' drawings when they are
// on. The frame round the followed robot is left out, as TArenaView paints it over the picture. An
// empty string means success.
QString TReplayForm::savePng(const QString& path) {
    if (!shown_.save(path, "PNG")) return QStringLiteral("Impossibile scrivere %1").arg(path);
    return {};
}

QString TReplayForm::saveAnimation(const QString& path, int from, int to) {
    from = clampTick(from, tickCount());
    to = clampTick(to, tickCount());
    if (to < from) std::swap(from, to);
    // Both ends count, hence the + 1. Ticks 100 to 6099 would be 6000 frames; the limit keeps the
    // first 5000, so 100 to 5099.
    const int count = std::min(to - from + 1, kMaxAnimationTicks);
    try {
        const QSize size = rangePictureSize(*file_, from, from + count - 1);
        // Frames last 40 ms whatever speed is chosen in the window, and each is placed on one
        // common size, because the arena may change size within the range. A tick that cannot be
        // read throws out of the lambda into the catch below.
        return writeAnimatedWebP(path, count, int(kMsPerTickAtOne),
                                 [&](int i) { return placedOn(pictureOf(from + i), size); });
    } catch (const TReplayError& e) {
        return QString::fromStdString(e.what());
    }
}

void TReplayForm::askPng() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Salva il ciclo come PNG"),
        QDir(exportFolder()).filePath(QStringLiteral("ciclo-%1.png").arg(file_->cycleAt(tick_))),
        QStringLiteral("Immagini PNG (*.png)"));
    // Cancelling the file dialog gives an empty path: nothing is written and nothing is reported.
    if (path.isEmpty()) return;
    saved(path, savePng(path));
}

void TReplayForm::askAnimation() {
    QInputDialog ask(this);
    ask.setWindowTitle(QStringLiteral("WebP animato"));
    ask.setLabelText(QStringLiteral("Quanti cicli, da questo in poi:"));
    ask.setInputMode(QInputDialog::IntInput);
    ask.setIntRange(1, kMaxAnimationTicks);
    ask.setIntValue(100);
    ask.setOkButtonText(QStringLiteral("OK"));
    ask.setCancelButtonText(QStringLiteral("Annulla"));
    // Wide enough for its title beside a window manager's buttons.
    ask.setMinimumWidth(titleWidth(ask.windowTitle()));
    if (ask.exec() != QDialog::Accepted) return;
    const int count = ask.intValue();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Salva i cicli come WebP animato"),
        QDir(exportFolder()).filePath(QStringLiteral("cicli-%1.webp").arg(file_->cycleAt(tick_))),
        QStringLiteral("WebP animato (*.webp)"));
    if (path.isEmpty()) return;
    // The current tick counts as the first: from tick 20, 100 cycles are ticks 20 to 119. Near the
    // end of the battle saveAnimation() clamps the last one, and the animation is shorter than
    // asked.
    saved(path, saveAnimation(path, tick_, tick_ + count - 1));
}

// The common end of both exports. An empty `error` means the file was written; only then are its
// folder remembered for the next dialog and lastExport_ changed.
void TReplayForm::saved(const QString& path, const QString& error) {
    if (!error.isEmpty()) {
        failed(error);
        return;
    }
    rememberExportFolder(path);
    lastExport_ = QFileInfo(path).absoluteFilePath();
    QMessageBox::information(this, QStringLiteral("Salvato"), QStringLiteral("Salvato in %1").arg(lastExport_));
}

}  // namespace quarvex::replay
