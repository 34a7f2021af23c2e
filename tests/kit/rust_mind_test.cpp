// --new-mind --lang rust, built with cargo where it is installed: the mind
// builds offline, is valid, behaves as the C template does, and its brain
// block layout is checked against the header when it compiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "subprocess.h"
#include "temp_dir.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RustMind : public ::testing::Test {
protected:
    void SetUp() override {
        if (runProgram("/usr/bin/env", {"cargo", "--version"}).exitCode != 0)
            GTEST_SKIP() << "cargo is not installed (Debian: apt-get install cargo); the Rust kit is not built";
        const TRunResult r = runProgram(QUARVEX_RUN, {"--new-mind", "rusty", "--lang", "rust"}, dir.path().string());
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // cargo in the mind's folder, offline, with the header of this build.
    TRunResult cargoBuild() {
        return runProgram("/usr/bin/env",
                          {"QUARVEX_BRAIN_H=" BRAIN_HEADER, "CARGO_TARGET_DIR=target", "cargo", "build", "--release",
                           "--offline", "--quiet"},
                          (dir.path() / "rusty").string());
    }
    std::string library() const { return (dir.path() / "rusty/target/release/librusty.so").string(); }
    TTempDir dir;
};

TEST_F(RustMind, BuildsOfflineAndIsAValidMindWhoseStdCallsAreNotItsOwn) {
    const TRunResult built = cargoBuild();
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_FALSE(has(built.err, "warning")) << built.err;
    const TRunResult r = runProgram(QUARVEX_RUN, {"--check-mind", library()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(has(r.out, "other exports: none")) << r.out;
    EXPECT_TRUE(has(r.out, "calls the guard ends it for: none found")) << r.out;
    // What the standard library imports for itself is not the mind's.
    EXPECT_TRUE(has(r.out, "calls that fail under the guard: none found")) << r.out;
    EXPECT_TRUE(has(r.out, "wrote fwd 2, turnp 0.5, its memory")) << "as the C template does\n" << r.out;
}

// The same battle with the Rust mind and with the C template under one file
// name: every tick of the two traces alike.
TEST_F(RustMind, FightsExactlyAsTheCTemplateDoes) {
    ASSERT_EQ(cargoBuild().exitCode, 0);
    ASSERT_EQ(runProgram(QUARVEX_RUN, {"--new-mind", "cmind"}, dir.path().string()).exitCode, 0);
    fs::create_directories(dir.path() / "c");
    const TRunResult cc =
        runProgram(C_COMPILER, {"-std=c11", "-O2", "-ffp-contract=off", "-shared", "-fPIC", "-fvisibility=hidden",
                                "-I" BRAIN_HEADER_DIR, "-o", (dir.path() / "c/mine.so").string(),
                                (dir.path() / "cmind/cmind.c").string()});
    ASSERT_EQ(cc.exitCode, 0) << cc.err;
    dir.copy(library(), "rust/mine.so");
    // The generated battle, with the mind's library replaced.
    nlohmann::json battle = nlohmann::json::parse(readFile(dir / "rusty/battle.json"));
    battle["ticks"] = 300;
    battle["seed"] = 11;
    std::string traces[2];
    const char* folders[] = {"c", "rust"};
    for (int k = 0; k < 2; ++k) {
        battle["roster"][0]["plugin"] = (dir.path() / folders[k] / "mine.so").string();
        dir.write("battle.json", battle.dump());
        const std::string trace = dir / (std::string(folders[k]) + ".jsonl");
        const TRunResult r = runProgram(QUARVEX_RUN, {"battle.json", "--trace", trace}, dir.path().string());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        traces[k] = readFile(trace);
    }
    EXPECT_GT(traces[0].size(), 100000u);
    EXPECT_TRUE(traces[0] == traces[1]) << "the Rust mind fought otherwise than the C template";
}

TEST_F(RustMind, ALayoutThatDiffersFromTheHeaderDoesNotCompile) {
    const fs::path lib = dir.path() / "rusty/src/lib.rs";
    std::string code = readFile(lib.string());
    // sendist and col swapped: same size, wrong offsets.
    const std::string sendist = "    pub sendist: f32,", col = "    pub col: f32,";
    const auto a = code.find(sendist), b = code.find(col);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    code.replace(b, col.size(), sendist);
    code.replace(a, sendist.size(), col);
    dir.write("rusty/src/lib.rs", code);
    const TRunResult r = cargoBuild();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(has(r.err, "Brain does not match quarvex_brain.h")) << r.err;
}

}  // namespace
}  // namespace quarvex::testing
