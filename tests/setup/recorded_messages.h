// A message sink that keeps what it was shown, for the setup tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "world/messages.h"

namespace quarvex::testing {

using TShown = std::pair<std::string, std::string>;  // text, caption

class TRecordedMessages : public TMessages {
public:
    void showMessage(const std::string& text, const std::string& caption) override {
        shown.emplace_back(text, caption);
    }
    std::vector<TShown> shown;
};

}  // namespace quarvex::testing
