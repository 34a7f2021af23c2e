#include "fixed_window.h"

#include <QWidget>
#include <QWindow>

namespace quarvex::ui {

void fixWindow(QWidget& window, QSize clientSize)
{
    window.setFixedSize(clientSize);
    // The toolkit makes a window with a parent the transient of that
    // parent's window when it creates the native window; undone here, once
    // it exists. A dialog without one is made the transient of the
    // program's group instead.
    window.winId();
    if (QWindow* handle = window.windowHandle())
        handle->setTransientParent(nullptr);
}

}  // namespace quarvex::ui
