// Which mind host the command line asks for.
#pragma once

#include <memory>

#include "options.h"
#include "plugin/mind_host.h"

namespace quarvex {

std::unique_ptr<TMindHost> makeMindHost(const TOptions& options);

}  // namespace quarvex
