// quarvex-run --check-mind, --new-mind and --version, run as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "subprocess.h"
#include "temp_dir.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

// Plain substring search: brackets, dots and line breaks in the expected text stand for
// themselves.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CheckMind : public ::testing::Test {
protected:
    TTempDir dir;
    // Extra options go after the library's path, so a test can add a time limit without repeating
    // the command.
    TRunResult check(const std::string& path, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--check-mind", path};
        args.insert(args.end(), extra.begin(), extra.end());
        return runProgram(QUARVEX_RUN, args);
    }
};

TEST_F(CheckMind, EachLibraryGetsItsVerdictAndTheReasons) {
    const std::string text = dir.write("notes.so", "just some text\n");
    const std::string grellox = readFile(GRELLOX_PATH);
    // The first half still starts with a whole ELF header but has lost the section table at the
    // end, so it must be called damaged, not "not an ELF file".
    const std::string truncated = dir.write("truncated.so", grellox.substr(0, grellox.size() / 2));
    const struct {
        const char* what;
        std::string path;
        // 0 for a valid mind and 1 for one that is not. Calls that merely fail under the guard
        // leave the verdict valid; calls the guard ends a mind for do not.
        int exit;
        std::vector<std::string> says;  // in the report, in any order
    } cases[] = {
        {"grellox",
         GRELLOX_PATH,
         0,
         {": a valid mind\n", "export mind: yes", "other exports: none", "calls the guard ends it for: none found",
          // from a sample block with nothing in sight, as grellox's rules say
          "guarded call on a sample block: ", " ms, wrote fwd 2, turnp 0.79\n"}},
        {"a second export", TWO_EXPORTS_MIND, 0, {": a valid mind\n", "other exports: helper_steps", "wrote back 3"}},
        {"a text file", text, 1, {": not a valid mind\n", "problem: the file is not an ELF file"}},
        {"half of grellox", truncated, 1, {": not a valid mind\n", "problem: the file is a damaged shared library"}},
        {"only Mind",
         WRONG_CASE_MIND,
         1,
         {"problem: it does not export `mind`; it exports `Mind`: the name must be all lower case", "export mind: no",
          "other exports: Mind", "guarded call: not made"}},
        // Opening a file fails under the guard; the mind goes on, and is told.
        {"opens a file in every call",
         OPEN_MIND,
         0,
         {": a valid mind\n", "libraries it needs: libc.so.6", "symbols it needs from them: close, open",
          "calls that fail under the guard: open (opens files)", "calls the guard ends it for: none found",
          "wrote its memory"}},
        {"opens a file when attacked",
         RARELY_OPENS_MIND,
         0,
         {": a valid mind\n", "calls that fail under the guard: open (opens files)", "wrote fwd 2"}},
        // Built by rustc: what its standard library imports is told apart
        // from what the mind itself calls.
        {"built by rustc",
         RUSTLIKE_MIND,
         0,
         {": a valid mind\n", "built by: rustc", "calls that fail under the guard: open (opens files)\n",
          "calls Rust's standard library links in for itself: open64 (opens files), readlink (changes or looks "
          "at files), stat64 (changes or looks at files); they fail under the guard"}},
        {"starts a process",
         FORK_MIND,
         1,
         {"problem: it calls what the guard ends a mind for: fork (starts processes or programs)",
          "problem: its mind faulted on a sample block: SIGSYS"}},
        {"crashes", NULL_MIND, 1, {"problem: its mind faulted on a sample block: SIG"}},
        {"never returns", LOOP_MIND, 1, {"problem: its mind faulted on a sample block: time limit"}},
    };
    for (const auto& c : cases) {
        // The short limit is what ends the mind that never returns, and it applies to each of the
        // other cases too.
        const TRunResult r = check(c.path, {"--mind-timeout", "0.5"});
        EXPECT_EQ(r.exitCode, c.exit) << c.what << "\n" << r.out << r.err;
        // The report must begin with the path as it was given; finding the path further down is
        // not enough.
        EXPECT_TRUE(r.out.rfind(c.path + ":", 0) == 0) << c.what << "\n" << r.out;
        for (const std::string& part : c.says) EXPECT_TRUE(has(r.out, part)) << c.what << ": " << part << "\n" << r.out;
        // One verdict: a valid mind has no problem line.
        EXPECT_EQ(has(r.out, "problem: "), c.exit != 0) << c.what;
    }
}

TEST_F(CheckMind, NamesFromTheLibraryCannotReachTheTerminal) {
    // grellox with its export renamed to an escape sequence that would clear
    // the screen.
    std::string bytes = readFile(GRELLOX_PATH);
    // The length 6 is needed because the literal starts with a NUL: without it the string would be
    // empty and be found at offset 0. The NUL on both sides makes this match the whole name and
    // not part of a longer one.
    const std::size_t at = bytes.find(std::string("\0mind\0", 6));
    ASSERT_NE(at, std::string::npos);
    // Skips the leading NUL and puts four bytes (ESC, [, 2, J) in place of the four of "mind", so
    // nothing after them moves and the file's offsets stay right.
    bytes.replace(at + 1, 4, "\x1b[2J");
    const TRunResult r = check(dir.write("escape.so", bytes));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    // The doubled backslash asks for the visible characters \x1b in the report, where the check
    // above rules out the raw escape byte.
    EXPECT_TRUE(has(r.out, "other exports: \\x1b[2J")) << r.out;
}

TEST_F(CheckMind, AVerdictThatCannotBeWrittenIsAFailure) {
    // grellox is valid, but its report goes to a full disk or a closed pipe.
    for (const TStdout out : {TStdout::full, TStdout::closedPipe}) {
        const TRunResult r = runProgram(QUARVEX_RUN, {"--check-mind", GRELLOX_PATH}, "", out);
        // The same library exits with 0 when its report can be written, so a caller that looks at
        // the exit code alone does not take a lost report for a pass.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(has(r.err, "writing the report failed")) << r.err;
    }
}

// A runner whose guard worker is missing cannot try any library: it says
// so, and does not call a good mind invalid; a library with a fault of its
// own is still told it is no valid mind.
TEST_F(CheckMind, AMissingWorkerIsNoVerdictOnTheLibrary) {
    fs::create_directories(dir.path() / "bin");
    // Copies the runner by itself into a new folder, so no worker lies beside it.
    const std::string runner = dir.copy(QUARVEX_RUN, "bin/quarvex-run");
    // perm_options::add sets the execute bit and leaves the other permissions as they were; the
    // default would replace them all.
    fs::permissions(runner, fs::perms::owner_exec, fs::perm_options::add);
    const struct {
        const char* what;
        std::string path;
        std::string verdict;
    } cases[] = {
        {"grellox", GRELLOX_PATH, ": not checked: this installation of Quarvex cannot run a guarded mind\n"},
        {"starts a process", FORK_MIND, ": not a valid mind\n"},
    };
    // Both cases exit with 1 and name the missing worker, so the first line is what tells them
    // apart. The fork mind's verdict has to come from what can be learned without running it.
    for (const auto& c : cases) {
        const TRunResult r = runProgram(runner, {"--check-mind", c.path});
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_TRUE(r.out.rfind(c.path + c.verdict, 0) == 0) << c.what << "\n" << r.out;
        EXPECT_TRUE(has(r.out, "problem: the guard could not start: the guard's worker is missing")) << c.what << "\n"
                                                                                                     << r.out;
    }
}

class NewMind : public ::testing::Test {
protected:
    TTempDir dir;
    // Runs in the temporary folder, so the mind's folder, named relative to it, is created there
    // and goes with the test.
    TRunResult run(const std::vector<std::string>& args) { return runProgram(QUARVEX_RUN, args, dir.path().string()); }
};

TEST_F(NewMind, WritesTheSourceTheBuildAndABattleAgainstTheSampleMinds) {
    const struct {
        const char* lang;
        // The three names differ because the cases share one temporary folder, and a folder that
        // is already there is refused.
        const char* name;
        const char* source;
        const char* build;
        // Where the build puts the library, relative to the mind's folder, as the battle file must
        // name it. Cargo puts "lib" before a cdylib's name, hence librobo_rs.so.
        const char* library;
    } cases[] = {
        {"c", "robo", "robo.c", "CMakeLists.txt", "build/robo.so"},
        {"c++", "robo_cpp", "robo_cpp.cpp", "CMakeLists.txt", "build/robo_cpp.so"},
        {"rust", "robo_rs", "src/lib.rs", "Cargo.toml", "target/release/librobo_rs.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        const TRunResult r = run({"--new-mind", c.name, "--lang", c.lang});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const fs::path folder = dir.path() / c.name;
        const std::string code = readFile((folder / c.source).string());
        const std::string build = readFile((folder / c.build).string());
        EXPECT_TRUE(has(code, "ACT_ATTACK")) << "it attacks";
        // Any @ counts as a placeholder left over, so the generated source and build file may not
        // contain one for another purpose, not even in a comment.
        for (const std::string& text : {code, build}) EXPECT_FALSE(has(text, "@")) << "a placeholder is left";
        // Made a std::string so that == compares the text; two const char* would compare their
        // addresses.
        if (std::string(c.lang) == "rust") {
            EXPECT_TRUE(has(r.out, "cd robo_rs && cargo build --release")) << r.out;
            EXPECT_TRUE(has(build, "crate-type = [\"cdylib\"]"));
            EXPECT_TRUE(has(build, "[dependencies]\n\n")) << "no crates from outside";
            EXPECT_TRUE(has(code, "#[repr(C)]\npub struct Brain"));
            EXPECT_TRUE(has(code, "pub unsafe extern \"C\" fn mind("));
            EXPECT_TRUE(has(readFile((folder / "build.rs").string()), "quarvex_brain.h"));
        } else {
            EXPECT_TRUE(has(r.out, std::string("cd ") + c.name + " && cmake -B build")) << r.out;
            EXPECT_TRUE(has(code, "#include <quarvex_brain.h>"));
            EXPECT_TRUE(has(code, "QUARVEX_MIND_EXPORT void mind("));
            EXPECT_TRUE(has(build, "find_package(Quarvex REQUIRED)"));
            EXPECT_TRUE(has(build, std::string("add_library(") + c.name + " MODULE " + c.source + ")"));
            EXPECT_TRUE(has(build, "Quarvex::brain"));
        }
        const auto battle = nlohmann::json::parse(readFile((folder / "battle.json").string()));
        // The new mind and five samples. ASSERT keeps the indexing below within the list.
        ASSERT_EQ(battle["roster"].size(), 6u);
        EXPECT_EQ(battle["roster"][0]["plugin"], c.library);
        // The sample minds by paths that work from any folder: this build's own.
        const fs::path samples = fs::path(GRELLOX_PATH).parent_path();
        const char* names[] = {"grellox", "sentry", "scavenger", "packhunter", "warden"};
        // Entry 0 is the new mind, so sample i is entry i + 1: grellox at 1, warden at 5.
        // fs::canonical resolves links and dots on both sides, and it throws for a missing file,
        // so each path must also exist.
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(fs::canonical(battle["roster"][i + 1]["plugin"].get<std::string>()),
                      fs::canonical(samples / (std::string(names[i]) + ".so")));
    }
}

// The commands it suggests run as printed: "quarvex-run" only when that is
// what the shell finds on PATH, else the runner's full path.
TEST_F(NewMind, SuggestsTheRunnerAsTheShellWouldFindIt) {
    // The full path with links resolved is what the suggestion is compared with when the short
    // name will not do.
    const std::string self = fs::canonical(QUARVEX_RUN).string();
    const std::string folder = fs::path(self).parent_path().string();
    fs::create_directories(dir.path() / "other");
    // A different file under the same name: a shell that searches this folder first would start it
    // instead of the runner under test.
    const std::string other = dir.copy(QUARVEX_RUN, "other/quarvex-run");
    fs::permissions(other, fs::perms::owner_exec, fs::perm_options::add);
    // Folders of the test's own only: an installed quarvex-run elsewhere on
    // the machine must not decide the case.
    const std::string empty = (dir.path() / "empty").string();
    fs::create_directories(empty);
    const struct {
        const char* what;
        std::string path;
        // In the third case "quarvex-run" is on PATH, but the copy in "other" comes first, so the
        // short name would start the wrong file and the full path is expected.
        std::string runner;  // as the suggestion names it
    } cases[] = {
        {"not on PATH", empty, self},
        {"on PATH", empty + ":" + folder, "quarvex-run"},
        {"another one first on PATH", (dir.path() / "other").string() + ":" + folder, self},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case (hint0, hint1, hint2), since a second mind of the same name
        // would be refused.
        const std::string name = "hint" + std::to_string(k++);
        // env sets PATH for the child, then starts the runner by its full path. PATH therefore
        // affects the suggestion and not which program runs.
        const TRunResult r =
            runProgram("/usr/bin/env", {"PATH=" + c.path, self, "--new-mind", name}, dir.path().string());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The "&& " before the name matters: without it the expected "quarvex-run" would also
        // match the end of a full path such as /x/quarvex-run.
        EXPECT_TRUE(has(r.out, "cmake --build build && " + c.runner + " battle.json\n")) << r.out;
        EXPECT_TRUE(has(r.out, "    " + c.runner + " battle.json --runs 50\n")) << r.out;
    }
}

TEST_F(NewMind, RefusesWhatWouldNotBuildOrWouldOverwrite) {
    dir.write("taken/keep.txt", "mine");
    const struct {
        std::vector<std::string> args;
        // 1 for a name or folder it will not use, 2 for options that are unknown or do not go
        // together.
        int exit;
        const char* says;
    } cases[] = {
        {{"--new-mind", "9lives"}, 1, "a mind's name is a letter or _"},
        {{"--new-mind", "../escape"}, 1, "a mind's name is a letter or _"},
        {{"--new-mind", "has space"}, 1, "a mind's name is a letter or _"},
        {{"--new-mind", "grellox"}, 1, "that is a sample mind it fights"},
        {{"--new-mind", "warden"}, 1, "that is a sample mind it fights"},
        {{"--new-mind", "taken"}, 1, "taken is already there; nothing written"},
        {{"--new-mind", "ok", "--lang", "pascal"}, 2, "--lang"},
        {{"--lang", "c++"}, 2, "--lang requires --new-mind"},
        {{"--new-mind", "ok", "scenario.json"}, 2, "excludes"},
    };
    for (const auto& c : cases) {
        const TRunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args[0] << " " << c.args[1] << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
    }
    // Checked after the whole loop: the file in the taken folder is unchanged, the two refused
    // commands that named "ok" left no folder, and "../escape" made nothing beside the temporary
    // folder.
    EXPECT_EQ(readFile(dir / "taken/keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir / "ok"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape"));
}

TEST(Version, EveryProgramSaysItsVersion) {
    // The space that ends each name makes the match cover the whole word, so a program with a
    // longer name would not pass.
    for (const auto& [program, name] :
         {std::pair{QUARVEX_RUN, "quarvex-run "}, std::pair{QUARVEX_MINDHOST, "quarvex-mindhost "}}) {
        const TRunResult r = runProgram(program, {"--version"});
        EXPECT_EQ(r.exitCode, 0) << program;
        EXPECT_EQ(r.out.rfind(name, 0), 0u) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
    }
}

}  // namespace
}  // namespace quarvex::testing
