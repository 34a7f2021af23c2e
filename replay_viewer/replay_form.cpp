#include "replay_viewer/replay_form.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "replay_viewer/animation_export.h"
#include "replay_viewer/tick_picture.h"
#include "engine/figure.h"

namespace quarvex::replay {

namespace {

// At 1x the replay shows 25 ticks a second.
constexpr double kMsPerTickAtOne = 40.0;
constexpr double kSpeeds[] = {0.25, 0.5, 1, 2, 4, 8, 16, 32, 64};
const char* const kSpeedNames[] = {"¼×", "½×", "1×", "2×", "4×", "8×", "16×", "32×", "64×"};
constexpr int kOneX = 2;
// Longest animation exported at once.
constexpr int kMaxAnimationTicks = 5000;

QToolButton* button(const char* name, const QString& text, const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

TArenaView::TArenaView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("arena"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TArenaView::setPicture(const QImage* picture, QRect followed) {
    picture_ = picture;
    followed_ = followed;
    if (picture_) setFixedSize(picture_->size());
    update();
}

void TArenaView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_) p.drawImage(0, 0, *picture_);
    if (!followed_.isEmpty()) {
        // Beside the picture, not in it: the picture stays the live one.
        p.setPen(QColor(255, 255, 0));
        p.drawRect(followed_.adjusted(-3, -3, 2, 2));
    }
}

void TArenaView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(event->position().toPoint());
}

TReplayForm::TReplayForm(const QString& path, QWidget* parent)
    : QWidget(parent), file_(std::make_unique<TReplayFile>(path.toStdString())) {
    setObjectName(QStringLiteral("ReplayForm"));
    const TReplayHeader& header = file_->header();
    setWindowTitle(QStringLiteral("Quarvex replay: %1").arg(QFileInfo(path).fileName()));
    index_ = std::make_unique<TBattleIndex>(header, file_->events(), file_->tickCount());
    canvas_.resize(arenaPictureSize(header));

    arena_ = new TArenaView(this);
    timeline_ = new TTimeline(this);
    timeline_->setRange(0, std::max(file_->tickCount() - 1, 0));
    timeline_->setBattle(&header, index_.get());
    population_ = new TPopulationChart(this);
    population_->setBattle(&header, index_.get());
    inspector_ = new TInspector(this);
    inspector_->setHeader(&header);
    position_ = new QLabel(this);
    position_->setObjectName(QStringLiteral("position"));

    auto* home = button("home", QStringLiteral("|◀◀"), QStringLiteral("First tick (Home)"), this);
    auto* previousDeathButton = button("previousDeath", QStringLiteral("◀✝"), QStringLiteral("Previous death"), this);
    auto* back = button("stepBack", QStringLiteral("◀|"), QStringLiteral("One tick back (Left; Shift: 10)"), this);
    playButton_ = button("play", QStringLiteral("▶"), QStringLiteral("Play / pause (Space)"), this);
    auto* forward = button("stepForward", QStringLiteral("|▶"), QStringLiteral("One tick on (Right; Shift: 10)"), this);
    auto* nextDeathButton = button("nextDeath", QStringLiteral("✝▶"), QStringLiteral("Next death"), this);
    auto* end = button("end", QStringLiteral("▶▶|"), QStringLiteral("Last tick (End)"), this);
    auto* png = button("savePng", QStringLiteral("PNG"), QStringLiteral("Save this tick as PNG"), this);
    auto* animation = button("saveAnimation", QStringLiteral("WebP"), QStringLiteral("Save a range of ticks as an animated WebP"), this);
    speeds_ = new QComboBox(this);
    speeds_->setObjectName(QStringLiteral("speed"));
    speeds_->setFocusPolicy(Qt::NoFocus);
    for (const char* name : kSpeedNames) speeds_->addItem(QString::fromUtf8(name));
    speeds_->setCurrentIndex(kOneX);

    auto* controls = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{home, previousDeathButton, back, playButton_, forward,
                                                      nextDeathButton, end, speeds_, position_})
        controls->addWidget(w);
    controls->addStretch(1);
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
        if (value != tick_) seek(value);
    });
    connect(population_, &TPopulationChart::seekRequested, this, &TReplayForm::seek);
    connect(arena_, &TArenaView::clicked, this, [this](QPoint at) { followAt(at.x(), at.y()); });
    connect(home, &QToolButton::clicked, this, [this] { seek(0); });
    connect(end, &QToolButton::clicked, this, [this] { seek(tickCount() - 1); });
    connect(back, &QToolButton::clicked, this, [this] { step(-1); });
    connect(forward, &QToolButton::clicked, this, [this] { step(1); });
    connect(previousDeathButton, &QToolButton::clicked, this, &TReplayForm::previousDeath);
    connect(nextDeathButton, &QToolButton::clicked, this, &TReplayForm::nextDeath);
    connect(playButton_, &QToolButton::clicked, this, &TReplayForm::playPause);
    connect(png, &QToolButton::clicked, this, &TReplayForm::askPng);
    connect(animation, &QToolButton::clicked, this, &TReplayForm::askAnimation);
    connect(speeds_, &QComboBox::currentIndexChanged, this, &TReplayForm::setSpeedIndex);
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

    setSpeedIndex(kOneX);
    if (file_->tickCount() > 0) showTick();
}

double TReplayForm::speed() const { return kSpeeds[std::clamp(speeds_->currentIndex(), 0, int(std::size(kSpeeds)) - 1)]; }

void TReplayForm::showTick() {
    try {
        drawTick(*file_, tick_, canvas_);
        const TTickRecord& now = file_->tick(tick_);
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
            if (tick_ > 0) before = std::make_unique<TTickRecord>(file_->tick(tick_ - 1));
            const TTickRecord& current = file_->tick(tick_);
            for (size_t i = 0; i < drawnIds.size() && i < current.frame.drawn.size(); ++i) {
                if (drawnIds[i] != followed_) continue;
                const TDrawnRobot& d = current.frame.drawn[i];
                if (std::isfinite(d.x) && std::isfinite(d.y) && std::fabs(d.x) < 1e6f && std::fabs(d.y) < 1e6f)
                    followedBox = QRect(int(d.x) - 5, int(d.y) - 5, 11, 11);
            }
            TInspected robot;
            robot.id = followed_;
            robot.tick = tick_;
            robot.cycle = cycle;
            const int slot = slotOfRobot(current, followed_);
            robot.brain = slot >= 0 ? &current.brains[size_t(slot)] : nullptr;
            if (before) {
                const int was = slotOfRobot(*before, followed_);
                robot.before = was >= 0 ? &before->brains[size_t(was)] : nullptr;
            }
            for (const TReplayEvent& e : file_->events())
                if (e.type == TEventType::Death && e.robot == followed_) robot.diedAt = e.cycle;
            inspector_->show(robot, std::move(energy));
        }
        arena_->setPicture(&canvas_.image(), followedBox);
        position_->setText(QStringLiteral("Ciclo %1   tick %2 / %3   Robot %4")
                               .arg(cycle)
                               .arg(tick_ + 1)
                               .arg(tickCount())
                               .arg(robots));
        timeline_->setValue(tick_);
        population_->setCurrent(tick_);
    } catch (const TReplayError& e) {
        failed(QString::fromStdString(e.what()));
    }
}

void TReplayForm::failed(const QString& message) {
    player_.stop();
    playButton_->setText(QStringLiteral("▶"));
    QMessageBox::warning(this, QStringLiteral("Quarvex replay"), message);
}

void TReplayForm::seek(int tick) {
    if (tickCount() == 0) return;
    tick_ = clampTick(tick, tickCount());
    showTick();
}

void TReplayForm::step(int delta) { seek(clampTick(int64_t(tick_) + delta, tickCount())); }

void TReplayForm::nextDeath() {
    const int t = index_->nextDeath(tick_);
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

void TReplayForm::advance() {
    if (tick_ >= tickCount() - 1) {
        playPause();
        return;
    }
    step(ticksPerBeat_);
}

bool TReplayForm::followAt(int x, int y) {
    try {
        const std::vector<int32_t> drawnIds =
            tick_ > 0 ? file_->tick(tick_ - 1).ids : drawnIdentities(file_->header(), nullptr);
        const TFrame& frame = file_->tick(tick_).frame;
        // The last robot drawn is on top: look from the end.
        for (size_t i = std::min(frame.drawn.size(), drawnIds.size()); i-- > 0;) {
            const TRobotFigure f = robotFigure(frame.drawn[i]);
            if (x >= f.body.left - 2 && x < f.body.right + 2 && y >= f.body.top - 2 && y < f.body.bottom + 2) {
                follow(drawnIds[i]);
                return true;
            }
        }
    } catch (const TReplayError& e) {
        failed(QString::fromStdString(e.what()));
    }
    return false;
}

void TReplayForm::follow(int32_t id) {
    followed_ = id;
    if (id < 0) inspector_->clear();
    showTick();
}

std::vector<float> TReplayForm::energyOf(int32_t id) {
    if (energies_.empty()) {
        // One pass over the battle for every robot at once.
        const float gone = std::numeric_limits<float>::quiet_NaN();
        energies_.assign(file_->header().robots.size(), std::vector<float>(size_t(tickCount()), gone));
        for (int t = 0; t < tickCount(); ++t) {
            const TTickRecord& r = file_->tick(t);
            for (size_t i = 0; i < r.ids.size() && i < r.brains.size(); ++i)
                if (r.ids[i] >= 0 && size_t(r.ids[i]) < energies_.size()) energies_[size_t(r.ids[i])][size_t(t)] = r.brains[i].nrg;
        }
    }
    return id >= 0 && size_t(id) < energies_.size() ? energies_[size_t(id)] : std::vector<float>{};
}

QImage TReplayForm::pictureOf(int tick) {
    view::TArenaCanvas canvas(canvas_.image().size());
    drawTick(*file_, tick, canvas);
    return canvas.image();
}

QString TReplayForm::savePng(const QString& path) {
    if (!canvas_.image().save(path, "PNG")) return QStringLiteral("cannot write %1").arg(path);
    return {};
}

QString TReplayForm::saveAnimation(const QString& path, int from, int to) {
    from = clampTick(from, tickCount());
    to = clampTick(to, tickCount());
    if (to < from) std::swap(from, to);
    const int count = std::min(to - from + 1, kMaxAnimationTicks);
    try {
        return writeAnimatedWebP(path, count, int(kMsPerTickAtOne), [&](int i) { return pictureOf(from + i); });
    } catch (const TReplayError& e) {
        return QString::fromStdString(e.what());
    }
}

void TReplayForm::askPng() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save tick as PNG"),
                                                      QStringLiteral("tick-%1.png").arg(file_->cycleAt(tick_)),
                                                      QStringLiteral("PNG (*.png)"));
    if (path.isEmpty()) return;
    const QString error = savePng(path);
    if (!error.isEmpty()) failed(error);
}

void TReplayForm::askAnimation() {
    bool ok = false;
    const int count = QInputDialog::getInt(this, QStringLiteral("Animated WebP"),
                                           QStringLiteral("Ticks from this one:"), 100, 1, kMaxAnimationTicks, 1, &ok);
    if (!ok) return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save ticks as animated WebP"),
                                                      QStringLiteral("ticks-%1.webp").arg(file_->cycleAt(tick_)),
                                                      QStringLiteral("WebP (*.webp)"));
    if (path.isEmpty()) return;
    const QString error = saveAnimation(path, tick_, tick_ + count - 1);
    if (!error.isEmpty()) failed(error);
}

}  // namespace quarvex::replay
