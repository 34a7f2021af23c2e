#include "ui/roster_scenario.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "setup/colours.h"

namespace quarvex::ui {

std::string rosterScenarioText(const TInventario* head, int width, int height) {
    nlohmann::ordered_json roster = nlohmann::ordered_json::array();
    for (const TInventario* e = head; e != nullptr; e = e->next.get()) {
        nlohmann::ordered_json entry = {{"plugin", e->dllpath}, {"number", e->numtext}};
        // A colour left empty, or typed as no colour's name, paints the
        // robots white here and in the runner alike when the file names
        // none; the runner refuses any text but the eight names.
        const bool named = std::any_of(std::begin(kColours), std::end(kColours),
                                       [&](const TColourName& c) { return e->coltext == c.name; });
        if (named) entry["colour"] = e->coltext;
        entry["energy"] = e->nrgtext;
        entry["source"] = e->srcflag != 0;
        roster.push_back(std::move(entry));
    }
    nlohmann::ordered_json scenario = {{"width", width}, {"height", height}, {"roster", roster}};
    // JSON holds UTF-8 only: a path that is not has its bad bytes replaced,
    // and the runner then says which plug-in file it cannot find.
    return scenario.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string saveRosterScenario(const std::string& path, const TInventario* head, int width, int height) {
    const std::string text = rosterScenarioText(head, width, height);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    out.close();
    if (!out) return "cannot write " + path + ": " + std::strerror(errno);
    return {};
}

}  // namespace quarvex::ui
