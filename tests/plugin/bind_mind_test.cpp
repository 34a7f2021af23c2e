/*
 * Runs bindMind on real files and real shared libraries, checking both the binding it returns and
 * the messages it reports. Each test starts with an empty recorder and a temporary folder for
 * files that must fail to bind. The last test goes on to call bound minds through a host and reads
 * the results back from the robots' brains.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plugin/bind_mind.h"

namespace quarvex {
namespace {

namespace fs = std::filesystem;

struct Message {
    std::string text, caption;
    bool operator==(const Message&) const = default;
};

// Keeps messages in the order shown, so comparing the whole list catches an extra report as well
// as a missing one.
class RecordingMessages : public TMessages {
public:
    void showMessage(const std::string& text, const std::string& caption) override { shown.push_back({text, caption}); }
    std::vector<Message> shown;
};

class BindMind : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("quarvex_bind_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path textFile(const std::string& name) {
        const fs::path p = dir / name;
        // The unnamed stream closes at the end of this statement, so the text is written before
        // the path is returned.
        std::ofstream(p) << "not a library\n";
        return p;
    }
    fs::path dir;
    RecordingMessages messages;
};

TEST_F(BindMind, WhatIsNotAPluginIsReportedWithItsFileName) {
    struct Case {
        std::string path, name;
    };
    // The folder's label differs from its path, which shows that the message carries the name
    // passed in.
    const std::vector<Case> cases = {
        {textFile("readme.dll").string(), "readme.dll"},
        {(dir / "missing.so").string(), "missing.so"},
        {UPPER_MIND_PATH, "upper_mind.so"},
        {dir.string(), "a folder"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        EXPECT_FALSE(bindMind(c.path, c.name, messages).has_value()) << c.name;
        // The wording is spelled out here, so a change to the constant used further down would
        // fail this test.
        EXPECT_EQ(messages.shown, (std::vector<Message>{{"La dll su riportata non e' di tipo Quarvex!", c.name}}))
            << c.name;
    }
}

TEST_F(BindMind, AGoodLibraryBindsOnceAndForAll) {
    const auto first = bindMind(COUNTING_MIND_PATH, "counting_mind.so", messages);
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(first->lib, nullptr);
    ASSERT_NE(first->mindfn, nullptr);
    EXPECT_TRUE(messages.shown.empty());

    QuarvexBrain brain{};
    first->mindfn(&brain);
    const int32_t afterFirst = brain.memory[0].i;
    // The counter lives in the library and may already have been raised by an earlier test in this
    // process, so only a lower bound holds. If this call gives 4, the next must give 5.
    EXPECT_GE(afterFirst, 1);

    // A second bind reaches the same loaded copy: same handle, same entry,
    // and the library's own variable carries over.
    const auto second = bindMind(COUNTING_MIND_PATH, "counting_mind.so", messages);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first);
    second->mindfn(&brain);
    EXPECT_EQ(brain.memory[0].i, afterFirst + 1);
    EXPECT_EQ(brain.fwd, 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BindMind, ABadEntryDoesNotStopTheNextOne) {
    const std::string bad = textFile("broken.dll").string();
    const auto a = bindMind(bad, "broken.dll", messages);
    const auto b = bindMind(COUNTING_MIND_PATH, "counting_mind.so", messages);
    EXPECT_FALSE(a.has_value());
    EXPECT_TRUE(b.has_value());
    EXPECT_EQ(messages.shown, (std::vector<Message>{{kNotAPluginMessage, "broken.dll"}}));
}

TEST_F(BindMind, ABareFileNameIsLookedUpInTheWorkingFolder) {
    const fs::path lib(COUNTING_MIND_PATH);
    const fs::path before = fs::current_path();
    fs::current_path(lib.parent_path());
    const auto bound = bindMind(lib.filename().string(), lib.filename().string(), messages);
    // The working folder belongs to the whole process. It is restored before the first ASSERT,
    // which could otherwise return early and leave later tests in the wrong folder.
    fs::current_path(before);
    ASSERT_TRUE(bound.has_value());
    const auto byPath = bindMind(COUNTING_MIND_PATH, "counting_mind.so", messages);
    ASSERT_TRUE(byPath.has_value());
    EXPECT_EQ(*bound, *byPath);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BindMind, InProcessHostBindsAndCallsTheMinds) {
    TInProcessMinds host;
    const auto binding = host.bindMind(COUNTING_MIND_PATH, "counting_mind.so", messages);
    ASSERT_TRUE(binding.has_value());
    EXPECT_FALSE(host.bindMind(UPPER_MIND_PATH, "upper_mind.so", messages).has_value());
    EXPECT_EQ(messages.shown.size(), 1u);

    auto world = std::make_unique<TWorld>();
    for (int i = 0; i < 3; ++i) {
        world->robots[i].colour = 0x0000FF;
        world->robots[i].lib = binding->lib;
        world->robots[i].mindfn = binding->mindfn;
    }
    // With src set, robot 1's mind is not called: its fwd stays 0 and the shared counter does not
    // advance, so counts of 5 and 6 would go to robots 0 and 2.
    world->robots[1].src = true;
    host.callMinds(*world);
    EXPECT_EQ(world->robots[0].brain.fwd, 1);
    EXPECT_EQ(world->robots[1].brain.fwd, 0);
    EXPECT_EQ(world->robots[2].brain.fwd, 1);
    // Table order: robot 2 was called right after robot 0.
    EXPECT_EQ(world->robots[2].brain.memory[0].i, world->robots[0].brain.memory[0].i + 1);
}

}  // namespace
}  // namespace quarvex
