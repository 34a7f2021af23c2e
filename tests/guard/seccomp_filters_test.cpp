// The worker's filters compiled once for many workers: each worker gets
// the programs unchanged through a sealed file, with its own process id
// where the compiler put a placeholder, and takes nothing it could not
// trust to be the program's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "plugin/guard/seccomp_filters.h"

namespace quarvex {
namespace {

bool sameProgram(const std::vector<sock_filter>& a, const std::vector<sock_filter>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].code != b[k].code || a[k].jt != b[k].jt || a[k].jf != b[k].jf || a[k].k != b[k].k) return false;
    }
    return true;
}

// Where the two programs differ, the process's own id stands in the one
// for this process.
int idsPutIn(const std::vector<sock_filter>& compiled, const std::vector<sock_filter>& mine) {
    int put = 0;
    for (std::size_t k = 0; k < compiled.size(); ++k) {
        if (compiled[k].k == mine[k].k) continue;
        EXPECT_EQ(mine[k].k, static_cast<uint32_t>(getpid())) << "instruction " << k;
        EXPECT_EQ(mine[k].code, compiled[k].code);
        ++put;
    }
    return put;
}

TEST(CompiledFilters, EachWorkerGetsThemWithItsOwnId) {
    const std::optional<TCompiledFilters> compiled = compileFilters();
    ASSERT_TRUE(compiled.has_value());
    ASSERT_FALSE(compiled->load.empty());
    ASSERT_FALSE(compiled->mind.empty());

    const int fd = filtersFile(*compiled);
    ASSERT_GE(fd, 0);
    const std::optional<TCompiledFilters> read = readFiltersFile(fd);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(sameProgram(read->load, compiled->load));
    EXPECT_TRUE(sameProgram(read->mind, compiled->mind));
    // Nobody can change the programs once the file is made.
    const char junk[8] = {};
    EXPECT_LT(pwrite(fd, junk, sizeof junk, 0), 0);
    close(fd);

    const std::optional<TCompiledFilters> mine = forThisProcess(*read);
    ASSERT_TRUE(mine.has_value());
    ASSERT_EQ(mine->load.size(), compiled->load.size());
    ASSERT_EQ(mine->mind.size(), compiled->mind.size());
    EXPECT_GE(idsPutIn(compiled->load, mine->load), 1);
    EXPECT_GE(idsPutIn(compiled->mind, mine->mind), 1);
}

TEST(CompiledFilters, WhatCannotBeTrustedIsRefused) {
    // A file that could still change: the shared area itself, say, which
    // a worker once found where the filters should have been.
    const int open = memfd_create("not-sealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(open, 0);
    const uint32_t counts[2] = {1, 1};
    const sock_filter ret{0x06, 0, 0, 0x7fff0000};
    ASSERT_EQ(write(open, counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
    ASSERT_EQ(write(open, &ret, sizeof ret), static_cast<ssize_t>(sizeof ret));
    ASSERT_EQ(write(open, &ret, sizeof ret), static_cast<ssize_t>(sizeof ret));
    EXPECT_FALSE(readFiltersFile(open).has_value());
    // Sealed, the same bytes are taken as they are.
    ASSERT_EQ(fcntl(open, F_ADD_SEALS, F_SEAL_WRITE), 0);
    const std::optional<TCompiledFilters> taken = readFiltersFile(open);
    ASSERT_TRUE(taken.has_value());
    // But a program with no place for the worker's id is no program of
    // compileFilters: the worker compiles its own instead.
    EXPECT_FALSE(forThisProcess(*taken).has_value());
    close(open);

    // Cut short or empty: nothing.
    const int shortFile = memfd_create("short", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(shortFile, 0);
    const uint32_t tooMany[2] = {5, 5};
    ASSERT_EQ(write(shortFile, tooMany, sizeof tooMany), static_cast<ssize_t>(sizeof tooMany));
    ASSERT_EQ(fcntl(shortFile, F_ADD_SEALS, F_SEAL_WRITE), 0);
    EXPECT_FALSE(readFiltersFile(shortFile).has_value());
    close(shortFile);
}

}  // namespace
}  // namespace quarvex
