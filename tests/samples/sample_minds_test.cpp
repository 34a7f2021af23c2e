// The sample minds that come with Quarvex: each is a valid mind, they fight
// one another, and none of them is beaten by one trick.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "subprocess.h"
#include "temp_dir.h"

namespace quarvex::testing {
namespace {

using nlohmann::json;

const std::vector<std::string> kSamples = {"sentry", "scavenger", "packhunter", "warden"};

std::string sample(const std::string& name) { return std::string(SAMPLES_DIR) + "/" + name + ".so"; }

TEST(SampleMinds, EachIsAValidMindThatWritesCommands) {
    for (const std::string& name : kSamples) {
        SCOPED_TRACE(name);
        const TRunResult r = runProgram(QUARVEX_RUN, {"--check-mind", sample(name)});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(": a valid mind\n"), std::string::npos) << r.out;
        // `mind` alone, and nothing the guard refuses.
        EXPECT_NE(r.out.find("other exports: none"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("calls the guard ends it for: none found"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("calls that fail under the guard: none found"), std::string::npos) << r.out;
        // Alone with nothing in sight, every one of them does something.
        EXPECT_EQ(r.out.find(", wrote nothing"), std::string::npos) << r.out;
    }
}

// A tournament of the scenario, each seed in every rotation of the roster;
// the results file's kinds by name.
std::map<std::string, json> tournament(const TTempDir& dir, const json& scenario, int runs) {
    dir.write("scenario.json", scenario.dump(2));
    const TRunResult r = runProgram(
        QUARVEX_RUN, {"scenario.json", "--runs", std::to_string(runs), "--jobs", "4", "--results", "results.json"},
        dir.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, json> kinds;
    const json results = json::parse(readFile(dir / "results.json"));
    EXPECT_EQ(results["completed"], runs * int(scenario["roster"].size()));
    for (const json& kind : results["kinds"]) kinds[kind["kind"]] = kind;
    return kinds;
}

json entry(const std::string& plugin, const std::string& colour, int number = 10) {
    return {{"plugin", plugin}, {"number", number}, {"colour", colour}};
}

json sources(const std::string& plugin) {
    return {{"plugin", plugin}, {"number", 10}, {"colour", "Bianco"}, {"energy", 500}, {"source", true}};
}

struct TDeeds {
    int attacksOnOthers = 0;  // on a thinking robot of another kind
    int attacksOnSources = 0;
    int signals = 0;
    int moves = 0;
    int colourChanges = 0;
};

// A battle of the sample against grellox by energy sources, told from the
// trace: what the sample's minds wrote, and against which robots.
TDeeds deedsOf(const std::string& name) {
    TTempDir dir;
    const json roster = {entry(dir.copy(sample(name), name + ".so"), "Rosso", 8),
                         entry(dir.copy(sample("grellox"), "grellox.so"), "Blu", 8),
                         sources(dir.copy(sample("grellox"), "food.so"))};
    dir.write("scenario.json", json({{"ticks", 1500}, {"seed", 5}, {"roster", roster}}).dump(2));
    const TRunResult r = runProgram(QUARVEX_RUN, {"scenario.json", "--trace", "trace.jsonl"}, dir.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    TDeeds d;
    const std::string text = readFile(dir / "trace.jsonl");
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const json line = json::parse(text.substr(at, end - at));
        if (!line.contains("robots")) continue;
        const json& robots = line["robots"];
        for (const json& robot : robots) {
            if (!robot.contains("wrote") || robot["name"] != name + ".so") continue;
            const json& wrote = robot["wrote"];
            for (int w : {0, 1, 2, 3}) d.moves += int(wrote[w]) > 0;
            d.colourChanges += int(wrote[6]) != 0;
            const int act = wrote[7];
            if (act == 0) continue;
            // Aimed at the slot named by senid as the mind left it.
            const int target = int(float(robot["senses"][7]));
            if (target < 0 || target >= int(robots.size())) continue;
            const json& aimed = robots[std::size_t(target)];
            if (act != -1)
                ++d.signals;
            else if (aimed["src"] == 1)
                ++d.attacksOnSources;
            else if (aimed["name"] != robot["name"])
                ++d.attacksOnOthers;
        }
    }
    return d;
}

TEST(SampleMinds, EachFightsTheWayItsSourceSays) {
    const TDeeds sentry = deedsOf("sentry");
    EXPECT_EQ(sentry.moves, 0) << "a sentry only turns";
    EXPECT_EQ(sentry.colourChanges, 0) << "a sentry keeps its colour";
    EXPECT_GT(sentry.attacksOnOthers, 0);

    const TDeeds scavenger = deedsOf("scavenger");
    EXPECT_GT(scavenger.attacksOnSources, 0) << "the scavenger feeds on sources";
    EXPECT_GT(scavenger.moves, 0);
    EXPECT_EQ(scavenger.colourChanges, 0);

    const TDeeds pack = deedsOf("packhunter");
    EXPECT_GT(pack.attacksOnOthers, 0);
    EXPECT_GT(pack.signals, 0) << "the pack tells its foes";
    EXPECT_GT(pack.colourChanges, 0) << "pack members keep their badge up to date";

    const TDeeds warden = deedsOf("warden");
    EXPECT_GT(warden.attacksOnSources, 0) << "a warden feeds on the source it guards";
    EXPECT_GT(warden.attacksOnOthers, 0);
}

// Copying the colour of the robot in sight beats a mind that spares its
// own colour. Against each sample the copier wins at most the share of the
// battles in the table, and the plain attacker (the copier without the
// trick) does not win them all. Ten seeds, each played from every
// starting row: 30 battles.
TEST(SampleMinds, CopyingTheirColourIsNoSureWin) {
    constexpr int kSeeds = 10;
    constexpr int kRuns = 3 * kSeeds;
    struct TScore {
        int copier = 0, plain = 0;
    };
    auto score = [&](const std::string& name) {
        TTempDir dir;
        const std::string victim = dir.copy(sample(name), name + ".so");
        const std::string food = dir.copy(sample("grellox"), "food.so");
        TScore s;
        for (const auto& [trick, path] :
             {std::pair{"copycat.so", COPYCAT_PATH}, std::pair{"plain_attacker.so", PLAIN_ATTACKER_PATH}}) {
            dir.copy(path, trick);
            const json roster = {entry(trick, "Rosso"), entry(victim, "Blu"), sources(food)};
            // Fixed seeds: the same ten battles every time.
            const auto kinds = tournament(dir, {{"ticks", 5000}, {"seed", 1}, {"roster", roster}}, kSeeds);
            (std::string(trick) == "copycat.so" ? s.copier : s.plain) = kinds.at(trick)["wins"];
        }
        return s;
    };
    // The check itself tells the trick where it works: grellox attacks
    // every colour but its own, so the copier always beats it.
    const TScore grellox = score("grellox");
    std::printf("grellox: the copier won %d of %d, without copying %d\n", grellox.copier, kRuns, grellox.plain);
    EXPECT_EQ(grellox.copier, kRuns);
    EXPECT_LT(grellox.plain, grellox.copier);
    // The fighters see through the copied colour: the copier wins at most
    // half. The scavenger, which shuns a fair fight, loses more often to
    // any fighter, copier or not, but not every battle.
    const struct {
        std::string name;
        int copierAtMost;
    } kCases[] = {
        {"sentry", kRuns / 2}, {"scavenger", 2 * kRuns / 3}, {"packhunter", kRuns / 2}, {"warden", kRuns / 2}};
    for (const auto& c : kCases) {
        const TScore s = score(c.name);
        std::printf("%s: the copier won %d of %d, without copying %d\n", c.name.c_str(), s.copier, kRuns, s.plain);
        EXPECT_LE(s.copier, c.copierAtMost) << c.name << ": the copier won " << s.copier << " of " << kRuns;
        EXPECT_LT(s.plain, kRuns) << c.name << ": the plain attacker won every battle";
    }
}

// Ten scavengers feed faster than ten sources grow: eating each down to
// nothing would starve them all. They leave every source enough to grow
// back, so the sources outlive a long battle.
TEST(SampleMinds, ScavengersLeaveTheSourcesAlive) {
    TTempDir dir;
    const json roster = {entry(dir.copy(sample("scavenger"), "scavenger.so"), "Blu"),
                         sources(dir.copy(sample("grellox"), "food.so"))};
    dir.write("scenario.json", json({{"ticks", 3000}, {"seed", 1}, {"roster", roster}}).dump(2));
    const TRunResult r = runProgram(QUARVEX_RUN, {"scenario.json", "--trace", "trace.jsonl"}, dir.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json last;
    const std::string text = readFile(dir / "trace.jsonl");
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        json line = json::parse(text.substr(at, end - at));
        if (line.contains("robots")) last = std::move(line);
    }
    ASSERT_TRUE(last.contains("robots"));
    int sourcesLeft = 0;
    for (const json& robot : last["robots"]) sourcesLeft += robot["src"] == 1;
    EXPECT_EQ(last["cycle"], 3000) << "the scavengers starved";
    EXPECT_EQ(sourcesLeft, 10);
}

// The league file installed with the samples names them, and checks out
// where they are installed: beside grellox.so, the battle's copies in
// battle/.
TEST(SampleMinds, TheLeagueExampleNamesThemAll) {
    TTempDir dir;
    for (const std::string& name : kSamples) dir.copy(sample(name), name + ".so");
    dir.copy(sample("grellox"), "grellox.so");
    dir.copy(sample("grellox"), "battle/grellox_verde.so");
    dir.copy(std::string(SAMPLES_SOURCE_DIR) + "/league.json", "samples/league.json");
    const TRunResult r = runProgram(QUARVEX_RUN, {"league", "samples/league.json", "--check"}, dir.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const json league = json::parse(readFile(dir / "samples/league.json"));
    for (const std::string& name : kSamples)
        EXPECT_NE(league["minds"].dump().find("../" + name + ".so"), std::string::npos) << name;
}

// The build folder's copy of the league runs where it is, with the minds the
// build put beside the runner; it differs from the installed file only in
// where the sources' plug-in lies.
TEST(SampleMinds, TheBuildFolderHasARunnableLeagueExample) {
    const std::string file = std::string(SAMPLES_DIR) + "/samples/league.json";
    const TRunResult r = runProgram(QUARVEX_RUN, {"league", file, "--check"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("5 minds"), std::string::npos) << r.out;
    json installed = json::parse(readFile(std::string(SAMPLES_SOURCE_DIR) + "/league.json"));
    const json built = json::parse(readFile(file));
    EXPECT_EQ(built["sources"]["plugin"], "../grellox_verde.so");
    installed["sources"]["plugin"] = built["sources"]["plugin"];
    EXPECT_EQ(built, installed);
}

}  // namespace
}  // namespace quarvex::testing
