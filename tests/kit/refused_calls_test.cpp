// Which imports the guard's sandbox would end a mind for.
#include <gtest/gtest.h>

#include "kit/refused_calls.h"

namespace quarvex {
namespace {

// Feeds lists of import names to refusedCalls and checks which ones come back, in what order, with
// which wording and with which ends flag. The first test mixes names that are reported with names
// that are not, the second passes only names that must give an empty result.
TEST(RefusedCalls, ImportsThatReachPastTheSandboxAreNamedWithWhatTheyDo) {
    const std::vector<std::string> imports = {"memcpy",   "open",   "sinf", "fork",   "printf",        "socket",
                                              "__open_2", "malloc", "kill", "execvp", "pthread_create"};
    const struct {
        const char* name;
        const char* what;
        bool ends;
    } expected[] = {
        {"open", "opens files", false},
        {"fork", "starts processes or programs", true},
        {"socket", "uses the network or devices", false},
        {"__open_2", "opens files", false},
        {"kill", "reaches other processes", true},
        {"execvp", "starts processes or programs", true},
        {"pthread_create", "starts threads", false},
    };
    const std::vector<TRefusedCall> found = refusedCalls(imports);
    // Has to hold before the loop may index expected by positions in found. Of the eleven imports,
    // memcpy, sinf, printf and malloc drop out, and the other seven keep the order in which they
    // were passed.
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].name, expected[i].name);
        EXPECT_EQ(found[i].what, expected[i].what);
        EXPECT_EQ(found[i].ends, expected[i].ends) << found[i].name;
    }
}

TEST(RefusedCalls, WhatTheSandboxLetsThroughIsNotNamed) {
    // Memory, sleeping, the clock, random numbers, maths and writing to
    // standard output are allowed.
    EXPECT_TRUE(
        refusedCalls({"malloc", "free", "nanosleep", "clock_gettime", "getrandom", "sqrtf", "printf", "puts", "abort"})
            .empty());
}

}  // namespace
}  // namespace quarvex
