// F1: the program's keys and where the rules of the arena are written.
#pragma once

#include <QString>

class QWidget;

namespace quarvex::ui {

// The text of the help box, one key a line.
QString keysHelpText();

// Shows the help box over `parent`; returns when it is closed.
void showKeysHelp(QWidget* parent);

}  // namespace quarvex::ui
