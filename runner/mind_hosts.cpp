#include "mind_hosts.h"

#include "plugin/bind_mind.h"
#include "plugin/guard/guarded_minds.h"

namespace quarvex {

std::unique_ptr<TMindHost> makeMindHost(const TOptions& options) {
    if (options.unguarded) return std::make_unique<TInProcessMinds>();
    TGuardOptions guard;
    guard.timeLimit = options.mindTimeout;
    return std::make_unique<TGuardedMinds>(guard);
}

}  // namespace quarvex
