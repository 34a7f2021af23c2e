#include "load.h"

#include <ctime>
#include <limits>
#include <memory>

#include "scenario_roster.h"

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
    // The roster's checks need a table to reset; this one is thrown away.
    auto scratch = std::make_unique<TWorld>();
    const TScenarioRoster check(scenario, *scratch);
    return scenario;
}

}  // namespace quarvex
