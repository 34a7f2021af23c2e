// quarvex-run on single runs: the trace, the summary, the scenario checks.
#include <filesystem>
#include <set>

#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

// Red is in the low byte and blue in the high one, the reverse of the usual RRGGBB notation. The
// trace writes colours as these plain integers.
constexpr int kRosso = 0x0000FF;
constexpr int kBlu = 0xFF0000;
constexpr int kVerde = 0x00FF00;

// The keys that every robot in the trace has, sources included. A key added to or dropped from the
// trace must be changed here too, because the test compares whole sets.
const std::set<std::string> kRobotKeys = {"slot",   "name",      "colour",  "src",     "recharging", "energy",
                                          "charge", "x",         "y",       "heading", "cosdir",     "sindir",
                                          "bestd2", "pendhitby", "pendhit", "pendear", "senses",     "commands"};

// Gives the keys as a set, so a comparison fails on a missing key as well as on an extra one,
// while their order in the file does not matter.
std::set<std::string> keysOf(const json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}

// Plug-ins in one folder, the scenario in another: plug-in paths are taken
// relative to the scenario's folder.
class SingleRun : public RunnerTest {
protected:
    void SetUp() override {
        grellox("plugins/red.so");
        grellox("plugins/blue.so");
        grellox("plugins/food.so");
        // Numbers and energies come partly as text and partly as JSON numbers, as both forms are
        // accepted. Two plug-in paths are relative and one is absolute, and the first entry leaves
        // out source, which must then count as false. The numbers add up to 6 + 6 + 2 = 14 robots.
        battle = {{"width", 300},
                  {"height", 250},
                  {"seed", 7},
                  {"ticks", 400},
                  {"roster",
                   {{{"plugin", "../plugins/red.so"}, {"number", "6"}, {"colour", "Rosso"}, {"energy", 1000}},
                    {{"plugin", "../plugins/blue.so"},
                     {"number", 6},
                     {"colour", "Blu"},
                     {"energy", "800"},
                     {"source", false}},
                    {{"plugin", dir / "plugins/food.so"},
                     {"number", 2},
                     {"colour", "Verde"},
                     {"energy", "300"},
                     {"source", true}}}}};
    }
    // Runs from the temporary folder with the scenario in scen/.
    TRunResult runBattle(const std::vector<std::string>& extra) {
        // The file is written anew on each call, so a test changes the run by changing battle
        // first.
        scenario(battle, "scen/battle.json");
        std::vector<std::string> args = {"scen/battle.json"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The run starts in the temporary folder, one level above the scenario. The ../plugins
        // paths therefore work only if they are taken from the scenario's folder, while a trace
        // name such as trace.jsonl lands in the temporary folder itself.
        return run(args, dir.path().string());
    }
    // The scenario as JSON, still open to changes by a test until runBattle writes it out.
    json battle;
};

// Walks through one whole trace: the state before the first tick, the state after each tick and
// the ranking line at the end. Then it holds the printed summary against the last state.
TEST_F(SingleRun, TraceHasOneLinePerTickThenTheRanking) {
    const TRunResult r = runBattle({"--trace", "trace.jsonl"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The three kinds have different colours, so not even the warning about shared colours may
    // appear.
    EXPECT_EQ(r.err, "");
    const std::vector<json> lines = readLines(dir / "trace.jsonl");
    // The least a run can give is the populated state, one tick and the ranking. The checks on
    // lines[1] further down rely on it.
    ASSERT_GE(lines.size(), 3u);

    // After population: the dialog's texts became robots on the grid.
    const json& first = lines.front();
    EXPECT_EQ(first["cycle"], 0);
    // The robots stand in roster order: slots 0 to 5 are red.so, 6 to 11 blue.so, and 12 and 13
    // food.so. The indexes used below follow from that.
    EXPECT_EQ(first["count"], 14);
    const json& robots = first["robots"];
    ASSERT_EQ(robots.size(), 14u);
    EXPECT_EQ(robots[0]["name"], "red.so");
    EXPECT_EQ(robots[0]["colour"], kRosso);
    EXPECT_EQ(robots[0]["x"], 5);
    EXPECT_EQ(robots[0]["y"], 30);
    // The sixth robot of the row: 5 plus five steps of 25 gives 130. The next kind starts a row of
    // its own, at y 80 instead of 30.
    EXPECT_EQ(robots[5]["x"], 130);
    EXPECT_EQ(robots[6]["name"], "blue.so");
    EXPECT_EQ(robots[6]["colour"], kBlu);
    EXPECT_EQ(robots[6]["energy"], 800);
    EXPECT_EQ(robots[6]["y"], 80);
    EXPECT_EQ(robots[12]["name"], "food.so");
    EXPECT_EQ(robots[12]["colour"], kVerde);
    // The file's true and false for source become 1 and 0 here.
    EXPECT_EQ(robots[12]["src"], 1);
    EXPECT_EQ(robots[12]["energy"], 300);
    EXPECT_EQ(robots[0]["src"], 0);

    // Every tick: consecutive cycles, count and slots agree, the right shape.
    const std::size_t states = lines.size() - 1;
    for (std::size_t i = 0; i < states; ++i) {
        const json& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i));
        ASSERT_EQ(keysOf(line), (std::set<std::string>{"cycle", "count", "ended", "robots"}));
        // The line number is the cycle, which rules out a skipped tick as well as one written
        // twice.
        ASSERT_EQ(line["cycle"], static_cast<int>(i));
        ASSERT_EQ(line["count"], line["robots"].size());
        // Only the tick that ended the run says so, and it is the last.
        if (i + 1 < states) {
            // The last state is not checked, because this battle may end by itself or run into its
            // limit of 400 ticks.
            ASSERT_EQ(line["ended"], false);
        }
        int slot = 0;
        for (const json& robot : line["robots"]) {
            // A thinking robot after a tick also tells what its mind was
            // given and wrote (trace_test.cpp checks their values).
            std::set<std::string> keys = kRobotKeys;
            if (i > 0 && robot["src"] == 0) keys.insert({"received", "wrote"});
            ASSERT_EQ(keysOf(robot), keys);
            // Slots count up from 0 without a gap on every line, including those after a robot has
            // died.
            ASSERT_EQ(robot["slot"], slot++);
            ASSERT_TRUE(robot["colour"].is_number_integer());
            ASSERT_TRUE(robot["recharging"].is_number_integer());
            ASSERT_EQ(robot["senses"].size(), 13u);
            ASSERT_EQ(robot["commands"].size(), 8u);
            // fwd, back, strafep, strafem, newcol and act are int words.
            for (int w : {0, 1, 2, 3, 6, 7}) ASSERT_TRUE(robot["commands"][w].is_number_integer());
        }
    }
    // The first tick's upkeep: a recharge step and the drain.
    EXPECT_EQ(lines[1]["robots"][0]["charge"], 1);
    EXPECT_EQ(lines[1]["robots"][0]["recharging"], 1);
    // The start energy of 1000 less 1 for the recharge step and 0.2 for the drain gives 998.8. The
    // comparison is made in single precision with a small tolerance, as 998.8 has no exact binary
    // form.
    EXPECT_FLOAT_EQ(lines[1]["robots"][0]["senses"][0].get<float>(), 998.8f);

    const json& ranking = lines.back();
    ASSERT_EQ(keysOf(ranking), std::set<std::string>{"ranking"});
    // There are eight rows, though only three kinds play. The other five have an empty name, which
    // is why the set of kinds below also holds "".
    ASSERT_EQ(ranking["ranking"].size(), 8u);
    std::set<std::string> kinds;
    // More robots alive first, then the later last death.
    std::pair<int, int> previous = {INT32_MAX, INT32_MAX};
    for (const json& entry : ranking["ranking"]) {
        EXPECT_EQ(keysOf(entry), (std::set<std::string>{"kind", "lastdeath", "alive"}));
        const std::pair<int, int> rank = {entry["alive"].get<int>(), entry["lastdeath"].get<int>()};
        // Equal ranks are allowed, as rows without a kind have nothing to set them apart.
        EXPECT_LE(rank, previous);
        previous = rank;
        kinds.insert(entry["kind"].get<std::string>());
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"red.so", "blue.so", "food.so", ""}));

    // The summary agrees with the trace.
    const json& last = lines[states - 1];
    // The trace went to a file, so the summary is on standard output. Its figures must be those of
    // the last state in the trace.
    EXPECT_NE(r.out.find("Cycles run: " + std::to_string(last["cycle"].get<int>())), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Robots left: " + std::to_string(last["count"].get<int>())), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("seed 7"), std::string::npos) << r.out;
}

// The whole files are compared as text, so a difference in any field of any tick counts.
TEST_F(SingleRun, SameSeedGivesTheSameTraceAndAnotherSeedDoesNot) {
    ASSERT_EQ(runBattle({"--trace", "a.jsonl"}).exitCode, 0);
    ASSERT_EQ(runBattle({"--trace", "b.jsonl"}).exitCode, 0);
    // The file says seed 7, and the option on the command line must win over it.
    ASSERT_EQ(runBattle({"--trace", "c.jsonl", "--seed", "8"}).exitCode, 0);
    const std::string a = readFile(dir / "a.jsonl");
    // Two empty files would be equal too, so the comparison below needs this check to mean
    // anything.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, readFile(dir / "b.jsonl"));
    EXPECT_NE(a, readFile(dir / "c.jsonl"));
}

TEST_F(SingleRun, TraceOnStandardOutputLeavesOnlyJsonLinesThere) {
    battle["ticks"] = 5;
    const TRunResult r = runBattle({"--trace", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The output is stored in a file so that readLines can parse it. A summary line among the JSON
    // would spoil the count of 7.
    const std::string path = dir.write("stdout.jsonl", r.out);
    EXPECT_EQ(readLines(path).size(), 7u);  // cycles 0 to 5, the ranking
    // With the trace on standard output, the summary moves to standard error and is not lost.
    EXPECT_NE(r.err.find("Cycles run: 5"), std::string::npos) << r.err;
}

// The option beats the file, whether it is far below the file's value or zero. Without it, the
// file's own limit holds.
TEST_F(SingleRun, TickLimitFromTheFileOrTheCommandLine) {
    const struct {
        int fileTicks;
        std::vector<std::string> args;
        int lastCycle;
    } cases[] = {
        {7, {}, 7},
        {7, {"--ticks", "3"}, 3},
        {7, {"--ticks", "0"}, 0},
        {100000, {"--ticks", "12"}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("file ticks " + std::to_string(c.fileTicks) + ", expected " + std::to_string(c.lastCycle));
        battle["ticks"] = c.fileTicks;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--trace", "limit.jsonl"});
        const TRunResult r = runBattle(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<json> lines = readLines(dir / "limit.jsonl");
        // The state at cycle 0 and the ranking come on top of the ticks. A limit of 0 therefore
        // still gives two lines: the robots as they were placed and their ranking.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lastCycle) + 2);
        EXPECT_EQ(lines[lines.size() - 2]["cycle"], c.lastCycle);
        // Reaching the limit is not the same as an ended run. The last state must still say false,
        // and the summary names the tick limit as the reason.
        EXPECT_EQ(lines[lines.size() - 2]["ended"], false);
        EXPECT_TRUE(lines.back().contains("ranking"));
        EXPECT_NE(r.out.find("Cycles run: " + std::to_string(c.lastCycle) + " (stopped at the tick limit)"),
                  std::string::npos)
            << r.out;
    }
}

// The run stops after the tick that ends it, however many ticks were allowed.
TEST_F(SingleRun, StopsAfterTheTickThatEndsTheRun) {
    // Two ways to end in the first tick: nobody is left, or only sources are left. Sources
    // survive, so the second case ends with 2 robots and no death at all, which gives a lastdeath
    // of 0.
    const struct {
        const char* what;
        json roster;
        int countAtEnd;
        int lastdeath;
    } cases[] = {
        // 2 - 1 - 0.2 leaves 0.8: both die in tick 1 and nobody thinks.
        {"dying robots", {{{"plugin", "../plugins/red.so"}, {"number", 2}, {"energy", 2}}}, 0, 1},
        {"sources only",
         {{{"plugin", "../plugins/food.so"}, {"number", 2}, {"source", true}, {"colour", "Verde"}}},
         2,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the roster is replaced. The size of the field and the seed stay as SetUp left them.
        battle["roster"] = c.roster;
        const TRunResult r = runBattle({"--ticks", "50", "--trace", "end.jsonl"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<json> lines = readLines(dir / "end.jsonl");
        // Cycle 0, cycle 1 and the ranking, although 50 ticks were allowed.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1]["cycle"], 1);
        EXPECT_EQ(lines[1]["ended"], true);
        EXPECT_EQ(lines[1]["count"], c.countAtEnd);
        EXPECT_EQ(lines[2]["ranking"][0]["lastdeath"], c.lastdeath);
        EXPECT_NE(r.out.find("Cycles run: 1 (the run ended"), std::string::npos) << r.out;
    }
}

// Refused scenarios: a message naming file, entry and field, exit 2, and not
// one tick run (no trace written).
class BadScenario : public RunnerTest {
protected:
    void SetUp() override {
        grellox("a.so");
        grellox("b.so");
        // A different file with the same file name as a.so, for the case that two entries would
        // share one name.
        grellox("sub/a.so");
        // Writing a file below notes.so makes notes.so a folder, so a plug-in path can exist and
        // still be no library.
        dir.write("notes.so/readme", "a folder, not a file");
    }
};

TEST_F(BadScenario, IsRefusedBeforeAnyTick) {
    // A valid entry. Where it stands first, the faulty one must be reported as roster[1], which
    // shows that the index is really counted.
    const std::string ok = R"({"plugin": "a.so", "number": 3})";
    // The limits are met from just outside: 4294967296 is one more than 32 bits hold, 3000000000
    // is beyond a signed 32-bit number, and 150 + 51 = 201 is one robot too many, charged to the
    // entry that crosses the line. ./sub/../a.so is the same file as a.so, while sub/a.so is
    // another file whose name would be the same in the ranking.
    const struct {
        const char* what;
        std::string text;  // the scenario file; empty: no file at all
        std::vector<std::string> expected;
    } cases[] = {
        {"missing file", "", {"bad.json", "cannot read"}},
        {"broken JSON", R"({"roster": [)", {"bad.json", "not valid JSON"}},
        {"not an object", "[1, 2]", {"bad.json", "object"}},
        {"unknown key", R"({"widht": 500, "roster": [)" + ok + "]}", {"bad.json", "\"widht\"", "unknown"}},
        {"width as text", R"({"width": "514", "roster": [)" + ok + "]}", {"bad.json", "\"width\"", "string"}},
        {"width zero", R"({"width": 0, "roster": [)" + ok + "]}", {"bad.json", "\"width\"", "from 1"}},
        {"height fractional", R"({"height": 34.5, "roster": [)" + ok + "]}", {"bad.json", "\"height\""}},
        {"seed negative", R"({"seed": -1, "roster": [)" + ok + "]}", {"bad.json", "\"seed\""}},
        {"seed too large", R"({"seed": 4294967296, "roster": [)" + ok + "]}", {"bad.json", "\"seed\""}},
        {"ticks as text", R"({"ticks": "10", "roster": [)" + ok + "]}", {"bad.json", "\"ticks\""}},
        {"no roster", R"({"width": 500})", {"bad.json", "\"roster\"", "missing"}},
        {"empty roster", R"({"roster": []})", {"bad.json", "\"roster\"", "Nulla da creare!"}},
        {"roster not an array", R"({"roster": {"plugin": "a.so"}})", {"bad.json", "\"roster\"", "array"}},
        {"entry not an object", R"({"roster": [)" + ok + R"(, "b.so"]})", {"bad.json", "roster[1]", "object"}},
        {"entry unknown key",
         R"({"roster": [)" + ok + R"(, {"plugin": "b.so", "count": 3}]})",
         {"bad.json", "roster[1]", "\"count\""}},
        {"plugin missing", R"({"roster": [{"number": 3}]})", {"bad.json", "roster[0]", "\"plugin\""}},
        {"plugin not text", R"({"roster": [{"plugin": 7}]})", {"bad.json", "roster[0]", "\"plugin\""}},
        {"plugin file missing",
         R"({"roster": [)" + ok + R"(, {"plugin": "nope.so"}]})",
         {"bad.json", "roster[1]", "nope.so", "\"plugin\"", "no such file"}},
        {"plugin a folder",
         R"({"roster": [{"plugin": "notes.so"}]})",
         {"bad.json", "roster[0]", "\"plugin\"", "not a regular file"}},
        {"number not a whole number",
         R"({"roster": [)" + ok + R"(, {"plugin": "b.so", "number": "3x"}]})",
         {"bad.json", "roster[1]", "b.so", "\"number\"", "\"3x\"", "Carattere invalido!"}},
        {"number -1",
         R"({"roster": [{"plugin": "a.so", "number": -1}]})",
         {"bad.json", "roster[0]", "\"number\"", "Carattere invalido!"}},
        {"number fractional",
         R"({"roster": [{"plugin": "a.so", "number": 2.5}]})",
         {"bad.json", "roster[0]", "\"number\"", "\"2.5\"", "Carattere invalido!"}},
        {"number with blank",
         R"({"roster": [{"plugin": "a.so", "number": " 4"}]})",
         {"bad.json", "roster[0]", "\"number\"", "Carattere invalido!"}},
        {"number as boolean",
         R"({"roster": [{"plugin": "a.so", "number": true}]})",
         {"bad.json", "roster[0]", "\"number\"", "boolean"}},
        {"energy not a whole number",
         R"({"roster": [{"plugin": "a.so", "energy": "1e3"}]})",
         {"bad.json", "roster[0]", "\"energy\"", "Carattere invalido!"}},
        {"energy beyond 32 bits",
         R"({"roster": [{"plugin": "a.so", "energy": 3000000000}]})",
         {"bad.json", "roster[0]", "\"energy\"", "Carattere invalido!"}},
        {"colour as number",
         R"({"roster": [{"plugin": "a.so", "colour": 255}]})",
         {"bad.json", "roster[0]", "\"colour\""}},
        {"colour not one of the eight names",
         R"({"roster": [)" + ok + R"(, {"plugin": "b.so", "colour": "rosso"}]})",
         {"bad.json", "roster[1]", "b.so", "\"colour\"", "\"rosso\" is not a colour",
          "Bianco, Giallo, Rosso, Marrone, Azzurro, Blu, Verde, Viola"}},
        {"colour empty",
         R"({"roster": [{"plugin": "a.so", "colour": ""}]})",
         {"bad.json", "roster[0]", "\"colour\"", "\"\" is not a colour"}},
        {"source as text",
         R"({"roster": [{"plugin": "a.so", "source": "yes"}]})",
         {"bad.json", "roster[0]", "\"source\""}},
        {"total above 200",
         R"({"roster": [{"plugin": "a.so", "number": 150}, {"plugin": "b.so", "number": "51"}]})",
         {"bad.json", "roster[1]", "b.so", "\"number\"", "Limite superato(max 200)!", "201"}},
        {"one entry above 200",
         R"({"roster": [{"plugin": "a.so", "number": 201}]})",
         {"bad.json", "roster[0]", "\"number\"", "Limite superato(max 200)!"}},
        {"same file twice",
         R"({"roster": [)" + ok + R"(, {"plugin": "./sub/../a.so"}]})",
         {"bad.json", "roster[1]", "\"plugin\"", "same file as roster[0]"}},
        {"same file name twice",
         R"({"roster": [)" + ok + R"(, {"plugin": "sub/a.so"}]})",
         {"bad.json", "roster[1]", "\"plugin\"", "already used by roster[0]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / "bad.json";
        // The previous case left its file behind, and the case with no text needs it gone.
        // Removing a file that is not there is no error.
        fs::remove(file);
        if (!c.text.empty()) dir.write("bad.json", c.text);
        const TRunResult r = run({file, "--trace", dir / "never.jsonl"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        for (const auto& part : c.expected) EXPECT_NE(r.err.find(part), std::string::npos) << part << " in: " << r.err;
        EXPECT_FALSE(fs::exists(dir / "never.jsonl"));
    }
}

TEST_F(BadScenario, BadCommandLineIsRefused) {
    // The scenario itself is valid, so each refusal must come from the arguments.
    const std::string file = scenario({{"roster", {{{"plugin", "a.so"}, {"number", 1}}}}});
    const struct {
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {{file, "--ticks", "-1"}, "--ticks"},
        {{file, "--ticks", "many"}, "--ticks"},
        {{file, "--seed", "4294967296"}, "--seed"},
        {{file, "--frobnicate"}, "--frobnicate"},
        {{}, "scenario"},
        {{file, "--trace", (dir / "no/such/folder/t.jsonl")}, "t.jsonl"},
    };
    for (const auto& c : cases) {
        // In the last case everything is well formed and only the trace's folder does not exist.
        // That has to end with exit code 2 as well, and with the file named.
        const TRunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.expected;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    }
}

// A file that does not bind is reported as the program does, and the rest
// of the roster plays.
TEST_F(RunnerTest, PluginThatDoesNotBindIsReportedAndTheRunGoesOn) {
    grellox("good.so");
    // Plain text under a library's name, for the simplest way in which loading can fail.
    dir.write("text.so", "not a library");
    dir.copy(WRONG_CASE_MIND_PATH, "wrongcase.so");
    for (const std::string bad : {"text.so", "wrongcase.so"}) {
        SCOPED_TRACE(bad);
        // The faulty entry comes first on purpose. If its three robots took up slots or places on
        // the grid, the good kind behind it would be moved.
        const std::string file = scenario({{"seed", 3},
                                           {"ticks", 20},
                                           {"roster",
                                            {{{"plugin", bad}, {"number", 3}, {"colour", "Rosso"}},
                                             {{"plugin", "good.so"}, {"number", 2}, {"colour", "Blu"}}}}});
        const TRunResult r = run({file, "--trace", dir / "t.jsonl"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The message starts with the name of the plug-in, so the user can tell which entry of the
        // roster failed.
        EXPECT_NE(r.err.find(bad + ": La dll su riportata non e' di tipo Quarvex!"), std::string::npos) << r.err;
        const std::vector<json> lines = readLines(dir / "t.jsonl");
        // Cycles 0 to 20 and the ranking make 22 lines: the failure does not shorten the run.
        ASSERT_EQ(lines.size(), 22u);
        ASSERT_EQ(lines[0]["count"], 2);
        // The failed entry did not move the grid.
        EXPECT_EQ(lines[0]["robots"][0]["name"], "good.so");
        // The same spot where the first robot of the first kind stands in the trace test above.
        EXPECT_EQ(lines[0]["robots"][0]["x"], 5);
        EXPECT_EQ(lines[0]["robots"][0]["y"], 30);
        // Its kind is still ranked.
        bool ranked = false;
        // Any place in the ranking will do, as only the presence of the kind matters here.
        for (const json& e : lines.back()["ranking"]) ranked = ranked || e["kind"] == bad;
        EXPECT_TRUE(ranked);
        EXPECT_NE(r.out.find(bad), std::string::npos) << r.out;
    }
}

// Thinking kinds of one colour get a warning each group once, naming every
// entry of it; sources and entries that create nothing are not counted, and
// an entry without a colour is white.
TEST_F(RunnerTest, KindsThatShareAColourAreWarnedOf) {
    for (const char* name : {"a.so", "b.so", "c.so", "d.so", "e.so", "f.so"}) grellox(name);
    // There are two groups to find: a.so and c.so in Rosso, and e.so without a colour next to f.so
    // in Bianco. The source d.so is also Rosso and must be left out, and b.so is alone in Blu.
    const std::string file = scenario({{"ticks", 1},
                                       {"roster",
                                        {{{"plugin", "a.so"}, {"number", 1}, {"colour", "Rosso"}},
                                         {{"plugin", "b.so"}, {"number", 1}, {"colour", "Blu"}},
                                         {{"plugin", "c.so"}, {"number", 1}, {"colour", "Rosso"}},
                                         {{"plugin", "d.so"}, {"number", 1}, {"colour", "Rosso"}, {"source", true}},
                                         {{"plugin", "e.so"}, {"number", 1}},
                                         {{"plugin", "f.so"}, {"number", 1}, {"colour", "Bianco"}}}}});
    const TRunResult r = run({file, "--trace", dir / "t.jsonl"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("roster[0] (\"a.so\") and roster[2] (\"c.so\") are both Rosso: their robots cannot tell "
                         "each other apart"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("roster[4] (\"e.so\") and roster[5] (\"f.so\") are both Bianco"), std::string::npos) << r.err;
    // The whole of standard error is searched, so neither name may turn up in any other warning
    // either.
    EXPECT_EQ(r.err.find("d.so"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("b.so"), std::string::npos) << r.err;
    const std::vector<json> lines = readLines(dir / "t.jsonl");
    // Each entry creates one robot, so slot 4 belongs to e.so. White is really its colour and not
    // just a word in the warning.
    EXPECT_EQ(lines[0]["robots"][4]["colour"], 0xFFFFFF);

    // Kinds of eight different colours: not a word.
    const std::string apart = scenario({{"ticks", 1},
                                        {"roster",
                                         {{{"plugin", "a.so"}, {"number", 1}, {"colour", "Rosso"}},
                                          {{"plugin", "b.so"}, {"number", 1}, {"colour", "Blu"}},
                                          {{"plugin", "c.so"}, {"number", 0}, {"colour", "Blu"}}}}},
                                       "apart.json");
    const TRunResult quiet = run({apart});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("warning"), std::string::npos) << quiet.err;
}

#ifndef QUARVEX_SANITIZED
// Robots whose energy is far beyond what a tick can change live forever,
// so the run lasts as long as it is allowed to.
TEST_F(RunnerTest, MemoryStaysFlatOverManyTicks) {
    grellox("a.so");
    // The energy fits a signed 32-bit number, whose largest value is 2147483647. At 1.2 a tick,
    // 100,000 ticks would cost 120,000, a tiny part of it. The file sets no ticks, as each run
    // below gives its own limit.
    const std::string file =
        scenario({{"seed", 1}, {"roster", {{{"plugin", "a.so"}, {"number", 5}, {"energy", "2000000000"}}}}});
    // Tracing to /dev/null keeps the code that writes the trace in the measurement without filling
    // the disk. The short run gives the base: what the program and its plug-in need in any case.
    const TRunResult shortRun = run({file, "--ticks", "1000", "--trace", "/dev/null"});
    const TRunResult longRun = run({file, "--ticks", "100000", "--trace", "/dev/null"});
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
    ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
    // The long run must really have reached its limit, or the comparison of memory would say
    // nothing.
    EXPECT_NE(longRun.out.find("Cycles run: 100000 (stopped"), std::string::npos) << longRun.out;
    // The runs differ by 99,000 ticks, so a limit of 1024 kB comes to between 10 and 11 bytes a
    // tick. Anything kept from each tick, even a few numbers, would go beyond that, while the
    // normal variation between two runs has room.
    EXPECT_LT(longRun.maxRssKb - shortRun.maxRssKb, 1024) << shortRun.maxRssKb << " kB vs " << longRun.maxRssKb;
}
#endif

}  // namespace
}  // namespace quarvex::testing
