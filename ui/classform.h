// The ranking window: the first eight kinds of the sorted ranking with the
// cycle in which each lost its last robot.
#pragma once

#include <QWidget>
#include <array>

#include "world/classifica.h"

class QLabel;
class QPushButton;

class Tformclass : public QWidget {
    Q_OBJECT
public:
    Tformclass(quarvex::TClassifica& ranking, QWidget* parent);

    // Copies entries 0 to 7 into the rows and shows the window in front,
    // active.
    void showRanking(const quarvex::TClassifica& ranking);

    // A new battle was placed: the ranking shown is no longer the world's.
    void battleReplaced();

    // Clears the ranking it shows, if it is still the world's (never a
    // battle placed since), and closes the window.
    void Button1Click();

private:
    quarvex::TClassifica& ranking_;
    bool showsCurrent_ = false;  // the rows are the world's ranking

    std::array<QLabel*, 8> place_;  // Label1..Label8
    std::array<QLabel*, 8> name_;   // Label9..Label16
    std::array<QLabel*, 8> cycle_;  // Label17..Label24
    QPushButton* Button1;
};
