#include "runner/scenario_roster.h"

#include <cstdint>

#include "runner/clipped.h"
#include "setup/str_to_int.h"

namespace quarvex {

TScenarioRoster::TScenarioRoster(const TScenario& scenario, TWorld& world) : roster_(dialog_, messages_, world) {
    for (std::size_t i = 0; i < scenario.roster.size(); ++i) {
        const TScenarioEntry& entry = scenario.roster[i];
        dialog_.fileName = entry.dllpath;
        dialog_.itemText = entry.dllname;
        const int before = roster_.size();
        roster_.DllListClick();
        if (!messages_.shown.empty() || roster_.size() != before + 1) {
            const std::string why = messages_.shown.empty() ? "no entry was added" : messages_.shown.back().text;
            throw TScenarioError(entryLabel(scenario, i) + ": field \"plugin\": refused by the New dialog: " + why);
        }

        // In the order a user fills the dialog in; each text is typed only
        // when it differs from what the box shows, as only a change raises
        // the handler.
        type(scenario, i, "number", entry.numtext, dialog_.num, &TRoster::numeditChange);
        type(scenario, i, "colour", entry.coltext, dialog_.colour, &TRoster::ComboColorChange);
        type(scenario, i, "energy", entry.nrgtext, dialog_.nrg, &TRoster::nrgeditChange);
        if (dialog_.checked != entry.source) {
            dialog_.checked = entry.source;
            roster_.srccheckboxClick();
        }
    }
}

void TScenarioRoster::type(const TScenario& scenario, std::size_t index, const char* field, const std::string& text,
                           std::string& control, void (TRoster::*change)()) {
    if (control == text) return;
    control = text;
    (roster_.*change)();
    if (messages_.shown.empty()) return;
    // The first message is the one the typed text caused; the rest follow
    // from the dialog emptying the box.
    std::string message = entryLabel(scenario, index) + ": field \"" + field + "\": \"" + clipped(text) +
                          "\" refused by the New dialog: " + messages_.shown.front().text;
    if (messages_.shown.front().text == kLimitMessage) {
        int64_t total = 0;
        for (std::size_t i = 0; i <= index; ++i) total += strToIntDef(scenario.roster[i].numtext, 0);
        message += " (roster[0] to roster[" + std::to_string(index) + "] ask for " + std::to_string(total) + " robots)";
    }
    throw TScenarioError(message);
}

}  // namespace quarvex
