// Messages to the user as modal boxes without an owner window.
#pragma once

#include "world/messages.h"

class TMessageBoxes : public quarvex::TMessages {
public:
    // One OK button, no icon; returns when the box was acknowledged.
    void showMessage(const std::string& text, const std::string& caption) override;
};
