#include "mind_hosts.h"

#include "plugin/bind_mind.h"

namespace quarvex {

std::unique_ptr<TMindHost> makeMindHost(const TOptions&) { return std::make_unique<TInProcessMinds>(); }

}  // namespace quarvex
