#include "ui/roster_scenario.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

namespace quarvex::ui {

std::string rosterScenarioText(const TInventario* head, int width, int height) {
    nlohmann::ordered_json roster = nlohmann::ordered_json::array();
    for (const TInventario* e = head; e != nullptr; e = e->next.get())
        roster.push_back({{"plugin", e->dllpath},
                          {"number", e->numtext},
                          {"colour", e->coltext},
                          {"energy", e->nrgtext},
                          {"source", e->srcflag != 0}});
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
