#include "ui/console_log.h"

#include <algorithm>

namespace quarvex::ui {

TConsoleLog::TConsoleLog(std::size_t limit) : limit_(limit) {}

std::vector<std::size_t> TConsoleLog::add(std::vector<TMindOutput> output) {
    std::vector<std::size_t> changed;
    for (TMindOutput& out : output) {
        if (out.text.empty() && out.dropped == 0) continue;
        auto it = std::find_if(libraries_.begin(), libraries_.end(),
                               [&](const TLibraryLog& log) { return log.plugin == out.plugin; });
        if (it == libraries_.end()) {
            libraries_.push_back(TLibraryLog{out.plugin, {}, 0});
            it = libraries_.end() - 1;
        }
        // Each take is bounded by the worker on its own; the battle as a
        // whole is bounded here, as one take at its end would be.
        const std::size_t room = limit_ - std::min(limit_, it->text.size());
        const std::size_t kept = std::min(room, out.text.size());
        it->text.append(out.text, 0, kept);
        it->dropped += out.dropped + (out.text.size() - kept);
        const auto index = static_cast<std::size_t>(it - libraries_.begin());
        if (std::find(changed.begin(), changed.end(), index) == changed.end()) changed.push_back(index);
    }
    return changed;
}

}  // namespace quarvex::ui
