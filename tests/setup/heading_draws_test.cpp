#include "setup/heading_draws.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quarvex {
namespace {

// The C library's own generator is the reference: population's must give
// its sequence for every seed, the signed reading of large seeds and the
// seed 0 (taken as 1) included.
TEST(HeadingDraws, GiveTheSequenceOfRandAfterSrand) {
    for (const unsigned seed :
         {0u, 1u, 2u, 1234u, 99u, 16807u, 127773u, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu}) {
        SCOPED_TRACE(seed);
        THeadingDraws draws(seed);
        std::srand(seed);
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(draws.next(), std::rand()) << "draw " << i;
    }
}

TEST(HeadingDraws, AreUntouchedByRandBetweenTheirDraws) {
    THeadingDraws draws(1234);
    std::srand(1234);
    const int first = std::rand(), second = std::rand();
    EXPECT_EQ(draws.next(), first);
    std::srand(5);
    for (int i = 0; i < 17; ++i) (void)std::rand();
    EXPECT_EQ(draws.next(), second);
}

}  // namespace
}  // namespace quarvex
