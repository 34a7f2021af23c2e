// The trace's account of each mind: the senses it was given ("received")
// and the commands it wrote ("wrote"), before the host carried them out.
#include <cmath>

#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

class MindTrace : public RunnerTest {
protected:
    std::vector<json> traced(const std::vector<std::string>& extra) {
        dir.copy(ECHO_MIND_PATH, "echo.so");
        grellox("grellox.so");
        grellox("food.so");
        scenario({{"width", 300},
                  {"height", 250},
                  {"seed", 3},
                  {"ticks", 30},
                  {"roster",
                   {{{"plugin", "echo.so"}, {"number", 4}, {"colour", "Rosso"}},
                    {{"plugin", "grellox.so"}, {"number", 4}, {"colour", "Blu"}},
                    {{"plugin", "food.so"}, {"number", 1}, {"colour", "Verde"}, {"source", true}}}}});
        std::vector<std::string> args = {"scenario.json", "--trace", "trace.jsonl"};
        args.insert(args.end(), extra.begin(), extra.end());
        const TRunResult r = run(args, dir.path().string());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readLines(dir / "trace.jsonl");
    }
};

TEST_F(MindTrace, WroteIsWhatTheMindWroteAndReceivedWhatItWasGiven) {
    const std::vector<json> lines = traced({});
    ASSERT_EQ(lines.size(), 32u);  // cycle 0, 30 ticks, the ranking
    for (const json& robot : lines[0]["robots"]) {
        EXPECT_FALSE(robot.contains("wrote")) << "no mind has run after population";
        EXPECT_FALSE(robot.contains("received"));
    }
    int echoes = 0;
    for (std::size_t t = 1; t + 1 < lines.size(); ++t) {
        const int cycle = lines[t]["cycle"];
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        for (const json& robot : lines[t]["robots"]) {
            if (robot["src"] == 1) {
                EXPECT_FALSE(robot.contains("wrote")) << "a source has no mind";
                continue;
            }
            const json& got = robot["received"];
            const json& wrote = robot["wrote"];
            ASSERT_EQ(got.size(), 13u);
            ASSERT_EQ(wrote.size(), 8u);
            if (robot["name"] == "grellox.so") {
                EXPECT_TRUE(wrote[0] == 0 || wrote[0] == 2) << wrote;
                continue;
            }
            ++echoes;
            // Every echo robot lives from tick 1, so its count is the cycle.
            const int calls = cycle;
            const float nrg = got[0];
            EXPECT_EQ(wrote[0], calls);
            EXPECT_EQ(wrote[3], static_cast<int>(nrg) % 4) << "strafem comes from the energy it was given";
            EXPECT_EQ(wrote[4], static_cast<float>(calls) / 8.0f);
            EXPECT_EQ(wrote[7], calls % 3 == 0 ? 7 : 0);
            for (int w : {1, 2, 5, 6}) EXPECT_EQ(wrote[w], 0) << "word " << w;
            // Before the call, not what the mind scribbled over them.
            EXPECT_GT(nrg, 0.0f);
            EXPECT_GE(float(got[1]), 0.0f);
            EXPECT_GT(float(got[5]), 0.0f);
            EXPECT_EQ(got[6], robot["colour"]);
            // The old fields keep their meaning: the block after the tick,
            // with the moves carried out and cleared, the signal kept for
            // the next upkeep to draw, and the scribbled energy left alone.
            const json& after = robot["commands"];
            EXPECT_EQ(after[0], 0);
            EXPECT_EQ(after[7], wrote[7]);
            EXPECT_EQ(robot["senses"][0], -3.0f);
            EXPECT_EQ(robot["senses"][5], 50000.0f);
        }
    }
    EXPECT_EQ(echoes, 4 * 30);
}

TEST_F(MindTrace, ReceivedEnergyIsLastTicksEnergyAfterUpkeep) {
    const std::vector<json> lines = traced({});
    ASSERT_EQ(lines.size(), 32u);
    int checked = 0;
    for (std::size_t t = 2; t + 1 < lines.size(); ++t) {
        const json& before = lines[t - 1]["robots"];
        const json& now = lines[t]["robots"];
        ASSERT_EQ(before.size(), now.size()) << "nobody dies in these 30 ticks";
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i]["src"] == 1) continue;
            // Not recharging and charged: this tick's upkeep only drained.
            if (before[i]["recharging"] == 1 || float(before[i]["charge"]) < 1.0f) continue;
            ++checked;
            const float energy = before[i]["energy"];
            EXPECT_EQ(float(now[i]["received"][0]), static_cast<float>(double(energy) - 0.2))
                << "tick " << t << ", slot " << i;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST_F(MindTrace, GuardedUnguardedAndRecordedRunsTraceAlike) {
    const std::vector<json> plain = traced({});
    for (const std::vector<std::string>& how : {std::vector<std::string>{"--unguarded"},
                                                {"--record", "run.qreplay"},
                                                {"--record", "brains.qreplay", "--record-brains"}}) {
        const std::vector<json> other = traced(how);
        ASSERT_EQ(plain.size(), other.size()) << how[0];
        for (std::size_t t = 0; t < plain.size(); ++t) EXPECT_EQ(plain[t], other[t]) << how.back() << ", line " << t;
    }
}

}  // namespace
}  // namespace quarvex::testing
