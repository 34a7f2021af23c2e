// Both ways the engine runs vision (pair by pair, and seer by seer over wide
// lanes when the processor has them) against the plain reading, on tables
// made to hit what could tell them apart: ties met in the same lane and in
// different lanes, directions exactly on the cone's edges and in the band the
// dot-product test leaves undecided, the slivers by the 0/6.28 seam, and
// random tables.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/vision_paths.h"
#include "plain_tick.h"
#include "world_diff.h"

namespace quarvex::reference {
namespace {

struct VisionPath {
    const char* name;
    void (*run)(TWorld&);
};

std::vector<VisionPath> enginePaths() {
    std::vector<VisionPath> paths{{"pairs", visionPairs}};
    if (wideVisionSupported()) paths.push_back({"wide", visionWide});
    return paths;
}

struct Spot {
    float x;
    float y;
    float heading;
};

std::unique_ptr<TWorld> tableOf(const std::vector<Spot>& spots) {
    auto world = std::make_unique<TWorld>();
    for (int k = 0; k < kSlots; ++k) world->robots[k].reset();
    for (size_t k = 0; k < spots.size(); ++k) {
        TRobot& r = world->robots[k];
        r.colour = static_cast<int32_t>(k + 1);
        r.energy = 100.0f + static_cast<float>(k);
        r.x = spots[k].x;
        r.y = spots[k].y;
        r.heading = spots[k].heading;
        r.cosdir = static_cast<float>(std::cos(static_cast<double>(r.heading)));
        r.sindir = static_cast<float>(std::sin(static_cast<double>(r.heading)));
    }
    return world;
}

// Runs every engine path and the plain reading on copies of the table; each
// path must leave exactly what the plain reading leaves. Returns the plain result.
std::unique_ptr<TWorld> expectPathsMatchPlain(const TWorld& table, const std::string& label) {
    auto plain = std::make_unique<TWorld>(table);
    plainVision(*plain);
    for (const VisionPath& path : enginePaths()) {
        auto fast = std::make_unique<TWorld>(table);
        path.run(*fast);
        EXPECT_EQ(firstDifference(*fast, *plain), "") << path.name << ", " << label;
    }
    return plain;
}

float bearingOf(float dx, float dy) {
    if (dx == 0.0f) return static_cast<float>(dy > 0.0f ? 1.57 : 4.71);
    float b = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    if (b < 0.0f) b = static_cast<float>(b + 6.28);
    return b;
}

// A heading from which the robot at (dx, dy) lies at exactly `relative`
// (float subtraction), or NaN when no float heading gives it.
float headingFor(float bearing, float relative) {
    float h = bearing - relative;
    for (int step = 0; step < 64 && bearing - h != relative; ++step)
        h = std::nextafter(h, bearing - h > relative ? 10.0f : -10.0f);
    return bearing - h == relative ? h : std::nanf("");
}

TEST(VisionPaths, TiesGoToTheLowerSlotInOneLaneOrAcrossLanes) {
    // The seer at slot 0 looks down and right (heading 1.2) at two robots at
    // the same distance, 50: A at (+30, +40) and B at (+40, +30). Sorted by
    // x, A comes first; `fillers` robots between them in x (above the seer,
    // out of its cone) put B eight places after A, in A's lane, or not.
    struct Case {
        int fillers;
        bool aFirstSlot;  // A in the lower slot
    };
    for (const Case c : {Case{0, true}, Case{0, false}, Case{7, true}, Case{7, false}, Case{3, false}}) {
        std::vector<Spot> spots{{100, 100, 1.2f}};
        const Spot a{130, 140, 3.0f};
        const Spot b{140, 130, 3.0f};
        spots.push_back(c.aFirstSlot ? a : b);
        spots.push_back(c.aFirstSlot ? b : a);
        for (int f = 0; f < c.fillers; ++f) spots.push_back({131.0f + static_cast<float>(f), 60.0f, 3.0f});
        const std::string label = std::to_string(c.fillers) + " fillers, A in slot " + (c.aFirstSlot ? "1" : "2");
        const auto plain = expectPathsMatchPlain(*tableOf(spots), label);
        EXPECT_EQ(plain->robots[0].brain.senid, 1.0f) << label;
        EXPECT_EQ(plain->robots[0].bestd2, 2500.0f) << label;
    }
}

TEST(VisionPaths, EdgesOfTheConeAndTheUndecidedBand) {
    // A robot exactly on an edge of the cone (not seen) or one float inside
    // it (seen), nearer than a robot straight ahead. The edge lies in the
    // band the dot-product test cannot decide, so the exact bearing judges.
    // The seer is in slot 0 (direct bearing) or slot 1 (opposite bearing).
    const float in = std::nextafter(0.8f, 0.0f);
    struct Case {
        float relative;
        bool edgeSeen;
    };
    const Case cases[] = {{0.8f, false}, {-0.8f, false}, {in, true}, {-in, true}};
    const float dxs[] = {60.0f, 45.0f, -30.0f, 10.0f};
    const float dys[] = {35.0f, -50.0f, 41.0f, 70.0f};
    int tried = 0;
    for (const Case& c : cases) {
        for (int g = 0; g < 4; ++g) {
            for (const bool seerFirst : {true, false}) {
                const float dx = dxs[g], dy = dys[g];
                // The bearing the pair loop uses for the seer.
                const float direct = seerFirst ? bearingOf(dx, dy) : bearingOf(-dx, -dy);
                float bearing = direct;
                if (!seerFirst) {
                    bearing = static_cast<float>(direct + 3.14);
                    if (bearing > 6.28) bearing = static_cast<float>(bearing - 6.28);
                }
                const float heading = headingFor(bearing, c.relative);
                if (std::isnan(heading)) continue;
                ++tried;
                // A farther robot straight along the heading, surely inside.
                const Spot seer{300, 300, heading};
                const Spot edge{300 + dx, 300 + dy, 2.0f};
                const Spot ahead{300 + 150 * std::cos(heading), 300 + 150 * std::sin(heading), 2.0f};
                const std::vector<Spot> spots =
                    seerFirst ? std::vector<Spot>{seer, edge, ahead} : std::vector<Spot>{edge, seer, ahead};
                const int seerSlot = seerFirst ? 0 : 1;
                const int edgeSlot = seerFirst ? 1 : 0;
                const std::string label = "relative " + std::to_string(c.relative) + ", geometry " + std::to_string(g) +
                                          (seerFirst ? ", seer first" : ", seer second");
                const auto plain = expectPathsMatchPlain(*tableOf(spots), label);
                // (A heading pushed below 0 does not see the robot ahead:
                // its bearing lies across the seam.)
                const TBrain& seen = plain->robots[seerSlot].brain;
                EXPECT_EQ(seen.sendist < 50000.0f && seen.senid == static_cast<float>(edgeSlot), c.edgeSeen) << label;
            }
        }
    }
    EXPECT_GE(tried, 16);  // most geometries have a heading for every edge
}

TEST(VisionPaths, SeamSlivers) {
    // Headings near 0 and 6.28 with robots just either side of the seam:
    // tiny dy of either sign, seen by the lower and by the higher slot (the
    // opposite bearing adds 3.14, not pi, and can land just past 0).
    const float headings[] = {0.0f, 0.05f, 0.3f, 0.79f, 6.28f, 6.2f, 5.5f, 5.49f, static_cast<float>(6.28)};
    const float dys[] = {-3.0f, -0.2f, -0.05f, -0.001f, 0.0f, 0.001f, 0.05f, 0.2f, 3.0f};
    for (const float h : headings) {
        for (const float dy : dys) {
            for (const float dx : {100.0f, -100.0f}) {
                for (const bool seerFirst : {true, false}) {
                    const Spot seer{300, 300, h};
                    const Spot other{300 + dx, 300 + dy, h};
                    const std::vector<Spot> spots =
                        seerFirst ? std::vector<Spot>{seer, other} : std::vector<Spot>{other, seer};
                    expectPathsMatchPlain(*tableOf(spots), "heading " + std::to_string(h) + ", dx " +
                                                               std::to_string(dx) + ", dy " + std::to_string(dy));
                }
            }
        }
    }
}

TEST(VisionPaths, TableFullOfRobotsOnOneSpotAndOnAGrid) {
    // Many robots at the same distance: every tie rule at once, in every lane.
    std::vector<Spot> grid;
    for (int k = 0; k < 200; ++k)
        grid.push_back({100.0f + 10.0f * static_cast<float>(k % 20), 100.0f + 10.0f * static_cast<float>(k / 20),
                        static_cast<float>((k * 37) % 628) / 100.0f});
    expectPathsMatchPlain(*tableOf(grid), "grid");
    std::vector<Spot> heap(60, Spot{50, 50, 1.0f});
    for (size_t k = 0; k < heap.size(); ++k) heap[k].heading = static_cast<float>(k) * 0.1f;
    expectPathsMatchPlain(*tableOf(heap), "one spot");
}

TEST(VisionPaths, ASmallerTableAfterALargerOne) {
    // Each path keeps its working tables from one call to the next: a table
    // of a few robots after a full one must not see what the full one left
    // behind, whatever the size (a block reaches past the last robot for
    // some sizes and not for others). The few robots stand in a column on
    // the left edge, all facing right across where the full table's robots
    // stood, and see nothing: none lies in another's cone.
    std::vector<Spot> full;
    for (int k = 0; k < 200; ++k)
        full.push_back({10.0f + static_cast<float>((k * 53) % 190), 40.0f + static_cast<float>((k * 29) % 290),
                        static_cast<float>((k * 41) % 628) / 100.0f});
    for (const int size : {2, 3, 7, 8, 9, 15, 16, 17, 40}) {
        expectPathsMatchPlain(*tableOf(full), "full table before " + std::to_string(size));
        std::vector<Spot> few;
        for (int k = 0; k < size; ++k) few.push_back({5.0f, 40.0f + static_cast<float>(7 * k), 0.0f});
        const auto plain = expectPathsMatchPlain(*tableOf(few), std::to_string(size) + " robots after the full table");
        for (int k = 0; k < size; ++k) EXPECT_EQ(plain->robots[k].bestd2, kNoSighting) << size << " robots";
    }
}

TEST(VisionPaths, TablesOffTheUsualGround) {
    // Positions no battle makes: left of x 0, far to the right, not finite.
    // The wide path cannot sort such a table by column and must still agree.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* what;
        float x;
        float y;
    };
    const Case cases[] = {{"left of 0", -40.0f, 120.0f},   {"far right", 70000.0f, 100.0f},
                          {"x NaN", nan, 100.0f},          {"y NaN", 120.0f, nan},
                          {"x infinite", inf, 100.0f},     {"y infinite", 110.0f, -inf},
                          {"on the 0 line", 0.0f, 130.0f}, {"just below 65536", 65535.99f, 100.0f}};
    for (const Case& c : cases) {
        std::vector<Spot> spots{{100, 100, 1.0f}, {c.x, c.y, 4.0f}, {130, 140, 3.5f}, {60, 60, 0.5f}};
        for (int k = 0; k < 12; ++k)
            spots.push_back({20.0f + 15.0f * static_cast<float>(k), 90.0f + static_cast<float>(k % 3) * 20.0f,
                             static_cast<float>(k) * 0.5f});
        expectPathsMatchPlain(*tableOf(spots), c.what);
    }
}

}  // namespace
}  // namespace quarvex::reference
