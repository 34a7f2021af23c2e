// What each library printed during one battle, within the bounds the
// runner's capture keeps: the first kOutputLimit bytes per library, and a
// count of the bytes past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/mind_host.h"

namespace quarvex::ui {

struct TLibraryLog {
    std::string plugin;
    std::string text;      // at most the limit
    uint64_t dropped = 0;  // bytes printed past it
};

class TConsoleLog {
public:
    explicit TConsoleLog(std::size_t limit);

    // Adds output taken from the minds since the last call. Returns the
    // indices of the libraries whose log changed.
    std::vector<std::size_t> add(std::vector<TMindOutput> output);
    // A new battle: nothing printed yet.
    void clear() { libraries_.clear(); }

    const std::vector<TLibraryLog>& libraries() const { return libraries_; }

private:
    std::size_t limit_;
    std::vector<TLibraryLog> libraries_;  // in the order they first printed
};

}  // namespace quarvex::ui
