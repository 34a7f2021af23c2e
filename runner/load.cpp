#include "runner/load.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

#include "runner/clipped.h"
#include "runner/output_paths.h"
#include "runner/scenario_roster.h"
#include "setup/colours.h"
#include "setup/str_to_int.h"
#include "world/shown_name.h"

namespace quarvex {

void warnOfSharedColours(const TScenario& scenario, std::FILE* out) {
    // A mind tells friend from foe by sencol alone, so two thinking kinds of
    // one colour cannot tell each other apart; sources are food to all.
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < scenario.roster.size(); ++i) {
        const TScenarioEntry& first = scenario.roster[i];
        if (first.source || strToIntDef(first.numtext, 0) <= 0) continue;
        const int32_t colour = colourFromName(first.coltext);
        if (std::find(shown.begin(), shown.end(), i) != shown.end()) continue;
        std::string others;
        int count = 1;
        for (std::size_t k = i + 1; k < scenario.roster.size(); ++k) {
            const TScenarioEntry& other = scenario.roster[k];
            if (other.source || strToIntDef(other.numtext, 0) <= 0 || colourFromName(other.coltext) != colour) continue;
            others += " and roster[" + std::to_string(k) + "] (\"" + clipped(other.plugin) + "\")";
            shown.push_back(k);
            ++count;
        }
        if (others.empty()) continue;
        const std::string name = first.coltext.empty() ? kColours[0].name : first.coltext;
        // The labels quote file names, which may hold any byte: shown escaped.
        const std::string warning = entryLabel(scenario, i) + others + " are " + (count == 2 ? "both " : "all ") +
                                    name + ": their robots cannot tell each other apart";
        std::fprintf(out, "quarvex-run: warning: %s\n", shownName(warning).c_str());
    }
}

TScenario loadScenario(const TOptions& options) {
    TScenario scenario = readScenario(options.scenario);
    if (options.ticks) scenario.ticks = *options.ticks;
    if (options.seed) scenario.seed = options.seed;
    if (!scenario.seed) scenario.seed = static_cast<uint32_t>(std::time(nullptr));
    if (uint64_t{*scenario.seed} + uint64_t(options.runs) - 1 > std::numeric_limits<uint32_t>::max()) {
        throw TScenarioError(scenario.file + ": field \"seed\": the seeds of " + std::to_string(options.runs) +
                             " runs from " + std::to_string(*scenario.seed) + " do not fit in 32 bits");
    }
    warnOfSharedColours(scenario, stderr);
    // The roster's checks need a table to reset; this one is thrown away.
    auto scratch = std::make_unique<TWorld>();
    const TScenarioRoster check(scenario, *scratch);
    checkOutputPaths(options, scenario);
    return scenario;
}

}  // namespace quarvex
