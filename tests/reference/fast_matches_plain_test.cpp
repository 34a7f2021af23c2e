// The engine's vision and move test skip work whose outcome cannot matter.
// On random tables, with the awkward cases made common (robots on the same
// spot or touching, the 0/6.28 seam, headings outside 0..6.28, near and far
// best sightings), they must give exactly what the plain reading gives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/motion.h"
#include "engine/tick.h"
#include "engine/vision_paths.h"
#include "plain_tick.h"
#include "world_diff.h"

namespace quarvex::reference {
namespace {

class RandomTables {
public:
    explicit RandomTables(uint32_t seed) : rng_(seed) {}

    float pick(std::initializer_list<float> values) {
        std::uniform_int_distribution<size_t> d(0, values.size() - 1);
        return values.begin()[d(rng_)];
    }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    float heading() {
        switch (integer(0, 9)) {
        case 0: return pick({0.0f, 6.28f, static_cast<float>(6.28), 0.8f, 5.48f, 0.1f, 5.9f, 3.14f, 1.57f, 4.71f});
        case 1: return uniform(-7.0f, 14.0f);  // left outside 0..6.28 by large turns
        case 2: return pick({std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f});
        case 3: return static_cast<float>(integer(0, 360) * 6.28 / 360);
        default: return uniform(0.0f, 6.28f);
        }
    }

    // Positions on a coarse grid make exact ties, shared rows and columns,
    // squares touching at exactly 10 pixels and robots on the same spot.
    float coordinate(float lo, float hi) {
        if (chance(0.6)) return std::floor(uniform(lo, hi) / 5.0f) * 5.0f;
        return uniform(lo, hi);
    }

    void fill(TWorld& world, int n, float width, float height) {
        for (int k = 0; k < n; ++k) {
            TRobot& r = world.robots[k];
            r.reset();
            r.colour = integer(1, 0xFFFFFF);
            r.name = "kind" + std::to_string(integer(0, 3));
            r.x = coordinate(0.0f, width);
            r.y = coordinate(0.0f, height);
            if (k > 0 && chance(0.05)) {  // exactly on another robot
                r.x = world.robots[k - 1].x;
                r.y = world.robots[k - 1].y;
            }
            r.heading = heading();
            r.cosdir = static_cast<float>(std::cos(static_cast<double>(r.heading)));
            r.sindir = static_cast<float>(std::sin(static_cast<double>(r.heading)));
            r.energy = uniform(-5.0f, 1200.0f);
            r.src = chance(0.1);
            r.bestd2 = chance(0.7) ? 50000.0f : std::floor(uniform(0.0f, 60000.0f));
            if (chance(0.05)) r.bestd2 = 0.0f;
        }
        for (int k = n; k < kSlots; ++k) world.robots[k].reset();
    }

private:
    std::mt19937 rng_;
};

struct TableShape {
    int robots;
    float width;
    float height;
};

class FastMatchesPlain : public ::testing::TestWithParam<TableShape> {};

TEST_P(FastMatchesPlain, VisionGivesTheSameSightings) {
    const TableShape shape = GetParam();
    auto fast = std::make_unique<TWorld>();
    auto plain = std::make_unique<TWorld>();
    auto table = std::make_unique<TWorld>();
    // The tick's choice, and each path on its own (the wide one where the
    // processor has it).
    struct Path {
        const char* name;
        void (*run)(TWorld&);
    };
    std::vector<Path> paths{{"tick's choice", vision}, {"pairs", visionPairs}};
    if (wideVisionSupported()) paths.push_back({"wide", visionWide});
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        RandomTables random(seed * 7919u + static_cast<uint32_t>(shape.robots));
        random.fill(*table, shape.robots, shape.width, shape.height);
        *plain = *table;
        plainVision(*plain);
        for (const Path& path : paths) {
            *fast = *table;
            path.run(*fast);
            ASSERT_EQ(firstDifference(*fast, *plain), "") << path.name << ", seed " << seed;
        }
    }
}

TEST_P(FastMatchesPlain, MoveTestGivesTheSameAnswer) {
    const TableShape shape = GetParam();
    auto world = std::make_unique<TWorld>();
    const TSize client{static_cast<int32_t>(shape.width), static_cast<int32_t>(shape.height)};
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        RandomTables random(seed * 104729u + static_cast<uint32_t>(shape.robots));
        random.fill(*world, shape.robots, shape.width, shape.height);
        TMoveIndex index;
        index.build(*world);
        for (int m = 0; m < 400; ++m) {
            const TRobot& mover = world->robots[random.integer(0, shape.robots - 1)];
            // Short moves like the sample mind's, exact 10-pixel gaps to a
            // neighbour, and long jumps that pass over robots.
            const float step = random.pick({2.0f, 5.0f, 10.0f, 15.0f, 0.5f, 40.0f, 300.0f});
            const float angle = random.heading();
            float nx = mover.x + step * static_cast<float>(std::cos(static_cast<double>(angle)));
            float ny = mover.y + step * static_cast<float>(std::sin(static_cast<double>(angle)));
            if (random.chance(0.3)) {
                const TRobot& other = world->robots[random.integer(0, shape.robots - 1)];
                nx = other.x + random.pick({-10.0f, 10.0f, -9.5f, 9.999f, 0.0f});
                ny = other.y + random.pick({-10.0f, 10.0f, 10.001f, 0.0f});
            }
            ASSERT_EQ(moveAllowed(*world, mover.x, mover.y, nx, ny, client, &index),
                      plainMoveAllowed(*world, mover.x, mover.y, nx, ny, client))
                << "seed " << seed << " move " << m;
            ASSERT_EQ(moveAllowed(*world, mover.x, mover.y, nx, ny, client),
                      plainMoveAllowed(*world, mover.x, mover.y, nx, ny, client));
        }
    }
}

// A mind that writes random commands: moves of every length and sign,
// turns, attacks, signals, colour changes, and now and then a senid of its own.
// Its random numbers live in its own memory word, so the same block always
// gives the same commands.
void randomMind(void* block) {
    auto* b = static_cast<QuarvexBrain*>(block);
    uint32_t& state = b->memory[0].u;
    if (state == 0) state = std::bit_cast<uint32_t>(b->nrg) ^ 0x9E3779B9u;
    auto roll = [&](int n) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state % static_cast<uint32_t>(n));
    };
    b->fwd = roll(4) == 0 ? roll(30) - 5 : 2;
    b->back = roll(6) == 0 ? roll(20) : b->back;
    b->strafep = roll(5) == 0 ? roll(12) - 2 : 0;
    b->strafem = roll(5) == 0 ? roll(12) : b->strafem;
    b->turnp = roll(3) == 0 ? static_cast<float>(roll(100)) / 60.0f : 0.0f;
    b->turnm = roll(4) == 0 ? static_cast<float>(roll(100)) / 40.0f : b->turnm;
    b->act = roll(3) == 0 ? -1 : (roll(6) == 0 ? roll(9) - 4 : 0);
    b->newcol = roll(20) == 0 ? roll(0xFFFFFF) + 1 : 0;
    if (roll(50) == 0) b->senid = static_cast<float>(roll(260) - 30);
}

TEST_P(FastMatchesPlain, WholeTicksStayIdentical) {
    const TableShape shape = GetParam();
    auto fast = std::make_unique<TWorld>();
    auto plain = std::make_unique<TWorld>();
    RandomTables random(static_cast<uint32_t>(shape.robots) * 31u);
    random.fill(*fast, shape.robots, shape.width, shape.height);
    for (int k = 0; k < shape.robots; ++k) {
        fast->robots[k].mindfn = randomMind;
        fast->robots[k].bestd2 = 50000.0f;
        fast->robots[k].energy = random.uniform(50.0f, 3000.0f);
    }
    fast->arena = {0, 25, static_cast<int32_t>(shape.width), static_cast<int32_t>(shape.height)};
    *plain = *fast;
    TFrame fastFrame, plainFrame;
    TDirectMinds minds;
    for (int tick = 1; tick <= 300; ++tick) {
        const bool fastEnded = runTick(*fast, fastFrame, minds);
        const bool plainEnded = plainClockTimer(*plain, plainFrame, minds);
        ASSERT_EQ(fastEnded, plainEnded) << "tick " << tick;
        ASSERT_EQ(firstDifference(*fast, *plain), "") << "tick " << tick;
        if (fastEnded) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, FastMatchesPlain,
                         ::testing::Values(TableShape{2, 60.0f, 60.0f}, TableShape{12, 120.0f, 90.0f},
                                           TableShape{60, 514.0f, 344.0f}, TableShape{200, 514.0f, 344.0f},
                                           TableShape{200, 1200.0f, 900.0f}, TableShape{200, 60.0f, 60.0f}));

}  // namespace
}  // namespace quarvex::reference

namespace quarvex::reference {
namespace {

TEST(MoveIndex, FollowsMovesAndAgreesWithTheScanOnOddPositions) {
    // Robots level with the mover, exactly 10 apart, on NaN or infinite
    // positions: the index (its own copies of the positions, moved in place)
    // and the plain scan of the table must agree on every move test, also
    // after robots have moved through the index.
    auto world = std::make_unique<TWorld>();
    for (int k = 0; k < kSlots; ++k) world->robots[k].reset();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float xs[] = {100, 110, 100, 90, nan, 120, inf, 100.5f, 300, -inf};
    const float ys[] = {100, 100, 110, 95, 100, nan, 100, 99.5f, 300, 50};
    const int n = static_cast<int>(std::size(xs));
    for (int k = 0; k < n; ++k) {
        world->robots[k].colour = k + 1;
        world->robots[k].x = xs[k];
        world->robots[k].y = ys[k];
    }
    const TSize client{514, 344};
    TMoveIndex index;
    index.build(*world);
    const float steps[] = {-12, -10, -9.5f, -2, 0, 2, 9.5f, 10, 12};
    const auto checkAll = [&](const char* when) {
        for (int k = 0; k < n; ++k)
            for (const float sx : steps)
                for (const float sy : steps) {
                    const TRobot& r = world->robots[k];
                    ASSERT_EQ(moveAllowed(*world, r.x, r.y, r.x + sx, r.y + sy, client, &index),
                              plainMoveAllowed(*world, r.x, r.y, r.x + sx, r.y + sy, client))
                        << when << ": robot " << k << " by " << sx << ", " << sy;
                }
    };
    checkAll("as placed");
    // Move robots through the index, far and near, then ask again.
    const float to[][2] = {{200, 200}, {100, 120}, {95, 100}, {400, 40}};
    for (int k = 0; k < 4; ++k) {
        world->robots[k].x = to[k][0];
        world->robots[k].y = to[k][1];
        index.moved(k, to[k][0], to[k][1]);
    }
    checkAll("after moves");
}

}  // namespace
}  // namespace quarvex::reference
