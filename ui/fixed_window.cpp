#include "ui/fixed_window.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quarvex::ui {

namespace {

// The toolkit makes a window with a parent widget the transient of that
// parent's window when it creates the native window, just before the first
// show. Dropped on every show, before the window manager sees the window: a
// dialog without one is made the transient of the program's group.
class TOwnerRelease : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (QWindow* handle = static_cast<QWidget*>(watched)->windowHandle()) handle->setTransientParent(nullptr);
        return false;
    }
};

}  // namespace

void fixWindow(QWidget& window, QSize clientSize) {
    window.setFixedSize(clientSize);
    window.installEventFilter(new TOwnerRelease(&window));
}

void showInFront(QWidget& window) {
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace quarvex::ui
