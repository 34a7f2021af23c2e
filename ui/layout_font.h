// The font the windows' layout was drawn for, and what stands in for it.
#pragma once

#include <QFont>

namespace quarvex::ui {

// "MS Sans Serif" at 11 pixels. Linux systems do not have it, and the
// toolkit's own fallback (DejaVu Sans here) is some 20 % wider, which pushes
// the labels into their read-outs. Liberation Sans comes next: at 11 pixels
// it sets "Numero", "Colore" and "Energia" at 39, 32 and 38 pixels against
// the layout's 37, 30 and 36, so the layout's places still hold.
QFont layoutFont();

}  // namespace quarvex::ui
