// The Timer's up and down arrows as a spin box's: held, they repeat; the
// mouse wheel over them (or over the value beside them) steps too.
#pragma once

#include <initializer_list>

class QToolButton;
class QWidget;

namespace quarvex::ui {

// Each notch of the wheel over any of `wheelAreas` clicks `up` (away from
// the user) or `down` once.
void makeSpinArrows(QToolButton* up, QToolButton* down, std::initializer_list<QWidget*> wheelAreas);

}  // namespace quarvex::ui
