/*
 * Builds the status window, fills its read-outs and ends the selection when it closes. The main
 * window forwards a tick's values to refreshStatus, which turns them into text with the locale's
 * decimal separator. The selection is world_.selected, shared with the main window by reference: a
 * click on the arena sets it, and closing this window puts it back to -1, no robot.
 */
#include "ui/formstat.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "ui/fixed_window.h"
#include "ui/general_float.h"
#include "ui/layout_font.h"
#include "ui/static_text.h"

namespace {

constexpr int kEdgeMargin = 4;

QLabel* makeLabel(const char* name, const QString& text, const QPoint& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(place);
    label->adjustSize();
    return label;
}

QString general(float value) {
    const std::string separator = QLocale().decimalPoint().toStdString();
    return QString::fromStdString(quarvex::ui::generalFloat(value, separator));
}

}  // namespace

Tstatusform::Tstatusform(quarvex::TWorld& world, QWidget* parent)
    : QWidget(parent, quarvex::ui::kFixedWindowFlags), world_(world) {
    setObjectName(QStringLiteral("statusform"));
    setWindowTitle(QStringLiteral("Status"));
    // Set before the labels are made: they inherit it, and makeLabel sizes each to its text in
    // that font.
    setFont(quarvex::ui::layoutFont());
    // Has to precede the width limits below, which read width(): 149 - 4 - 62 leaves each read-out
    // 83 pixels.
    quarvex::ui::fixWindow(*this, {149, 177});
    move(715, 107);

    nrglab = makeLabel("nrglab", QStringLiteral("Energia"), {8, 48}, this);
    senlab = makeLabel("senlab", QStringLiteral("Sensore"), {8, 72}, this);
    velabel = makeLabel("velabel", QStringLiteral("Velocita'"), {8, 96}, this);
    nrgstat = new TStaticText(QStringLiteral("nrgstat"), QString(), {62, 48}, this);
    senstat = new TStaticText(QStringLiteral("senstat"), QString(), {62, 72}, this);
    velstat = new TStaticText(QStringLiteral("velstat"), QString(), {62, 96}, this);
    okstbutton = new QPushButton(QStringLiteral("OK"), this);
    okstbutton->setObjectName(QStringLiteral("okstbutton"));
    okstbutton->setGeometry(40, 144, 75, 25);
    idlab = makeLabel("idlab", QStringLiteral("IDRobot"), {8, 24}, this);
    idstat = new TStaticText(QStringLiteral("idstat"), QString(), {62, 24}, this);
    orlab = makeLabel("orlab", QStringLiteral("Orecchio"), {8, 120}, this);
    orstat = new TStaticText(QStringLiteral("orstat"), QString(), {62, 120}, this);

    // Nothing lies right of the read-outs: each may take the row up to a few
    // pixels before the window's edge.
    for (TStaticText* readout : {idstat, nrgstat, senstat, velstat, orstat})
        readout->setWidthLimit(width() - kEdgeMargin - readout->x());

    connect(okstbutton, &QPushButton::clicked, this, &Tstatusform::okstbuttonClick);
}

void Tstatusform::refreshStatus(const quarvex::TStatusReadout& status) {
    const std::string separator = QLocale().decimalPoint().toStdString();
    nrgstat->setCaption(general(status.energy));
    // Unlike the values sent through general, this one loses its fraction: 87.9 shows as 87.
    senstat->setCaption(QString::fromStdString(quarvex::ui::truncatedInteger(status.sendist, separator)));
    velstat->setCaption(general(status.vel));
    idstat->setCaption(QString::number(status.slot));
    orstat->setCaption(general(status.ear));
}

void Tstatusform::okstbuttonClick() {
    // The close() below leads to closeEvent, which writes the same -1 again without further
    // effect.
    world_.selected = -1;
    close();
}

void Tstatusform::closeEvent(QCloseEvent* event) {
    // Also reached from the title bar's close box, which does not pass through okstbuttonClick.
    world_.selected = -1;
    event->accept();  // hidden, not destroyed
}
