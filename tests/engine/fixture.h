// Test helpers for the engine: tables of robots laid out by hand, minds made
// of lambdas, and a display that records what the tick asks of it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/figure.h"
#include "engine/minds.h"
#include "engine/tick.h"
#include "world/world.h"

namespace quarvex::test {

inline constexpr int32_t kRed = 0x0000FF;
inline constexpr int32_t kGreen = 0x00FF00;
inline constexpr int32_t kBlue = 0xFF0000;

// One robot as the population would create it.
struct RobotSpec {
    float x = 100.0f;
    float y = 100.0f;
    float heading = 0.0f;
    float energy = 1000.0f;
    bool src = false;
    int32_t colour = kRed;
    std::string name = "kind.so";
};

// Writes a robot into a reset slot, setting exactly what the population sets.
inline void placeRobot(TWorld& world, int slot, const RobotSpec& robot) {
    TRobot& r = world.robots[slot];
    r.reset();
    r.name = robot.name;
    r.x = robot.x;
    r.y = robot.y;
    r.heading = robot.heading;
    r.cosdir = static_cast<float>(std::cos(static_cast<double>(robot.heading)));
    r.sindir = static_cast<float>(std::sin(static_cast<double>(robot.heading)));
    r.energy = robot.energy;
    r.src = robot.src;
    r.colour = robot.colour;
}

// Fills slots 0..n-1 from the list and makes sure slot n ends the table.
inline void placeRobots(TWorld& world, std::initializer_list<RobotSpec> table) {
    int slot = 0;
    for (const RobotSpec& s : table) placeRobot(world, slot++, s);
    if (slot < kSlots) world.robots[slot].colour = 0;
}

// n robots in a row starting at (x0, y), `spacing` pixels apart, all alike.
inline void placeLine(TWorld& world, int n, float x0, float y, float spacing, const RobotSpec& like = {}) {
    for (int i = 0; i < n; ++i) {
        RobotSpec s = like;
        s.x = x0 + spacing * static_cast<float>(i);
        s.y = y;
        placeRobot(world, i, s);
    }
    if (n < kSlots) world.robots[n].colour = 0;
}

// Robots that need neither recharge nor its cost: ready to attack at once.
inline void charged(TRobot& r) {
    r.charge = 10.0f;
    r.recharging = false;
}

// A world whose arena is the main window's first client area, 514 x 344.
inline std::unique_ptr<TWorld> makeWorld() {
    auto world = std::make_unique<TWorld>();
    world->arena = {0, 25, 514, 344};
    return world;
}

// A mind caller that runs a C++ function for every thinking robot, in table
// order, and remembers whom it called.
class FnMinds : public TMindCaller {
public:
    using Fn = std::function<void(int slot, TBrain& brain)>;
    FnMinds() = default;
    explicit FnMinds(Fn f) : fn(std::move(f)) {}

    void callMinds(TWorld& world) override {
        for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
            if (world.robots[i].src) continue;
            calls.push_back(i);
            if (!fn) continue;
            if (drawings_ != nullptr) {
                // The minds' debugging calls land in the tick's frame.
                TDrawingScope scope(*drawings_, i, world.robots[i]);
                fn(i, world.robots[i].brain);
            } else {
                fn(i, world.robots[i].brain);
            }
        }
    }

    Fn fn;
    std::vector<int> calls;
};

// Records every request of a shown frame, in order.
class RecordingDisplay : public TReadouts, public TPainter {
public:
    explicit RecordingDisplay(bool draws = true) : draws_(draws) {}

    void showCycle(int32_t c) override {
        log.push_back("showCycle");
        cycles.push_back(c);
    }
    void showRobotCount(int32_t n) override {
        log.push_back("showRobotCount");
        counts.push_back(n);
    }
    // False: it stands for a window that paints nothing, and is handed no
    // picture.
    bool draws() const { return draws_; }
    void clearArena(const TRect& arena) override {
        log.push_back("clearArena");
        cleared.push_back(arena);
    }
    void drawRobot(const TRobotFigure& f) override {
        log.push_back("drawRobot");
        figures.push_back(f);
    }
    void drawSelectionFrame(const TRect& frame) override {
        log.push_back("drawSelectionFrame");
        frames.push_back(frame);
    }
    void refreshStatus(const TStatusReadout& status) override {
        log.push_back("refreshStatus");
        statusOf.push_back(status.slot);
    }
    void closeStatus() override {
        log.push_back("closeStatus");
        ++closes;
    }
    void stopClock() override {
        log.push_back("stopClock");
        ++stops;
    }
    void showRanking(const TClassifica& r) override {
        log.push_back("showRanking");
        rankings.push_back(r);
    }

    void forget() {
        log.clear();
        cycles.clear();
        counts.clear();
        cleared.clear();
        figures.clear();
        frames.clear();
        statusOf.clear();
        closes = stops = 0;
        rankings.clear();
    }

    std::vector<std::string> log;
    std::vector<int32_t> cycles, counts, statusOf;
    std::vector<TRect> cleared, frames;
    std::vector<TRobotFigure> figures;
    std::vector<TClassifica> rankings;
    int closes = 0, stops = 0;

private:
    bool draws_;
};

// One tick whose frame is then shown on the display, as the main window does.
inline bool tickAndShow(TWorld& world, RecordingDisplay& display, TMindCaller& minds) {
    TFrame frame;
    frame.wantsPicture = display.draws();
    const bool ended = runTick(world, frame, minds);
    showFrame(frame, display, display.draws() ? &display : nullptr);
    return ended;
}

// The upkeep phase alone, with the robots it drew handed to the display.
inline void upkeepShown(TWorld& world, RecordingDisplay& display) {
    TFrame frame;
    frame.wantsPicture = display.draws();
    upkeep(world, frame);
    for (const TDrawnRobot& robot : frame.drawn) display.drawRobot(robotFigure(robot));
}

// The removal alone; a selected robot that died closes the status window.
inline void removalShown(TWorld& world, RecordingDisplay& display) {
    TFrame frame;
    removal(world, frame);
    if (frame.statusClosed) display.closeStatus();
}

// Bit pattern of a float, for exact comparisons that also tell -0 from +0.
inline uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Hash of everything the simulation keeps in the table (names by content).
inline uint64_t hashTable(const TWorld& world) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    for (const TRobot& r : world.robots) {
        mix(&r.brain, sizeof r.brain);
        mix(r.name.data(), r.name.size());
        const unsigned char flags[2] = {r.src, r.recharging};
        mix(flags, 2);
        const float fields[] = {r.energy, r.charge, r.pendhitby, r.pendhit, r.pendear, r.x,
                                r.y,      r.cosdir, r.sindir,    r.heading, r.bestd2};
        mix(&r.colour, sizeof r.colour);
        mix(fields, sizeof fields);
    }
    mix(&world.cycle, sizeof world.cycle);
    mix(&world.selected, sizeof world.selected);
    mix(world.classifica.lastdeath.data(), sizeof world.classifica.lastdeath);
    return h;
}

}  // namespace quarvex::test
