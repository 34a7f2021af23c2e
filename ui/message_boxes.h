// Messages to the user as modal boxes without an owner window.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "world/messages.h"

class QMessageBox;

class TMessageBoxes : public quarvex::TMessages {
public:
    // One OK button, no icon; returns when the box was acknowledged. A
    // library's fault also offers the Console, once one is set.
    void showMessage(const std::string& text, const std::string& caption) override;

    // What the fault box's "Console" button opens.
    // It is given the faulting library's name, to open on its page.
    void setConsole(std::function<void(const std::string& plugin)> open) { openConsole_ = std::move(open); }

private:
    std::function<void(const std::string& plugin)> openConsole_;
};

namespace quarvex::ui {

// The box showMessage shows, not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, const QString& caption);

// The least width at which a window manager's title bar shows `caption`
// whole beside its buttons. The title bar's font is the window manager's
// choice, which the program cannot ask for: this assumes a bold face a
// quarter larger than the program's own font, and room for three buttons.
int captionWidth(const QString& caption);

}  // namespace quarvex::ui
