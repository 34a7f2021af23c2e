// quarvex-run on hostile or careless input: every refusal names the file or
// the option, exits 2, reads nothing without bound and runs no tick.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

// A refusal is one short line or two, however large the input.
constexpr std::size_t kLongestMessage = 600;

// Two plug-in files and one scenario that runs are set up afresh for each test, as GoogleTest
// builds a new fixture every time. The refusal tests can then change one thing, an option or a
// scenario file, and know that the rest is valid.
class BadInput : public RunnerTest {
protected:
    void SetUp() override {
        grellox("a.so");
        grellox("b.so");
        // Five ticks keep the accepted runs short. Good.json is also the file that the output
        // tests try to overwrite, so it needs a name that they can link to and look for in the
        // message.
        good = scenario({{"ticks", 5}, {"roster", {{{"plugin", "a.so"}, {"number", 2}}}}}, "good.json");
    }
    std::string good;
};

// Each case breaks one scenario in one way and lists the words its refusal must hold: the file,
// the place inside it and the reason.
TEST_F(BadInput, ScenarioFilesThatCannotBeReadSafely) {
    // A valid entry, spliced into the texts whose fault lies elsewhere, so that a missing or
    // broken roster cannot be the cause of the refusal.
    const std::string entry = R"({"plugin": "a.so", "number": 1})";
    const struct {
        const char* what;
        // The file is written only when the loop reaches the case. Two cases share deep.json and
        // two share big.json, so writing them all up front would leave the first of each pair with
        // the other's text.
        std::function<std::string()> make;  // writes the scenario, returns its path
        std::vector<std::string> expected;
    } cases[] = {
        {"nested 100,000 deep",
         [&] {
             // The place is expected as roster[0][0], but a path with an index for every bracket
             // would run far beyond kLongestMessage, so the message has to cut it.
             return dir.write("deep.json",
                              R"({"roster": )" + std::string(100000, '[') + std::string(100000, ']') + "}");
         },
         {"deep.json", "roster[0][0]", "nested deeper than 64"}},
        {"nested deep in an entry's field",
         [&] {
             // Each pass wraps the value once more: 1, then {"x": 1}, then {"x": {"x": 1}}, up to
             // 200 levels. The nesting starts below a named field, so the path has to show
             // roster[1].number.x and not only indexes.
             std::string value = "1";
             for (int i = 0; i < 200; ++i) value = R"({"x": )" + value + "}";
             return dir.write("deep.json",
                              R"({"roster": [)" + entry + R"(, {"plugin": "b.so", "number": )" + value + "}]}");
         },
         {"deep.json", "roster[1].number.x", "nested deeper than 64"}},
        {"width beyond a double",
         [&] { return dir.write("big.json", R"({"width": 1e400, "roster": [)" + entry + "]}"); },
         {"big.json", "field \"width\"", "1e400", "too large"}},
        {"energy beyond a double",
         [&] {
             // This is valid JSON, but the largest double is about 1.8e308. The message must quote
             // -1e999 as it was written, which cannot be recovered once the number has turned into
             // an infinity.
             return dir.write("big.json", R"({"roster": [)" + entry + R"(, {"plugin": "b.so", "energy": -1e999}]})");
         },
         {"big.json", "roster[1]", "field \"energy\"", "-1e999", "too large"}},
        {"/dev/zero", [] { return std::string("/dev/zero"); }, {"/dev/zero", "larger than 16 MiB"}},
        {"a 10 GB file, sparse",
         [&] {
             const std::string path = dir / "huge.json";
             // The file must exist first, because resize_file changes a file and does not create
             // one.
             dir.write("huge.json", "");
             // The size is 10,737,418,240 bytes, which overflows an int, hence the uintmax_t.
             // Growing a file this way leaves a hole where the file system supports it, so the
             // test needs next to no disk space.
             fs::resize_file(path, uintmax_t{10} << 30);
             return path;
         },
         {"huge.json", "larger than 16 MiB"}},
        {"one byte beyond 16 MiB",
         [&] {
             const std::string text = R"({"roster": [)" + entry + "]}";
             // Spaces after the closing brace are valid JSON, so the length is the only thing to
             // refuse: 16,777,217 bytes, one more than 16 MiB.
             return dir.write("pad.json", text + std::string((16 << 20) + 1 - text.size(), ' '));
         },
         {"pad.json", "larger than 16 MiB"}},
        {"a folder",
         [&] {
             fs::create_directories(dir.path() / "sub");
             return (dir.path() / "sub").string();
         },
         {"sub", "a folder"}},
        {"a long unknown key",
         [&] {
             // The key has 1,048,576 letters. Only its start is expected in the message, and the
             // length check in the loop shows that the rest was cut.
             return dir.write("key.json", "{\"" + std::string(1 << 20, 'k') + R"(": 1, "roster": [)" + entry + "]}");
         },
         {"key.json", "unknown field \"kkkk"}},
        {"a long plug-in path",
         [&] { return dir.write("long.json", R"({"roster": [{"plugin": ")" + std::string(1 << 20, 'p') + "\"}]}"); },
         {"long.json", "roster[0]", "\"plugin\""}},
        {"a long list as the width",
         [&] {
             // One 0 and then 100,000 more make the 100001 values that the message must count. It
             // has to give the count in place of the list, which would not fit.
             std::string list = "[0";
             for (int i = 0; i < 100000; ++i) list += ",0";
             return dir.write("list.json", R"({"width": )" + list + R"(], "roster": [)" + entry + "]}");
         },
         {"list.json", "field \"width\"", "100001 values"}},
        {"a plug-in path with a NUL",
         [&] { return dir.write("nul.json", R"({"roster": [{"plugin": "a.so\u0000.txt"}]})"); },
         {"nul.json", "roster[0]", "\"plugin\"", "NUL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.make();
        // A trace is asked for only as a witness: if a tick had run, never.jsonl would exist.
        const TRunResult r = run({file, "--trace", dir / "never.jsonl"});
        EXPECT_EQ(r.exitCode, 2) << r.err.substr(0, kLongestMessage);
        EXPECT_EQ(r.out, "");
        // Output on failure is cut to the same length, so a message that repeats a huge input does
        // not flood the test log.
        EXPECT_LT(r.err.size(), kLongestMessage) << r.err.substr(0, kLongestMessage);
        for (const auto& part : c.expected)
            EXPECT_NE(r.err.find(part), std::string::npos) << part << " in: " << r.err.substr(0, kLongestMessage);
        EXPECT_FALSE(fs::exists(dir / "never.jsonl"));
    }
    // At the limit itself the file is read.
    const std::string text = R"({"ticks": 1, "roster": [)" + entry + "]}";
    // Exactly 16,777,216 bytes, padded as in pad.json above. The two files together pin the limit
    // to the byte: 16 MiB is read and one byte more is refused.
    const std::string atLimit = dir.write("limit.json", text + std::string((16 << 20) - text.size(), ' '));
    const TRunResult r = run({atLimit});
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, kLongestMessage);
}

TEST_F(BadInput, MindTimeoutIsFiniteAndInRange) {
    // NaN compares false with everything, so a check that only asks whether the value is below the
    // minimum or above the maximum would let it pass. 0.0009 and 3600.5 lie just outside the
    // range, 1e-300 is positive but far too small, and the long row of digits is still a finite
    // double.
    for (const char* value : {"nan", "-nan", "inf", "-inf", "0", "-1", "0.0009", "1e-300", "3600.5", "1e300",
                              "179769313486231570814527423731704356798070567525844996598917476803157260780028538760"}) {
        SCOPED_TRACE(value);
        const TRunResult r = run({good, "--mind-timeout", value});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--mind-timeout"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("from 0.001 to 3600"), std::string::npos) << r.err;
        EXPECT_LT(r.err.size(), 200u) << r.err;
    }
    // Both ends of the range belong to it, so 0.001 and 3600 must be accepted.
    for (const char* value : {"0.001", "0.5", "3600"}) {
        SCOPED_TRACE(value);
        const TRunResult r = run({good, "--mind-timeout", value});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// Output over an input would destroy the scenario or a library in use; the
// same file by another name is still the same file.
TEST_F(BadInput, OutputThatWouldOverwriteAnInputIsRefused) {
    // ASSERT, because without the links the cases below would name files that do not exist and
    // would test nothing.
    ASSERT_EQ(symlink((dir / "good.json").c_str(), (dir / "link.json").c_str()), 0);
    // A hard link has no target to resolve: hard.so and a.so are two equal names of one file.
    // Comparing paths cannot show that, only comparing the files themselves.
    ASSERT_EQ(link((dir / "a.so").c_str(), (dir / "hard.so").c_str()), 0);
    fs::create_directory(dir / "folder");
    // An ordinary file that is no input. It is there to show that a refused run leaves its old
    // content alone when the trace and the results both name it.
    dir.write("old.json", "earlier results");
    // Each case gives only the options that follow the scenario. In the new.json case neither
    // output exists yet, so the clash can be seen only from the paths, which are spelled
    // differently on purpose.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } cases[] = {
        {"results over the scenario", {"--results", good}, {"--results", "good.json", "the scenario"}},
        {"results over the scenario by a link", {"--results", dir / "link.json"}, {"--results", "the scenario"}},
        {"results over a plug-in", {"--results", dir / "a.so"}, {"--results", "roster[0]", "a.so"}},
        {"results over a plug-in by a hard link", {"--results", dir / "hard.so"}, {"--results", "roster[0]"}},
        {"results onto a folder", {"--results", dir / "folder"}, {"--results", "a folder"}},
        {"results onto a device", {"--results", "/dev/null"}, {"--results", "not a regular file"}},
        {"trace over the scenario", {"--trace", dir / "./good.json"}, {"--trace", "the scenario"}},
        {"trace over a plug-in", {"--trace", dir / "hard.so"}, {"--trace", "roster[0]"}},
        {"trace and results in one file",
         {"--trace", dir / "old.json", "--results", dir / "sub/../old.json"},
         {"--results", "--trace"}},
        {"trace and results in one new file",
         {"--trace", dir / "new.json", "--results", dir / "./new.json"},
         {"--results", "--trace"}},
        {"tournament results over the scenario",
         {"--runs", "2", "--results", dir / "link.json"},
         {"--results", "the scenario"}},
    };
    // Both inputs are read before the first run and compared after every case, so damage is
    // reported under the case that did it.
    const std::string scenarioText = readFile(good);
    const std::string library = readFile(dir / "a.so");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {good};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRunResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        for (const auto& part : c.expected) EXPECT_NE(r.err.find(part), std::string::npos) << part << " in: " << r.err;
        EXPECT_EQ(readFile(good), scenarioText);
        EXPECT_EQ(readFile(dir / "a.so"), library);
        EXPECT_EQ(readFile(dir / "old.json"), "earlier results");
        // The refusal has to come before either output is opened, as opening it for writing would
        // already create an empty file.
        EXPECT_FALSE(fs::exists(dir / "new.json"));
    }
}

}  // namespace
}  // namespace quarvex::testing
