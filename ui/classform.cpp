#include "ui/classform.h"

#include <QLabel>
#include <QPushButton>

#include "engine/ranking.h"
#include "ui/fixed_window.h"
#include "ui/layout_font.h"

namespace {

QLabel* makeLabel(int number, const QString& text, const QPoint& place, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    label->move(place);
    label->adjustSize();
    return label;
}

}  // namespace

Tformclass::Tformclass(quarvex::TClassifica& ranking, QWidget* parent)
    : QWidget(parent, quarvex::ui::kFixedWindowFlags),
      ranking_(ranking)
{
    setObjectName(QStringLiteral("formclass"));
    setWindowTitle(QStringLiteral("Classifica"));
    setFont(quarvex::ui::layoutFont());
    quarvex::ui::fixWindow(*this, {203, 198});
    move(349, 204);

    for (int k = 0; k < 8; ++k) {
        const int top = 8 + 17 * k;
        place_[k] = makeLabel(k + 1, QStringLiteral("%1°").arg(k + 1), {10, top}, this);
        name_[k] = makeLabel(k + 9, QStringLiteral("vuoto"), {34, top}, this);
        cycle_[k] = makeLabel(k + 17, QStringLiteral("vuoto"), {146, top}, this);
    }
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(64, 160, 75, 25);

    connect(Button1, &QPushButton::clicked, this, &Tformclass::Button1Click);
}

void Tformclass::showRanking(const quarvex::TClassifica& ranking)
{
    for (int k = 0; k < 8; ++k) {
        name_[k]->setText(QString::fromStdString(ranking.kind[k]));
        name_[k]->adjustSize();
    }
    for (int k = 0; k < 8; ++k) {
        cycle_[k]->setText(QString::number(ranking.lastdeath[k]));
        cycle_[k]->adjustSize();
    }
    // In front and active: the run is over, and a ranking left behind the
    // main window looks like a program that hangs.
    show();
    raise();
    activateWindow();
}

void Tformclass::Button1Click()
{
    quarvex::clear(ranking_);
    close();
}
