// The bundled battle, pinned: a digest of its whole trace and its final
// ranking against values kept here. The other determinism tests compare a
// run with another run, which a change that shifts every run alike passes;
// this one fails on any change to what a battle computes.
//
// When a change is meant to alter the battle (a rule fixed in the tick, a
// new field in the trace), check by other means that the new behaviour is
// right, then update the constants below from the values this test prints
// on failure, and say so in the commit message.
#include <cstdint>
#include <string>
#include <vector>

#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

// FNV-1a, 64 bits: small and stable, enough to tell one trace from another
// (it guards against accidents, not against forgery).
uint64_t fnv1a64(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The trace without the fields that tell what each mind was given and
// wrote ("received", "wrote"): they came after these constants were pinned,
// and leaving them out shows that every field before them, and so every
// tick's result, is as it was. Their own values are checked in trace_test.
std::string withoutMindWords(const std::string& trace) {
    std::string out;
    out.reserve(trace.size());
    for (std::size_t at = 0; at < trace.size();) {
        const std::size_t field = trace.find(",\"received\":[", at);
        if (field == std::string::npos) {
            out.append(trace, at, std::string::npos);
            break;
        }
        out.append(trace, at, field - at);
        // Two arrays of numbers: "received" and "wrote".
        const std::size_t wrote = trace.find(",\"wrote\":[", field);
        at = trace.find(']', wrote) + 1;
    }
    return out;
}

std::string hex(uint64_t value) {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct TPinnedPlace {
    std::string kind;
    int lastdeath;
    int alive;
};

TEST(PinnedBattle, BundledBattleGivesTheTraceAndRankingKeptHere) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        uint64_t traceDigest;
        std::size_t traceLines;  // cycle 0, every tick, the ranking
        std::vector<TPinnedPlace> ranking;
    } cases[] = {
        // Stopped by the tick limit with two kinds still fighting.
        {"seed 7, 600 ticks",
         {"--seed", "7", "--ticks", "600"},
         0xa64844b9ee5ddfdcULL,
         602,
         {{"grellox_rosso.so", 504, 18}, {"grellox_verde.so", 543, 12}, {"grellox_blu.so", 560, 0}}},
        {"seed 7, 600 ticks, unguarded",
         {"--seed", "7", "--ticks", "600", "--unguarded"},
         0xa64844b9ee5ddfdcULL,
         602,
         {{"grellox_rosso.so", 504, 18}, {"grellox_verde.so", 543, 12}, {"grellox_blu.so", 560, 0}}},
        // Ended by itself, ranked by last death.
        {"seed 7 to its end",
         {"--seed", "7"},
         0x447e1c352c82a9f5ULL,
         2919,
         {{"grellox_rosso.so", 2917, 0}, {"grellox_verde.so", 825, 0}, {"grellox_blu.so", 560, 0}}},
    };
    TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"battle.json", "--trace", dir / "trace.jsonl"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRunResult r = runProgram(QUARVEX_RUN, args, BATTLE_DIR);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string whole = readFile(dir / "trace.jsonl");
        ASSERT_NE(whole.find("\"wrote\":["), std::string::npos);
        const std::string trace = withoutMindWords(whole);

        std::size_t lines = 0;
        for (const char ch : trace) lines += ch == '\n';
        EXPECT_EQ(lines, c.traceLines);
        EXPECT_EQ(hex(fnv1a64(trace)), hex(c.traceDigest)) << "trace of " << trace.size() << " bytes";

        const std::size_t last = trace.rfind('\n', trace.size() - 2);
        const json ranking = json::parse(trace.substr(last == std::string::npos ? 0 : last + 1))["ranking"];
        for (std::size_t place = 0; place < c.ranking.size(); ++place) {
            const TPinnedPlace& p = c.ranking[place];
            EXPECT_EQ(ranking[place], (json{{"kind", p.kind}, {"lastdeath", p.lastdeath}, {"alive", p.alive}}));
        }
        EXPECT_EQ(ranking[c.ranking.size()]["kind"], "");
    }
}

}  // namespace
}  // namespace quarvex::testing
