/*
 * Lays out eight rows of place, name and cycle, fills them from a ranking on request, and lets the
 * OK button clear that ranking. The rows come from showRanking's argument while the button clears
 * ranking_, bound at construction, so both must be the same object. showsCurrent_ links the two
 * steps: showRanking sets it, and battleReplaced or the button drops it.
 */
#include "ui/classform.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "engine/ranking.h"
#include "ui/fixed_window.h"
#include "ui/layout_font.h"
#include "view/shown_text.h"

namespace {

// The parent owns the label and hands down its font, which adjustSize then measures with.
QLabel* makeLabel(int number, const QString& text, const QPoint& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    label->move(place);
    label->adjustSize();
    return label;
}

// From a row's name to its cycle, less a gap.
constexpr int kNameLeft = 34;
constexpr int kCycleLeft = 146;
// 146 - 34 - 4 = 108 pixels.
constexpr int kNameWidth = kCycleLeft - kNameLeft - 4;

}  // namespace

Tformclass::Tformclass(quarvex::TClassifica& ranking, QWidget* parent)
    : QWidget(parent, quarvex::ui::kFixedWindowFlags), ranking_(ranking) {
    setObjectName(QStringLiteral("formclass"));
    setWindowTitle(QStringLiteral("Classifica"));
    // Set before the labels are made, as they size themselves with this font.
    setFont(quarvex::ui::layoutFont());
    quarvex::ui::fixWindow(*this, {203, 198});
    move(349, 204);

    for (int k = 0; k < 8; ++k) {
        const int top = 8 + 17 * k;
        place_[k] = makeLabel(k + 1, QStringLiteral("%1°").arg(k + 1), {10, top}, this);
        name_[k] = makeLabel(k + 9, QStringLiteral("vuoto"), {kNameLeft, top}, this);
        // By default a QLabel guesses the format, and a plug-in name containing tags would be
        // rendered as rich text.
        name_[k]->setTextFormat(Qt::PlainText);
        cycle_[k] = makeLabel(k + 17, QStringLiteral("vuoto"), {kCycleLeft, top}, this);
    }
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(64, 160, 75, 25);

    connect(Button1, &QPushButton::clicked, this, &Tformclass::Button1Click);
}

void Tformclass::showRanking(const quarvex::TClassifica& ranking) {
    const QFontMetrics metrics(font());
    for (int k = 0; k < 8; ++k) {
        // A long plug-in name stops short of its cycle; the whole name on hover.
        const QString name = quarvex::view::shownText(ranking.kind[k]);
        name_[k]->setText(metrics.elidedText(name, Qt::ElideRight, kNameWidth));
        // elidedText returns a name that fits unchanged, so a difference means it was cut. The
        // empty string removes a tooltip left from an earlier ranking.
        name_[k]->setToolTip(name_[k]->text() == name ? QString() : quarvex::view::plainToolTip(name));
        name_[k]->adjustSize();
    }
    for (int k = 0; k < 8; ++k) {
        cycle_[k]->setText(QString::number(ranking.lastdeath[k]));
        cycle_[k]->adjustSize();
    }
    showsCurrent_ = true;
    // In front and active: the run is over, and a ranking left behind the
    // main window looks like a program that hangs.
    quarvex::ui::showInFront(*this);
}

// The rows stay as they are; only the button loses its power to clear.
void Tformclass::battleReplaced() { showsCurrent_ = false; }

void Tformclass::Button1Click() {
    // Only this button clears: closing the window by its frame leaves both the ranking and the
    // flag untouched.
    if (showsCurrent_) quarvex::clear(ranking_);
    showsCurrent_ = false;
    close();
}
