// The status window: five values of the selected robot, refreshed every tick.
#pragma once

#include <QWidget>

#include "engine/frame.h"
#include "world/world.h"

class QLabel;
class QPushButton;
class TStaticText;

class Tstatusform : public QWidget {
    Q_OBJECT
public:
    Tstatusform(quarvex::TWorld& world, QWidget* parent);

    // Writes the read-outs the tick took of the selected robot, shown or not.
    void refreshStatus(const quarvex::TStatusReadout& status);

    void okstbuttonClick();

protected:
    // FormClose: however the window closes, the selection ends.
    void closeEvent(QCloseEvent* event) override;

private:
    quarvex::TWorld& world_;

    QLabel* nrglab;
    QLabel* senlab;
    QLabel* velabel;
    TStaticText* nrgstat;
    TStaticText* senstat;
    TStaticText* velstat;
    QPushButton* okstbutton;
    QLabel* idlab;
    TStaticText* idstat;
    QLabel* orlab;
    TStaticText* orstat;
};
