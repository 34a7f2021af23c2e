// The program's message boxes, as lines on standard error.
#pragma once

#include <cstdio>
#include <string>

#include "world/messages.h"
#include "world/shown_name.h"

namespace quarvex {

class TStderrMessages : public TMessages {
public:
    // The caption names what the message is about (a plug-in's file name).
    void showMessage(const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "quarvex-run: %s: %s\n", shownName(caption).c_str(), text.c_str());
    }
};

}  // namespace quarvex
