// Places in one battle as the league counts them.
#include "league/placement.h"

#include <gtest/gtest.h>

namespace quarvex {
namespace {

TEST(LeaguePlaces, SurvivorsFirstThenLastDeathWithSharedPlaces) {
    // The kinds that can be placed. A ranking need not hold them all, and an entry not among them
    // is a source.
    const std::vector<std::string> kinds = {"a", "b", "c", "d"};
    const struct {
        const char* what;
        // Kind, cycle of its last death, robots alive and, for a faulted kind, the cycle of the
        // fault. A fault outweighs the robots: 9 left still come behind a kind with none.
        std::vector<TRankEntry> ranking;
        // One place per ranking entry, in the ranking's order. A shared place uses up those after
        // it, as in 1, 1, 3, 4, and 0 means not placed.
        std::vector<int> places;
    } table[] = {
        {"ended: by last death", {{"a", 900, 0}, {"b", 500, 0}, {"c", 20, 0}}, {1, 2, 3}},
        {"a survivor outranks a later death", {{"a", 900, 0}, {"b", 300, 0}, {"c", 0, 4}}, {2, 3, 1}},
        {"survivors by robots left", {{"a", 100, 2}, {"b", 0, 6}, {"c", 50, 0}}, {2, 1, 3}},
        {"equal survivors share a place", {{"a", 100, 3}, {"b", 0, 3}, {"c", 50, 0}, {"d", 10, 0}}, {1, 1, 3, 4}},
        {"equal last deaths share a place", {{"a", 400, 0}, {"b", 400, 0}, {"c", 400, 0}}, {1, 1, 1}},
        {"sources are not placed", {{"food", 800, 0}, {"a", 300, 0}, {"b", 0, 1}}, {0, 2, 1}},
        {"a faulted survivor behind a kind wiped out", {{"a", 0, 9, 40}, {"b", 200, 0}}, {2, 1}},
        {"faulted kinds by their fault, later first", {{"a", 0, 5, 10}, {"b", 0, 1, 300}, {"c", 50, 0}}, {3, 2, 1}},
        {"faults in one cycle: then by standing, ties shared",
         {{"a", 0, 2, 7}, {"b", 0, 5, 7}, {"c", 0, 5, 7}, {"d", 0, 0}},
         {4, 2, 2, 1}},
    };
    for (const auto& row : table) EXPECT_EQ(leaguePlaces(row.ranking, kinds), row.places) << row.what;
}

}  // namespace
}  // namespace quarvex
