// How quarvex-run ends when a command throws: the message on standard
// error, and exit status 2 for input the user can mend (a scenario, a
// league file: the error types named), 1 for anything else. The message
// quotes names from the input, so it is shown escaped.
#pragma once

#include <cstdio>
#include <exception>

#include "world/shown_name.h"

namespace quarvex {

template <class... TInputErrors, class TBody>
int exitStatusOf(TBody&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarvex-run: %s\n", shownName(e.what()).c_str());
        return (... || (dynamic_cast<const TInputErrors*>(&e) != nullptr)) ? 2 : 1;
    }
}

}  // namespace quarvex
