/*
 * Condenses placements and ratings into standings and a pairwise matrix, and renders these as text
 * or JSON. leagueTable counts by mind index, sorts the minds by rating and then rearranges the
 * matrix to match, so that a position means the same mind in both. It leaves failed and scheduled
 * at 0; they need setting before either renderer runs, since both report them. A mean place or
 * share with no battles behind it is held as 0 but rendered as a dash or null.
 */
#include "league/table.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "world/shown_name.h"

namespace quarvex {

namespace {

using nlohmann::json;

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

}  // namespace

TLeagueTable leagueTable(const TPlacements& p, const TRatings& ratings) {
    const std::size_t n = static_cast<std::size_t>(p.minds);
    std::vector<TMindStanding> minds(n);
    std::vector<double> placeSum(n, 0.0);
    std::vector<std::vector<double>> ahead(n, std::vector<double>(n, 0.0));
    std::vector<std::vector<int64_t>> met(n, std::vector<int64_t>(n, 0));
    for (std::size_t b = 0; b < p.battles(); ++b) {
        // Battle b owns the entries from offsets[b] up to, not including, offsets[b + 1], so
        // offsets has one element more than there are battles.
        for (int i = p.offsets[b]; i < p.offsets[b + 1]; ++i) {
            const auto a = static_cast<std::size_t>(p.mind[static_cast<std::size_t>(i)]);
            const int place = p.place[static_cast<std::size_t>(i)];
            ++minds[a].battles;
            // Every mind sharing first place gets a win, so the wins of all minds can add up to
            // more than the battles.
            minds[a].wins += place == 1;
            placeSum[a] += place;
            for (int j = p.offsets[b]; j < p.offsets[b + 1]; ++j) {
                if (j == i) continue;
                const auto o = static_cast<std::size_t>(p.mind[static_cast<std::size_t>(j)]);
                const int other = p.place[static_cast<std::size_t>(j)];
                // Each pair is visited from both sides, so met stays symmetric and a pair's two
                // scores add up to 1 per battle. With places 1, 2, 2 the first mind scores 1
                // against each of the others, and those score 0.5 against each other.
                ++met[a][o];
                ahead[a][o] += place < other ? 1.0 : place == other ? 0.5 : 0.0;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        minds[i].mind = static_cast<int>(i);
        minds[i].kind = p.kinds[i];
        minds[i].rating = ratings.rating[i];
        minds[i].low = ratings.low[i];
        minds[i].high = ratings.high[i];
        // The list of faults may be shorter than that of the minds, or empty; minds past its end
        // keep 0.
        if (i < p.faulted.size()) minds[i].faulted = p.faulted[i];
        if (minds[i].battles > 0) minds[i].meanPlace = placeSum[i] / static_cast<double>(minds[i].battles);
    }
    // From here on a position in minds is a rank, no longer a mind's index; the mind field is the
    // way back to the counts. Equal ratings are ordered by kind, which keeps the table's order
    // repeatable.
    std::stable_sort(minds.begin(), minds.end(), [](const TMindStanding& a, const TMindStanding& b) {
        if (a.rating != b.rating) return a.rating > b.rating;
        return a.kind < b.kind;
    });

    TLeagueTable s;
    s.battles = static_cast<int64_t>(p.battles());
    s.share.assign(n, std::vector<double>(n, 0.0));
    s.met.assign(n, std::vector<int64_t>(n, 0));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // If mind 2 ranks first, row 0 is filled from row 2 of the counts. This reads minds,
            // so it has to be finished before minds is moved into the result.
            const auto a = static_cast<std::size_t>(minds[i].mind), o = static_cast<std::size_t>(minds[j].mind);
            s.met[i][j] = met[a][o];
            s.share[i][j] = met[a][o] > 0 ? ahead[a][o] / static_cast<double>(met[a][o]) : 0.0;
        }
    }
    s.minds = std::move(minds);
    return s;
}

void printLeagueTable(std::FILE* out, const TLeagueTable& s) {
    std::fprintf(out, "Battles rated: %lld of %lld scheduled; %lld failed and are not rated\n",
                 static_cast<long long>(s.battles), static_cast<long long>(s.scheduled),
                 static_cast<long long>(s.failed));
    std::fprintf(out, "Rating: %s\n", kRatingMethod);
    std::fprintf(out, "%4s  %-24s %7s  %-17s %8s %8s %8s %10s\n", "Rank", "Mind", "Rating", "95% interval", "Battles",
                 "Wins", "Faults", "Mean place");
    for (std::size_t i = 0; i < s.minds.size(); ++i) {
        const TMindStanding& m = s.minds[i];
        const std::string interval = "[" + fixed(m.low, 0) + ", " + fixed(m.high, 0) + "]";
        std::fprintf(out, "%4zu  %-24s %7s  %-17s %8lld %8lld %8lld %10s\n", i + 1, shownName(m.kind).c_str(),
                     fixed(m.rating, 0).c_str(), interval.c_str(), static_cast<long long>(m.battles),
                     static_cast<long long>(m.wins), static_cast<long long>(m.faulted),
                     m.battles ? fixed(m.meanPlace, 2).c_str() : "-");
    }
    std::fprintf(out,
                 "\nWins against each other: %% of the battles in which the row's mind placed ahead of the "
                 "column's (a shared place counts a half)\n");
    std::fprintf(out, "%4s  %-24s", "", "");
    // Columns are headed by rank, the same numbers that start the rows, as names would not fit the
    // width.
    for (std::size_t j = 0; j < s.minds.size(); ++j) std::fprintf(out, " %5zu", j + 1);
    std::fprintf(out, "\n");
    for (std::size_t i = 0; i < s.minds.size(); ++i) {
        std::fprintf(out, "%4zu  %-24s", i + 1, shownName(s.minds[i].kind).c_str());
        for (std::size_t j = 0; j < s.minds.size(); ++j) {
            // Without this test a pair that never met would show its stored share of 0 and read as
            // a mind that always lost.
            if (i == j || s.met[i][j] == 0)
                std::fprintf(out, " %5s", "-");
            else
                std::fprintf(out, " %5s", fixed(100.0 * s.share[i][j], 0).c_str());
        }
        std::fprintf(out, "\n");
    }
    std::fflush(out);
}

// Shares stay fractions from 0 to 1 and kinds are written unchanged, while the printed table has
// percentages and the names that shownName returns.
std::string leagueTableJson(const TLeagueTable& s) {
    json minds = json::array();
    for (const TMindStanding& m : s.minds) {
        minds.push_back({{"mind", m.mind},
                         {"kind", m.kind},
                         {"rating", m.rating},
                         {"interval95", {m.low, m.high}},
                         {"battles", m.battles},
                         {"wins", m.wins},
                         {"faulted_battles", m.faulted},
                         {"mean_place", m.battles ? json(m.meanPlace) : json(nullptr)}});
    }
    json matrix = json::array();
    for (std::size_t i = 0; i < s.minds.size(); ++i) {
        json row = json::array();
        for (std::size_t j = 0; j < s.minds.size(); ++j)
            row.push_back(i == j || s.met[i][j] == 0 ? json(nullptr) : json(s.share[i][j]));
        matrix.push_back(std::move(row));
    }
    json met = json::array();
    for (const auto& row : s.met) met.push_back(row);
    // This json type keeps its object keys sorted, so the text lists them alphabetically, whatever
    // their order here.
    const json results = {{"battles_scheduled", s.scheduled},
                          {"battles_rated", s.battles},
                          {"battles_failed", s.failed},
                          {"rating_method", kRatingMethod},
                          {"minds", std::move(minds)},
                          {"win_matrix",
                           {{"order", "rows and columns in the order of minds"},
                            {"share_ahead", std::move(matrix)},
                            {"battles", std::move(met)}}}};
    return results.dump(2) + "\n";
}

}  // namespace quarvex
