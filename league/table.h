// The league's table: ratings with their intervals, battles, wins and mean
// place per mind, sorted by rating, and the pairwise win matrix.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "league/database.h"
#include "league/rating.h"

namespace quarvex {

struct TMindStanding {
    int mind = 0;
    std::string kind;
    double rating = 0.0, low = 0.0, high = 0.0;
    int64_t battles = 0;
    int64_t wins = 0;        // battles placed first, alone or shared
    int64_t faulted = 0;     // battles its library faulted in (placed behind every mind that did not)
    double meanPlace = 0.0;  // 0 without battles
};

struct TLeagueTable {
    std::vector<TMindStanding> minds;  // best rating first
    // share[i][j]: of the battles in which minds i and j met, the share in
    // which i placed ahead of j (a shared place counts a half); met[i][j]
    // those battles. Indexed by position in minds.
    std::vector<std::vector<double>> share;
    std::vector<std::vector<int64_t>> met;
    int64_t battles = 0, failed = 0, scheduled = 0;
};

TLeagueTable leagueTable(const TPlacements& placements, const TRatings& ratings);

void printLeagueTable(std::FILE* out, const TLeagueTable& standings);

// The same as JSON, with the method of the ratings.
std::string leagueTableJson(const TLeagueTable& standings);

}  // namespace quarvex
