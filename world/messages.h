// How the core tells the user something: the windows show a modal message box,
// the runner writes to standard error, tests record.
#pragma once

#include <string>

namespace quarvex {

class TMessages {
public:
    virtual ~TMessages() = default;
    // A modal message with one OK button; returns when it was acknowledged.
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
};

}  // namespace quarvex
