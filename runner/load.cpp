#include "runner/load.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

#include "runner/clipped.h"
#include "runner/output_paths.h"
#include "runner/scenario_roster.h"
#include "setup/colours.h"

namespace quarvex {

TScenario loadScenario(const TOptions& options) {
    TScenario scenario = readScenario(options.scenario);
    if (options.ticks) scenario.ticks = *options.ticks;
    if (options.seed) scenario.seed = options.seed;
    if (!scenario.seed) scenario.seed = static_cast<uint32_t>(std::time(nullptr));
    if (uint64_t{*scenario.seed} + uint64_t(options.runs) - 1 > std::numeric_limits<uint32_t>::max()) {
        throw TScenarioError(scenario.file + ": field \"seed\": the seeds of " + std::to_string(options.runs) +
                             " runs from " + std::to_string(*scenario.seed) + " do not fit in 32 bits");
    }
    // The dialog takes any colour text and paints unknown names white; a
    // typing slip deserves a word, not a refusal.
    for (std::size_t i = 0; i < scenario.roster.size(); ++i) {
        const std::string& colour = scenario.roster[i].coltext;
        if (colour.empty() || colourFromName(colour) != kColours[0].value || colour == kColours[0].name) continue;
        std::string names;
        for (const TColourName& c : kColours) names += std::string(names.empty() ? "" : ", ") + c.name;
        std::fprintf(stderr, "quarvex-run: %s: field \"colour\": \"%s\" is none of %s; its robots are white\n",
                     entryLabel(scenario, i).c_str(), clipped(colour).c_str(), names.c_str());
    }
    // The roster's checks need a table to reset; this one is thrown away.
    auto scratch = std::make_unique<TWorld>();
    const TScenarioRoster check(scenario, *scratch);
    checkOutputPaths(options, scenario);
    return scenario;
}

}  // namespace quarvex
