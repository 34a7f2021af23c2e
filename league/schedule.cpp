/*
 * Turns a battle number into a playable scenario by arithmetic alone. scheduledBattle splits the
 * number into rotation, round and line-up, finds the minds by counting combinations, and adds a
 * seed; battleScenario then looks those minds up in the league and builds the roster. Nothing is
 * stored between calls, so the league has to keep the order of its minds, or the same numbers name
 * other battles.
 */
#include "league/schedule.h"

#include <limits>

#include <algorithm>
#include <iterator>

namespace quarvex {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The colours of the rows, in order; white is kept for the sources.
constexpr const char* kRowColours[] = {"Rosso", "Blu", "Verde", "Giallo", "Viola", "Azzurro", "Marrone"};
constexpr const char* kSourceColour = "Bianco";

uint64_t splitmix64(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

std::optional<int64_t> lineupCount(int n, int k) {
    if (k < 0 || n < 0 || k > n) return 0;
    // C(n, k) = C(n, n - k), so the smaller side saves steps. The partial results never shrink, so
    // one past the limit means that the final count is past it too.
    k = std::min(k, n - k);
    // c stays C(n - k + i, i), exact at every step.
    __int128 c = 1;
    for (int i = 1; i <= k; ++i) {
        c = c * (n - k + i) / i;
        if (c > kMax) return std::nullopt;
    }
    return static_cast<int64_t>(c);
}

std::optional<int64_t> battleCount(const TLeague& league) {
    const std::optional<int64_t> lineups = lineupCount(static_cast<int>(league.minds.size()), league.kindsPerBattle);
    if (!lineups) return std::nullopt;
    const __int128 total = static_cast<__int128>(*lineups) * league.rounds * league.kindsPerBattle;
    if (total > kMax) return std::nullopt;
    return static_cast<int64_t>(total);
}

// The league's seed is hashed before the XOR to keep close seeds apart: on the bare seeds, 5 ^ 0
// and 4 ^ 1 are both 5, and two leagues would share battles' seeds.
uint32_t battleSeed(uint32_t leagueSeed, int64_t index) {
    return static_cast<uint32_t>(splitmix64(splitmix64(leagueSeed) ^ static_cast<uint64_t>(index)) >> 32);
}

TScheduledBattle scheduledBattle(const TLeague& league, int64_t index) {
    const int n = static_cast<int>(league.minds.size());
    const int k = league.kindsPerBattle;
    TScheduledBattle battle;
    battle.index = index;
    // The rotation varies fastest: with k = 2 and 3 rounds, battle 17 has rotation 1, round 8 % 3
    // = 2 and line-up 8 / 3 = 2.
    battle.rotation = static_cast<int>(index % k);
    battle.round = static_cast<int>(index / k % league.rounds);
    battle.lineup = index / k / league.rounds;

    // The line-up of that number in lexicographic order: for each place,
    // skip the first minds while the line-ups starting with them come before.
    int64_t rest = battle.lineup;
    int next = 0;
    for (int place = 0; place < k; ++place) {
        for (;; ++next) {
            // With 4 minds, 2 per battle, line-up 4 skips the 3 starting with mind 0; the
            // remaining 1 is below the 2 starting with mind 1. Then {1, 2} is skipped, which
            // leaves {1, 3}. The count has a value because it never exceeds that of all line-ups,
            // which must fit.
            const int64_t starting = *lineupCount(n - next - 1, k - place - 1);
            if (rest < starting) break;
            rest -= starting;
        }
        battle.minds.push_back(next++);
    }
    for (int row = 0; row < k; ++row)
        battle.order.push_back(battle.minds[static_cast<std::size_t>((row + battle.rotation) % k)]);
    battle.seed = battleSeed(league.seed, index);
    return battle;
}

TScenario battleScenario(const TLeague& league, const TScheduledBattle& battle) {
    TScenario scenario;
    scenario.file = league.file;
    scenario.width = league.width;
    scenario.height = league.height;
    scenario.ticks = league.ticks;
    scenario.seed = battle.seed;
    const auto entry = [](const TLeagueMind& mind, int number, const char* colour, int64_t energy, bool source) {
        TScenarioEntry e;
        e.plugin = mind.plugin;
        e.dllpath = mind.path;
        e.dllname = mind.kind;
        e.numtext = std::to_string(number);
        e.coltext = colour;
        e.nrgtext = std::to_string(energy);
        e.source = source;
        return e;
    };
    for (std::size_t row = 0; row < battle.order.size(); ++row) {
        const TLeagueMind& mind = league.minds[static_cast<std::size_t>(battle.order[row])];
        scenario.roster.push_back(
            entry(mind, league.robotsPerKind, kRowColours[row % std::size(kRowColours)], league.energy, false));
    }
    if (league.sources) {
        scenario.roster.push_back(
            entry(league.sources->plugin, league.sources->number, kSourceColour, league.sources->energy, true));
    }
    return scenario;
}

}  // namespace quarvex
