// A small arena filled by hand, for running the same robots under different
// mind hosts.
#pragma once

#include <string>
#include <vector>

#include "plugin/mind_host.h"
#include "world/messages.h"
#include "world/world.h"

namespace quarvex::test {

std::string mindPath(const std::string& name);  // a test plug-in: "null" -> .../null_mind.so
std::string grelloxPath();

// A copy of a library under a new file of its own: a library loaded in this
// process keeps its variables across tests, a fresh file starts from zero.
std::string freshCopy(const std::string& path, const std::string& name);

class TRecordedMessages : public TMessages {
public:
    struct TEntry {
        std::string text, caption;
    };
    void showMessage(const std::string& text, const std::string& caption) override { shown.push_back({text, caption}); }
    std::vector<TEntry> shown;
};

// Puts a robot of the given kind in slot `slot` of a grid with 30 pixels
// between neighbours, near enough to see, meet and attack each other.
void place(TWorld& world, int slot, const std::string& name, const TBinding& binding, int32_t colour, bool src = false);

// Runs n ticks with a display that draws nothing, 514 x 344.
void runTicks(TWorld& world, TMindCaller& minds, int n);

// Empty when the two tables agree bit for bit in every brain block and every
// host field but the binding (lib, mindfn); else the first difference.
std::string tableDifference(const TWorld& a, const TWorld& b);

}  // namespace quarvex::test
