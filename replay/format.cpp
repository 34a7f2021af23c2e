#include "replay/format.h"

namespace quarvex::replay {

TReplayHeader headerOf(const TWorld& world, const std::string& scenario, uint32_t seed, bool brains) {
    TReplayHeader h;
    h.scenario = scenario;
    h.seed = seed;
    h.arena = clientSize(world);
    h.brains = brains;
    for (const std::string& name : world.classifica.kind) {
        if (!name.empty() && kindIndex(h, name) < 0) h.kinds.push_back({name, 0});
    }
    const int n = robotCount(world);
    for (int i = 0; i < n; ++i) {
        const TRobot& r = world.robots[i];
        int kind = kindIndex(h, r.name);
        if (kind < 0) {  // a robot whose kind the ranking does not know
            h.kinds.push_back({r.name, 0});
            kind = int(h.kinds.size()) - 1;
        }
        if (h.kinds[kind].colour == 0) h.kinds[kind].colour = r.colour;
        h.robots.push_back({kind, r.colour, r.src, r.energy});
    }
    return h;
}

int kindIndex(const TReplayHeader& header, const std::string& name) {
    for (size_t k = 0; k < header.kinds.size(); ++k)
        if (header.kinds[k].name == name) return int(k);
    return -1;
}

}  // namespace quarvex::replay
