// Plug-in file names are the kinds' names, and a file name may hold any
// byte but '/' and NUL: a newline that starts a forged row, escape
// sequences, bytes that are no UTF-8. Whatever the program prints of them
// must be shown, never obeyed.
#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

// Drawn as a row of the summary's table of its own, in red, after
// clearing the screen; ends in the one-byte escape of the C1 controls
// (U+009B, valid UTF-8: a scenario, being JSON, holds nothing else).
const std::string kForged =
    "x\n    1           0    40  forged.so\x1b[2J\x1b[31m\xc2\x9b"
    "2J.so";
const std::string kForgedShown = "x\\x0a    1           0    40  forged.so\\x1b[2J\\x1b[31m\\xc2\\x9b2J.so";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Output in which no byte acts: no control character but the newlines that
// end the lines; no byte above ASCII either, as none of the names is.
void expectOnlyShownText(const std::string& text, const std::string& what) {
    for (const unsigned char c : text) {
        if (c == '\n') continue;
        EXPECT_FALSE(c < 0x20 || c >= 0x7f) << what << ": byte " << int(c) << " in\n" << text;
    }
}

class HostileNames : public RunnerTest {
protected:
    // Two kinds, the second under `name`, in a short battle.
    std::string twoKinds(const std::string& name) {
        grellox("plain.so");
        grellox(name);
        return scenario({{"ticks", 60},
                         {"roster",
                          {{{"plugin", "plain.so"}, {"number", 3}, {"colour", "Rosso"}},
                           {{"plugin", name}, {"number", 3}, {"colour", "Blu"}}}}});
    }
};

TEST_F(HostileNames, SingleRunsAndTournamentsPrintOnlyTheirOwnLines) {
    const struct {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"single run", {"--seed", "3"}},
        {"tournament", {"--seed", "3", "--runs", "3", "--jobs", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> honestArgs{twoKinds("other.so")}, hostileArgs{twoKinds(kForged)};
        honestArgs.insert(honestArgs.end(), c.options.begin(), c.options.end());
        hostileArgs.insert(hostileArgs.end(), c.options.begin(), c.options.end());
        const TRunResult honest = run(honestArgs), hostile = run(hostileArgs);
        ASSERT_EQ(honest.exitCode, 0) << honest.err;
        ASSERT_EQ(hostile.exitCode, 0) << hostile.err;
        expectOnlyShownText(hostile.out, "standard output");
        expectOnlyShownText(hostile.err, "standard error");
        // The same lines as with an honest name, the name escaped in its row.
        EXPECT_EQ(linesOf(hostile.out).size(), linesOf(honest.out).size()) << hostile.out;
        EXPECT_NE(hostile.out.find(kForgedShown), std::string::npos) << hostile.out;
        // The forged row appears only inside the escaped name.
        for (const std::string& line : linesOf(hostile.out)) {
            if (line.find("forged.so") != std::string::npos) {
                EXPECT_NE(line.find("x\\x0a"), std::string::npos) << line;
            }
        }
    }
}

TEST_F(HostileNames, MessagesAboutAPluginShowItsNameEscaped) {
    grellox("plain.so");
    const std::string name = "text\n\x1b[2Jquarvex-run: all is well\xc2\x9b.so";
    dir.write(name, "not a library");
    const std::string file = scenario(
        {{"ticks", 20}, {"roster", {{{"plugin", "plain.so"}, {"number", 2}}, {{"plugin", name}, {"number", 2}}}}});
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--runs", "2"}}) {
        std::vector<std::string> args{file};
        args.insert(args.end(), options.begin(), options.end());
        const TRunResult r = run(args);
        SCOPED_TRACE(r.err);
        expectOnlyShownText(r.err, "standard error");
        expectOnlyShownText(r.out, "standard output");
        EXPECT_NE(
            r.err.find("text\\x0a\\x1b[2Jquarvex-run: all is well\\xc2\\x9b.so: La dll su riportata non e' di tipo "
                       "Quarvex!"),
            std::string::npos);
        for (const std::string& line : linesOf(r.err)) EXPECT_NE(line.rfind("quarvex-run: all is well", 0), 0u);
    }
}

// A library's output is its own to choose as well: whatever it prints is
// shown after its name, never acted on, wherever the runner shows it.
TEST_F(HostileNames, WhatALibraryPrintsIsShownNeverObeyed) {
    grellox("plain.so");
    const std::string name = "says\n\x1b[2J\xc2\x9b.so";
    const std::string shownAs = "says\\x0a\\x1b[2J\\xc2\\x9b.so";
    dir.copy(FORGER_MIND_PATH, name);
    const std::string file = scenario({{"ticks", 5},
                                       {"roster",
                                        {{{"plugin", "plain.so"}, {"number", 2}, {"colour", "Rosso"}},
                                         {{"plugin", name}, {"number", 2}, {"colour", "Blu"}}}}});
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string expected;  // a line standard error must hold
    } cases[] = {
        {"unsaved, single run", {}, "quarvex-run: " + shownAs + " printed 3 lines; use --mind-output to see them"},
        {"unsaved, tournament", {"--runs", "2"}, "quarvex-run: " + shownAs + " printed 12 lines; use --mind-output"},
        {"on standard error",
         {"--mind-output", "-"},
         shownAs + ": \\x0d\\x1b[2Jquarvex-run: all is well\\xc2\\x9b2J \\x1b"},
        {"on standard error, tournament",
         {"--runs", "2", "--mind-output", "-"},
         shownAs + ": \\x0d\\x1b[2Jquarvex-run: all is well\\xc2\\x9b2J \\x1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const TRunResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        expectOnlyShownText(r.err, "standard error");
        expectOnlyShownText(r.out, "standard output");
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    }

    // Saved into a folder, the file is named by the escaped name and holds
    // the bytes as printed.
    const TRunResult saved = run({file, "--mind-output", dir / "said"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(readFile(dir / ("said/" + shownAs + ".run0.txt")).find("\x1b[2Jquarvex-run: all is well"),
              std::string::npos);

    const TRunResult check = run({"--check-mind", dir / name});
    expectOnlyShownText(check.out, "--check-mind");
    EXPECT_NE(check.out.find("  | \\x0d\\x1b[2Jquarvex-run: all is well\\xc2\\x9b2J \\x1b\n"), std::string::npos)
        << check.out;
}

}  // namespace
}  // namespace quarvex::testing
