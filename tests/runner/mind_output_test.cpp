// What guarded minds print: saved, shown on standard error, or counted in
// one note at the end; and what --check-mind's trial call printed.
#include <unistd.h>

#include <filesystem>

#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Goes on one byte after the start of each match, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class MindOutput : public RunnerTest {
protected:
    void SetUp() override {
        dir.copy(TALKER_MIND_PATH, "talker.so");
        grellox("grellox.so");
        // Two talkers for 5 ticks: a greeting and 10 calls; grellox is silent.
        scenario({{"ticks", 5},
                  {"roster",
                   {{{"plugin", "talker.so"}, {"number", 2}, {"colour", "Rosso"}},
                    {{"plugin", "grellox.so"}, {"number", 2}, {"colour", "Blu"}}}}});
    }
    // Runs inside the temporary folder, so the scenario and the paths in the options can be
    // relative, and the messages tested below show them just as they were given.
    TRunResult runHere(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"scenario.json"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args, dir.path().string());
    }
    // 11 lines are the one greeting and 2 robots times 5 ticks of calls. Changing the number of
    // talkers or the ticks in SetUp changes this and the other counts below.
    const std::string note = "quarvex-run: talker.so printed 11 lines; use --mind-output to see them\n";
};

TEST_F(MindOutput, UnsavedOutputIsCountedOnceAtTheEnd) {
    const TRunResult r = runHere({});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(count(r.err, "printed"), 1u) << r.err;
    // The note must be the very end of standard error. The size is tested first, since with a
    // shorter text the subtraction would wrap round and compare would throw.
    EXPECT_TRUE(r.err.size() >= note.size() && r.err.compare(r.err.size() - note.size(), note.size(), note) == 0)
        << r.err;
    EXPECT_FALSE(has(r.out, "call 1")) << "dropped, not mixed into the runner's output";

    // A tournament adds up its runs (3 seeds, each in both orders of the
    // roster), and still says so once.
    const TRunResult t = runHere({"--runs", "3", "--jobs", "2"});
    ASSERT_EQ(t.exitCode, 0) << t.err;
    EXPECT_EQ(count(t.err, "printed"), 1u) << t.err;
    // 3 seeds in 2 orders are 6 runs, and 6 times 11 lines are 66: the greeting counts again in
    // every run, as the library is loaded for each.
    EXPECT_TRUE(has(t.err, "quarvex-run: talker.so printed 66 lines; use --mind-output to see them\n")) << t.err;
}

// The talker plays in the league too, but the hint at the option must stay away there, as
// following it would lead nowhere.
TEST_F(MindOutput, ALeagueWhichCannotSaveItDoesNotPointToTheOption) {
    dir.write("league.json",
              json({{"minds", {"talker.so", "grellox.so"}}, {"robots_per_kind", 2}, {"ticks", 5}}).dump());
    const TRunResult r = run({"league", "league.json", "--jobs", "2"}, dir.path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(has(r.err, "use --mind-output")) << r.err;
}

TEST_F(MindOutput, DashShowsEachLineAfterTheLibrarysName) {
    const TRunResult r = runHere({"--mind-output", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.err, "talker.so: talker loaded\n")) << r.err;
    // Two talkers called in each of 5 ticks reach call 1 and call 5 once each, hence 2. The
    // newline in the pattern keeps "call 1" from matching a longer number such as "call 10".
    EXPECT_EQ(count(r.err, "talker.so: call 1\n"), 2u) << r.err;
    EXPECT_EQ(count(r.err, "talker.so: call 5\n"), 2u) << r.err;
    // The greeting and the ten calls, and no other line under that name.
    EXPECT_EQ(count(r.err, "talker.so: "), 11u) << r.err;
    EXPECT_FALSE(has(r.err, "grellox.so: ")) << "a silent library shows nothing";
    EXPECT_FALSE(has(r.err, "use --mind-output")) << r.err;
    EXPECT_FALSE(has(r.out, "call 1")) << r.out;

    // Saved into a folder, nothing is noted either.
    const TRunResult saved = runHere({"--mind-output", "said"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_FALSE(has(saved.err, "use --mind-output")) << saved.err;
    // Ten and not eleven: the greeting "talker loaded" does not contain "call ". The file takes
    // its name from the library and the number of the run, from 0.
    EXPECT_EQ(count(readFile(dir / "said/talker.so.run0.txt"), "call "), 10u);
}

TEST_F(MindOutput, CheckMindShowsWhatTheTrialCallPrinted) {
    // The trial makes a single call, so the greeting and call 1 are all there is to show; each
    // printed line is set off by a bar.
    const TRunResult talker = run({"--check-mind", dir / "talker.so"});
    EXPECT_EQ(talker.exitCode, 0) << talker.out;
    EXPECT_TRUE(has(talker.out, "  what it printed:\n  | talker loaded\n  | call 1\n")) << talker.out;
    const TRunResult silent = run({"--check-mind", dir / "grellox.so"});
    EXPECT_TRUE(has(silent.out, "  what it printed: nothing\n")) << silent.out;
}

TEST_F(MindOutput, ItsFilesNeverNameTheRunsInputsOrOutputs) {
    // A scenario, and a hard link to it elsewhere, under the names the
    // talker's output would take in the folder; results and a trace there.
    dir.write("said/keep.txt", "");
    const std::string text = readFile(dir / "scenario.json");
    dir.write("talker.so.run0.txt", text);
    // A hard link is the same file under another path, so comparing paths cannot find it; the
    // files themselves must be compared. The link takes the name of run 3, which a single run
    // would not reach, hence --runs 4 in its case.
    ASSERT_EQ(::link((dir / "scenario.json").c_str(), (dir / "said/talker.so.run3.txt").c_str()), 0);
    // The options spell the folder as ".", "said" and "said/", and the trace's path has a "./" in
    // it, so differing spellings must still be seen as one file. The last case is refused over the
    // name of grellox, which prints nothing: the names count, whether or not there is output for
    // them.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string fault;
    } cases[] = {
        {"over the scenario",
         {"talker.so.run0.txt", "--mind-output", "."},
         "--mind-output .: it would write over the scenario (talker.so.run0.txt)"},
        {"over the scenario through a hard link",
         {"scenario.json", "--mind-output", "said", "--runs", "4"},
         "--mind-output said: it would write over the scenario (talker.so.run3.txt)"},
        {"over the results",
         {"scenario.json", "--mind-output", "said", "--results", "said/talker.so.run0.txt"},
         "--mind-output said: it would write over --results (talker.so.run0.txt)"},
        {"over the trace",
         {"scenario.json", "--mind-output", "said/", "--trace", "said/./grellox.so.run0.txt"},
         "--mind-output said/: it would write over --trace (grellox.so.run0.txt)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TRunResult r = run(c.args, dir.path().string());
        // Refused as a usage error, with exit status 2, before anything is written: the scenario
        // and its copy keep their text and no output file appears.
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << r.err;
        EXPECT_EQ(readFile(dir / "scenario.json"), text);
        EXPECT_EQ(readFile(dir / "talker.so.run0.txt"), text);
        EXPECT_FALSE(std::filesystem::exists(dir / "said/talker.so.run0.txt"));
    }
    // Files of other names in the folder are no hindrance.
    std::filesystem::remove(dir / "said/talker.so.run3.txt");
    // With the link gone nothing collides, although the folder already holds keep.txt and the
    // results are written into it as well.
    const TRunResult fine =
        run({"scenario.json", "--mind-output", "said", "--results", "said/results.json"}, dir.path().string());
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_TRUE(has(readFile(dir / "said/talker.so.run0.txt"), "call 1\n"));
}

}  // namespace
}  // namespace quarvex::testing
