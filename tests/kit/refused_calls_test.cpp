// Which imports the guard's sandbox would end a mind for.
#include <gtest/gtest.h>

#include "kit/refused_calls.h"

namespace quarvex {
namespace {

TEST(RefusedCalls, ImportsThatReachPastTheSandboxAreNamedWithWhatTheyDo) {
    const std::vector<std::string> imports = {"memcpy", "open",  "sinf",   "fork",   "printf",
                                              "socket", "__open_2", "malloc", "kill", "nanosleep"};
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"open", "opens files"},
        {"fork", "starts processes or threads"},
        {"socket", "uses the network"},
        {"__open_2", "opens files"},
        {"kill", "reaches other processes or waits"},
        {"nanosleep", "reaches other processes or waits"},
    };
    const std::vector<TRefusedCall> found = refusedCalls(imports);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].name, expected[i].first);
        EXPECT_EQ(found[i].what, expected[i].second);
    }
}

TEST(RefusedCalls, WhatTheSandboxLetsThroughIsNotNamed) {
    // Memory, the clock, maths and writing to standard output are allowed.
    EXPECT_TRUE(refusedCalls({"malloc", "free", "clock_gettime", "sqrtf", "printf", "puts", "abort"}).empty());
}

}  // namespace
}  // namespace quarvex
