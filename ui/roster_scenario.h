// The New dialog's roster as a scenario file the runner reads, and back.
#pragma once

#include <string>

#include "setup/roster.h"

namespace quarvex::ui {

// The scenario's text: the arena's client size and each entry's plug-in
// (its full path) and texts as typed, in the roster's order. The texts are
// written as the strings they are, so the runner types exactly them.
std::string rosterScenarioText(const TInventario* head, int width, int height);

// Writes that text to `path`; returns an error message, empty on success.
std::string saveRosterScenario(const std::string& path, const TInventario* head, int width, int height);

}  // namespace quarvex::ui
