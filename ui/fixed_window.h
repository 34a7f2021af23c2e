// The fixed-size windows with a close box only: New, Status and Classifica.
#pragma once

#include <QSize>
#include <Qt>

class QWidget;

namespace quarvex::ui {

// Dialog windows with a title, a system menu and a close box, and neither
// minimise nor maximise button: window managers that follow the Motif
// hints (which the toolkit derives from these flags) show only the close
// box, and several give dialogs no minimise button in any case.
inline constexpr Qt::WindowFlags kFixedWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Gives `window` (made with kFixedWindowFlags and the main window as its
// parent) its fixed client size, and makes it a dialog of the program as a
// whole rather than of the main window. Some window managers ignore the
// hints above, still offer to minimise, and minimise a dialog's owner along
// with it: with the program as owner the main window stays where it is.
// Such a window can then go behind the main window; each is brought to the
// front whenever the program shows it.
void fixWindow(QWidget& window, QSize clientSize);

// Shows `window` restored (a window the user minimised comes back: without
// a task bar there is no other way to it), in front and active.
void showInFront(QWidget& window);

}  // namespace quarvex::ui
