// How quarvex-run ends when a command throws: the message on standard
// error, and exit status 2 for input the user can mend (a scenario, a
// league file: the error types named), 1 for anything else.
#pragma once

#include <cstdio>
#include <exception>

namespace quarvex {

template <class... TInputErrors, class TBody>
int exitStatusOf(TBody&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarvex-run: %s\n", e.what());
        return (... || (dynamic_cast<const TInputErrors*>(&e) != nullptr)) ? 2 : 1;
    }
}

}  // namespace quarvex
