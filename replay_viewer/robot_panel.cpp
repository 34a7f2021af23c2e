/*
 * Shows one followed robot at one tick: title, mind text, read-outs, energy curve and brain table.
 * The widgets and table cells are built once in the constructor, and afterwards show() and clear()
 * only change their contents, so the layout stays still. The header and the cycle range are stored
 * beforehand and are used at the next show(). A null brain pointer stands for a dead robot and
 * blanks the read-outs and the table, while the title and the curve remain.
 */
#include "replay_viewer/robot_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "replay_viewer/chart_axes.h"
#include "view/arena_canvas.h"
#include "view/shown_text.h"

namespace quarvex::replay {

namespace {

// One read-out: which brain word it takes, and whether the word's 32 bits are shown as a signed
// integer or as a float. The position in the table below is also the index into values_, so the
// constructor, show() and readout() must all walk it in the same order.
struct TReadout {
    const char* name;  // object name and label
    int word;
    bool integer;
};

// Senses, then commands and action, in the brain block's order.
constexpr TReadout kReadouts[] = {
    {"nrg", 0, false},      {"vel", 1, false},      {"senang", 2, false},  {"sencol", 3, false},  {"hitby", 4, false},
    {"sendist", 5, false},  {"col", 6, false},      {"senid", 7, false},   {"hit", 8, false},     {"sennrg", 9, false},
    {"sensrc", 10, false},  {"ear", 11, false},     {"dir", 12, false},    {"fwd", 100, true},    {"back", 101, true},
    {"strafep", 102, true}, {"strafem", 103, true}, {"turnp", 104, false}, {"turnm", 105, false}, {"newcol", 106, true},
    {"act", 107, true},
};

// Indexed by word number: entry 0 is word 0, and entry 12 is word 12.
const char* const kWordNames[] = {"nrg",   "vel", "senang", "sencol", "hitby", "sendist", "col",
                                  "senid", "hit", "sennrg", "sensrc", "ear",   "dir"};
// Indexed by word number less 100, so "act", entry 7, is word 107.
const char* const kCommandNames[] = {"fwd", "back", "strafep", "strafem", "turnp", "turnm", "newcol", "act"};

// Copies the bits rather than converting the value: 0x3F800000 becomes 1.0. memcpy avoids the
// undefined behaviour of reading an integer through a float pointer.
float asFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Nine significant digits are enough to tell any two different floats apart.
QString floatText(float f) { return QString::number(double(f), 'g', 9); }

}  // namespace

// Words 0 to 12 and 100 to 107 have names of their own; those between are numbered from 13, so
// word 13 is memory[0] and word 99 is memory[86].
QString brainWordName(int w) {
    if (w >= 0 && w < 13) return QLatin1String(kWordNames[w]);
    if (w >= 100 && w < 108) return QLatin1String(kCommandNames[w - 100]);
    return QStringLiteral("memory[%1]").arg(w - 13);
}

TEnergyChart::TEnergyChart(QWidget* parent) : QWidget(parent) { setFixedHeight(110); }

// Takes over the series, one value per tick, and schedules a repaint. `current` is an index into
// it, clamped when painted; an empty series leaves the chart plain black.
void TEnergyChart::setSeries(std::vector<float> energy, int current, QColor colour, int32_t firstCycle,
                             int32_t lastCycle) {
    energy_ = std::move(energy);
    current_ = current;
    colour_ = colour;
    firstCycle_ = firstCycle;
    lastCycle_ = lastCycle;
    update();
}

// Walks the plot pixel by pixel, not tick by tick, so the cost follows the width and not the
// battle's length. When there are more ticks than pixels, some are skipped.
void TEnergyChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (energy_.empty()) return;
    // Starting at 1 gives roundedTop a positive value even if every energy is zero or NaN; the
    // heights below are divided by its result.
    float highest = 1.0f;
    for (float e : energy_)
        if (std::isfinite(e)) highest = std::max(highest, e);
    const double top = roundedTop(highest);
    const QRect area = rect().adjusted(2, 2, -2, -2);
    const QRect r = chartPlot(area, p.fontMetrics(), top, false);
    drawChartAxes(p, area, r, top, firstCycle_, lastCycle_, {});
    const int n = int(energy_.size());
    QPainterPath path;
    bool drawing = false;
    for (int x = r.left(); x <= r.right(); ++x) {
        // Maps the first pixel to tick 0 and the last to tick n - 1. With 1000 ticks over 301
        // pixels, pixel 150 reads tick 150 * 999 / 300 = 499. The product is taken in 64 bits so
        // that a long battle cannot overflow it, and max() avoids a division by zero in a plot one
        // pixel wide.
        const int t = int(int64_t(x - r.left()) * std::max(n - 1, 0) / std::max(r.width() - 1, 1));
        const float e = energy_[size_t(std::clamp(t, 0, n - 1))];
        // A NaN lifts the pen, so the curve breaks there and the next finite value starts a new
        // piece.
        if (!std::isfinite(e)) {
            drawing = false;
            continue;
        }
        // Zero lies on the bottom row and `top` on the highest one; negative energy is drawn as
        // zero. In a plot 81 pixels high with top 200, energy 50 is 80 * 50 / 200 = 20 pixels
        // above the bottom.
        const double y = r.bottom() - double(r.height() - 1) * std::max(e, 0.0f) / top;
        if (drawing)
            path.lineTo(x, y);
        else
            path.moveTo(x, y);
        drawing = true;
    }
    p.setPen(colour_);
    p.drawPath(path);
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    // The same mapping the other way round, from tick to pixel; a single tick puts the marker at
    // the left edge.
    const int x = r.left() + int(int64_t(r.width() - 1) * std::clamp(current_, 0, n - 1) / std::max(n - 1, 1));
    p.drawLine(x, r.top(), x, r.bottom());
}

TInspector::TInspector(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inspector"));
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("inspectorTitle"));
    // Two lines, always: a dead robot's header is longer, and the panel
    // must not move under the pointer as it changes.
    title_->setWordWrap(true);
    title_->setTextFormat(Qt::PlainText);  // it holds a kind's name
    // Room for two lines and a small margin; longer text is cut, not given more height.
    title_->setFixedHeight(2 * title_->fontMetrics().lineSpacing() + 4);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(title_);
    // What the mind says it is doing, with the ticks where that changed.
    auto* textRow = new QHBoxLayout;
    earlierText_ = new QToolButton(this);
    earlierText_->setObjectName(QStringLiteral("earlierText"));
    earlierText_->setText(QStringLiteral("◀"));
    earlierText_->setToolTip(QStringLiteral("Ciclo precedente in cui il testo della mente cambia"));
    laterText_ = new QToolButton(this);
    laterText_->setObjectName(QStringLiteral("laterText"));
    laterText_->setText(QStringLiteral("▶"));
    laterText_->setToolTip(QStringLiteral("Ciclo successivo in cui il testo della mente cambia"));
    mindText_ = new QLabel(this);
    mindText_->setObjectName(QStringLiteral("mindText"));
    mindText_->setTextFormat(Qt::PlainText);
    mindText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mindText_->setToolTip(QStringLiteral("Il testo che la mente ha scritto in questo ciclo"));
    mindText_->setWordWrap(true);
    mindText_->setFixedHeight(2 * mindText_->fontMetrics().lineSpacing() + 4);
    textRow->addWidget(earlierText_);
    textRow->addWidget(mindText_, 1);
    textRow->addWidget(laterText_);
    layout->addLayout(textRow);
    // The panel does not look for the change itself: the clicks go out as signals, and show()
    // decides which of the two buttons is enabled.
    connect(earlierText_, &QToolButton::clicked, this, &TInspector::earlierTextAsked);
    connect(laterText_, &QToolButton::clicked, this, &TInspector::laterTextAsked);
    // Two columns of read-outs, senses first: the panel fits a laptop's
    // screen with room left for the brain table.
    auto* form = new QGridLayout;
    form->setVerticalSpacing(1);
    form->setHorizontalSpacing(6);
    // Rounded up, so the first column takes the odd one. The 21 read-outs make 11 rows: number 10
    // goes to row 10 of the left pair, number 11 to row 0 of the right pair. Each pair is a name
    // column and a value column.
    constexpr int kRows = (int(std::size(kReadouts)) + 1) / 2;
    for (size_t i = 0; i < std::size(kReadouts); ++i) {
        const TReadout& r = kReadouts[i];
        auto* name = new QLabel(QLatin1String(r.name), this);
        auto* value = new QLabel(this);
        // The value label carries the read-out's name as its object name, so it can be found by
        // it.
        value->setObjectName(QLatin1String(r.name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const int row = int(i) % kRows, column = 2 * (int(i) / kRows);
        form->addWidget(name, row, column);
        form->addWidget(value, row, column + 1);
        values_.push_back(value);
    }
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    layout->addLayout(form);
    chart_ = new TEnergyChart(this);
    chart_->setObjectName(QStringLiteral("energyChart"));
    chart_->setToolTip(QStringLiteral("Energia nel corso della battaglia"));
    layout->addWidget(chart_);
    brain_ = new QTableWidget(kWordsPerBrain, 3, this);
    brain_->setObjectName(QStringLiteral("brainWords"));
    brain_->setHorizontalHeaderLabels({QStringLiteral("Parola"), QStringLiteral("Reale"), QStringLiteral("Intero")});
    brain_->setToolTip(QStringLiteral("Le 108 parole del cervello; in giallo quelle cambiate in questo ciclo"));
    brain_->verticalHeader()->setVisible(false);
    // Rows as tall as the text, so that many words show at once; no
    // scrolling sideways.
    brain_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    brain_->verticalHeader()->setDefaultSectionSize(brain_->fontMetrics().height() + 2);
    brain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    brain_->setWordWrap(false);
    brain_->setSelectionMode(QAbstractItemView::NoSelection);
    brain_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every cell gets its item here, because clear(), show() and changedWords() use item() without
    // a null check.
    for (int w = 0; w < kWordsPerBrain; ++w) {
        brain_->setItem(w, 0, new QTableWidgetItem(QStringLiteral("%1 %2").arg(w).arg(brainWordName(w))));
        brain_->setItem(w, 1, new QTableWidgetItem);
        brain_->setItem(w, 2, new QTableWidgetItem);
    }
    // The widest texts a column can hold: a name, a float to 9 digits, an int.
    const QFontMetrics metrics = brain_->fontMetrics();
    const int pad = 14;
    brain_->setColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("107 memory[86]")) + pad);
    brain_->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("-8.88888888e-38")) + pad);
    brain_->setColumnWidth(2, metrics.horizontalAdvance(QStringLiteral("-2147483648")) + pad);
    brain_->setMinimumHeight(12 * brain_->verticalHeader()->defaultSectionSize());
    layout->addWidget(brain_, 1);
    const int tableWidth = brain_->columnWidth(0) + brain_->columnWidth(1) + brain_->columnWidth(2) +
                           brain_->verticalScrollBar()->sizeHint().width() + 2 * brain_->frameWidth() + 4;
    // Fixed: the panel keeps its place whatever it shows.
    setFixedWidth(tableWidth + layout->contentsMargins().left() + layout->contentsMargins().right());
    // Must come last: it touches the labels, the chart and the table items made above.
    clear();
}

// Keeps the pointer, not a copy, so the header must stay alive as long as the panel uses it. The
// table is hidden when there is no header or the file lacks whole brain blocks.
void TInspector::setHeader(const TReplayHeader* header) {
    header_ = header;
    brain_->setVisible(header_ && header_->brains);
}

// Only stored; the chart's scale changes at the next show().
void TInspector::setCycles(int32_t first, int32_t last) {
    firstCycle_ = first;
    lastCycle_ = last;
}

// Back to the state with nobody followed. Header and cycles are kept, so another robot can be
// shown without setting them again.
void TInspector::clear() {
    title_->setText(QStringLiteral("Clicca su un robot per seguirlo (Esc: smetti)"));
    for (QLabel* v : values_) v->clear();
    mindText_->clear();
    earlierText_->setEnabled(false);
    laterText_->setEnabled(false);
    chart_->setSeries({}, 0);
    for (int w = 0; w < kWordsPerBrain; ++w) {
        brain_->item(w, 1)->setText({});
        brain_->item(w, 2)->setText({});
        brain_->item(w, 1)->setBackground(QBrush());
        brain_->item(w, 2)->setBackground(QBrush());
    }
}

void TInspector::show(const TInspected& robot, std::vector<float> energy) {
    QString kind;
    // The id indexes the header's robots, and the robot's kind indexes its kinds. Both are
    // checked, and an index out of range leaves the name empty.
    if (header_ && robot.id >= 0 && size_t(robot.id) < header_->robots.size()) {
        const int k = header_->robots[size_t(robot.id)].kind;
        if (k >= 0 && size_t(k) < header_->kinds.size()) kind = view::shownText(header_->kinds[size_t(k)].name);
    }
    QString title = QStringLiteral("Robot %1 (%2), ciclo %3").arg(robot.id).arg(kind).arg(robot.cycle);
    if (!robot.brain) title += QStringLiteral(": morto al ciclo %1").arg(robot.diedAt);
    title_->setText(title);
    // Latin-1 turns each byte into one character, so no byte sequence can fail to decode; the
    // explicit size keeps the text from ending at a zero byte.
    mindText_->setText(QString::fromLatin1(robot.text.data(), qsizetype(robot.text.size())));
    earlierText_->setEnabled(robot.earlierText);
    laterText_->setEnabled(robot.laterText);
    // Stays green when the header does not know the robot.
    QColor colour = Qt::green;
    if (header_ && robot.id >= 0 && size_t(robot.id) < header_->robots.size())
        colour = view::TArenaCanvas::colourOf(header_->robots[size_t(robot.id)].colour);
    chart_->setSeries(std::move(energy), robot.tick, colour, firstCycle_, lastCycle_);
    for (size_t i = 0; i < std::size(kReadouts); ++i) {
        if (!robot.brain) {
            values_[i]->clear();
            continue;
        }
        // The read-outs need only the brain pointer, so they are filled even when the file has no
        // whole blocks and the table below stays blank.
        const uint32_t u = brainWord(*robot.brain, kReadouts[i].word);
        values_[i]->setText(kReadouts[i].integer ? QString::number(int32_t(u)) : floatText(asFloat(u)));
    }
    const bool all = header_ && header_->brains;
    for (int w = 0; w < kWordsPerBrain; ++w) {
        QTableWidgetItem* f = brain_->item(w, 1);
        QTableWidgetItem* n = brain_->item(w, 2);
        if (!robot.brain || !all) {
            f->setText({});
            n->setText({});
            f->setBackground(QBrush());
            n->setBackground(QBrush());
            continue;
        }
        const uint32_t u = brainWord(*robot.brain, w);
        f->setText(floatText(asFloat(u)));
        n->setText(QString::number(int32_t(u)));
        // Compares raw bits, not floats: an unchanged NaN is not marked, while a change from 0.0
        // to -0.0 is. Without a previous tick nothing is marked.
        const bool changed = robot.before && brainWord(*robot.before, w) != u;
        // A default QBrush has the style NoBrush, which removes an old mark and is what
        // changedWords() tests for.
        const QBrush mark = changed ? QBrush(QColor(255, 230, 120)) : QBrush();
        f->setBackground(mark);
        n->setBackground(mark);
    }
}

QString TInspector::title() const { return title_->text(); }

QString TInspector::mindText() const { return mindText_->text(); }

// Gives the text as displayed. It is empty for an unknown name, and also for a known one while the
// robot is dead or nobody is followed.
QString TInspector::readout(const char* name) const {
    for (size_t i = 0; i < std::size(kReadouts); ++i)
        if (std::strcmp(kReadouts[i].name, name) == 0) return values_[i]->text();
    return {};
}

// Reads the marks back from the cells' backgrounds, so it reflects the last show() or clear().
// Rows and word numbers are the same, and the result is in ascending order.
std::vector<int> TInspector::changedWords() const {
    std::vector<int> rows;
    for (int w = 0; w < kWordsPerBrain; ++w)
        if (brain_->item(w, 1)->background().style() != Qt::NoBrush) rows.push_back(w);
    return rows;
}

}  // namespace quarvex::replay
