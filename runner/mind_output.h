// What plug-ins printed during a run, saved with --mind-output DIR: one file
// per plug-in and run, "<plug-in>.run<k>.txt". Without the option it is
// dropped; it never reaches the runner's own output or the trace.
#pragma once

#include <string>
#include <vector>

#include "plugin/mind_host.h"

namespace quarvex {

// Writes each library's output of run `run` into folder dir (made if
// missing). Returns false, with a message on standard error, when a file
// could not be written.
bool saveMindOutput(const std::string& dir, int run, const std::vector<TMindOutput>& outputs);

}  // namespace quarvex
