// The numbers of docs/rules.md, read from its table and checked against what
// the engine does: each key has a check that plays the rule out on a small
// table of robots (or, for the runner's defaults, reads the constant), so a
// change to the rules that the document does not follow fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/frame.h"
#include "engine/minds.h"
#include "engine/motion.h"
#include "engine/move_index.h"
#include "engine/tick.h"
#include "plugin/mind_host.h"
#include "runner/options.h"
#include "runner/scenario.h"
#include "setup/populate.h"
#include "setup/roster.h"
#include "world/messages.h"
#include "world/world.h"

namespace quarvex {
namespace {

// ---- the document -------------------------------------------------------

// The rows between the markers: | `key` | value | meaning |.
std::map<std::string, double> documentedNumbers() {
    std::ifstream in(RULES_MD);
    EXPECT_TRUE(in) << "cannot read " << RULES_MD;
    std::map<std::string, double> numbers;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.find("<!-- numbers begin -->") != std::string::npos) inside = true;
        if (line.find("<!-- numbers end -->") != std::string::npos) inside = false;
        if (!inside || line.rfind("| `", 0) != 0) continue;
        const size_t keyEnd = line.find('`', 3);
        const size_t valueStart = line.find('|', keyEnd) + 1;
        const size_t valueEnd = line.find('|', valueStart);
        const std::string key = line.substr(3, keyEnd - 3);
        const std::string value = line.substr(valueStart, valueEnd - valueStart);
        size_t used = 0;
        const double v = std::stod(value, &used);
        EXPECT_EQ(value.find_first_not_of(' ', used), std::string::npos) << key << ": " << value;
        EXPECT_TRUE(numbers.emplace(key, v).second) << key << " twice";
    }
    return numbers;
}

// ---- small tables of robots ----------------------------------------------

constexpr int32_t kWidth = 514;
constexpr int32_t kHeight = 344;
constexpr TSize kClient{kWidth, kHeight};

std::unique_ptr<TWorld> emptyWorld() {
    auto world = std::make_unique<TWorld>();
    world->arena = {0, 25, kWidth, kHeight};
    for (TRobot& r : world->robots) r.reset();
    return world;
}

// A thinking robot with a full charge, so that nothing but the rule under
// test moves its energy.
TRobot& place(TWorld& world, int slot, float x, float y, float heading = 0.0f, float energy = 1000.0f) {
    TRobot& r = world.robots[slot];
    r.reset();
    r.name = "kind.so";
    r.colour = 0x0000FF;
    r.x = x;
    r.y = y;
    r.heading = heading;
    r.cosdir = static_cast<float>(std::cos(static_cast<double>(heading)));
    r.sindir = static_cast<float>(std::sin(static_cast<double>(heading)));
    r.energy = energy;
    r.charge = 10.0f;
    r.recharging = false;
    return r;
}

float below(float v) { return std::nextafter(v, -std::numeric_limits<float>::infinity()); }
float above(float v) { return std::nextafter(v, std::numeric_limits<float>::infinity()); }

// Whether the robot in slot 0 sees the one in slot 1 once vision has run.
bool seesOther(TWorld& world) {
    vision(world);
    return world.robots[0].brain.sendist != kNoSighting && world.robots[0].brain.senid == 1.0f;
}

// The robot in slot 0 at (100, 200) heading 0 and one at (100 + dx, 200).
bool seesAhead(float dx) {
    auto world = emptyWorld();
    place(*world, 0, 100.0f, 200.0f);
    place(*world, 1, 100.0f + dx, 200.0f);
    return seesOther(*world);
}

// The robot in slot 0 at (250, 180), heading 2, and one 100 pixels away at
// `off` radians from that heading (the cone is clear of the 0/6.28 seam).
bool seesAt(double off) {
    auto world = emptyWorld();
    place(*world, 0, 250.0f, 180.0f, 2.0f);
    place(*world, 1, static_cast<float>(250.0 + 100.0 * std::cos(2.0 + off)),
          static_cast<float>(180.0 + 100.0 * std::sin(2.0 + off)));
    return seesOther(*world);
}

// The energy a robot loses to one command carried out as the actions pass
// carries it out.
float costOf(const std::function<void(TWorld&, TRobot&)>& command) {
    auto world = emptyWorld();
    TRobot& r = place(*world, 0, 200.0f, 150.0f);
    place(*world, 1, 400.0f, 300.0f);
    const float before = r.energy;
    command(*world, r);
    return before - r.energy;
}

// An attack by slot 0 on slot 1 with the target's energy sensed as `sensed`.
struct TAttack {
    float attackerGain;
    float targetLoss;
    float chargeSpent;
};
TAttack attackWith(float sensed) {
    auto world = emptyWorld();
    TRobot& a = place(*world, 0, 100.0f, 100.0f);
    TRobot& t = place(*world, 1, 120.0f, 100.0f, 0.0f, 500.0f);
    a.brain.senid = 1.0f;
    a.brain.sennrg = sensed;
    a.brain.act = QUARVEX_ACT_ATTACK;
    action(*world, 0);
    return {a.energy - 1000.0f, 500.0f - t.energy, 10.0f - a.charge};
}

// A robot with no charge, upkept until its recharge ends.
struct TRecharge {
    int upkeeps = 0;
    float charge = 0.0f;
    float afterFirst = 0.0f;  // the energy after the first upkeep
};
TRecharge rechargeFromEmpty() {
    auto world = emptyWorld();
    TRobot& r = place(*world, 0, 100.0f, 100.0f);
    r.charge = 0.0f;
    TRecharge seen;
    do {
        TFrame frame;
        upkeep(*world, frame);
        if (seen.upkeeps++ == 0) seen.afterFirst = r.energy;
    } while (r.recharging && seen.upkeeps < 100);
    seen.charge = r.charge;
    return seen;
}

// ---- the starting layout ---------------------------------------------------

// Binds every entry to a mind that does nothing, as a host would.
class TIdleHost : public TMindHost {
public:
    std::optional<TBinding> bindMind(const std::string&, const std::string&, TMessages&) override {
        return TBinding{this, [](void*) {}};
    }
    void callMinds(TWorld&) override {}
};

class TNoMessages : public TMessages {
public:
    void showMessage(const std::string&, const std::string&) override {}
};

struct TEntry {
    std::string name;
    int number;
    std::string colour;
    std::string energy;
};

std::unique_ptr<TWorld> populated(const std::vector<TEntry>& entries, unsigned seed = 7) {
    std::unique_ptr<TInventario> roster;
    TInventario* tail = nullptr;
    for (const TEntry& e : entries) {
        auto entry = std::make_unique<TInventario>();
        entry->dllpath = "/minds/" + e.name;
        entry->dllname = e.name;
        entry->numtext = std::to_string(e.number);
        entry->coltext = e.colour;
        entry->nrgtext = e.energy;
        TInventario* added = entry.get();
        (tail ? tail->next : roster) = std::move(entry);
        tail = added;
    }
    auto world = std::make_unique<TWorld>();
    for (TRobot& r : world->robots) r.reset();
    TIdleHost host;
    TNoMessages messages;
    EXPECT_TRUE(populateArena(*world, roster.get(), host, messages, kWidth, seed));
    return world;
}

// 30 red robots (two rows: 21 fit the default width) then 2 blue ones.
const TWorld& sampleLayout() {
    static const std::unique_ptr<TWorld> world = populated({{"red.so", 30, "Rosso", ""}, {"blue.so", 2, "Blu", "700"}});
    return *world;
}

int firstOfSecondRow(const TWorld& world) {
    int k = 1;
    while (world.robots[k].y == world.robots[0].y) ++k;
    return k;
}

// ---- every documented number and how the engine plays it -------------------

using TCheck = std::function<void(double)>;

const std::map<std::string, TCheck>& checks() {
    static const std::map<std::string, TCheck> all = {
        {"arena.width", [](double v) { EXPECT_EQ(kDefaultClientWidth, v); }},
        {"arena.height", [](double v) { EXPECT_EQ(kDefaultClientHeight, v); }},
        {"arena.min_x",
         [](double v) {
             auto world = emptyWorld();
             const float x = static_cast<float>(v);
             EXPECT_TRUE(moveAllowed(*world, 100, 100, x, 100, kClient));
             EXPECT_FALSE(moveAllowed(*world, 100, 100, below(x), 100, kClient));
         }},
        {"arena.min_y",
         [](double v) {
             auto world = emptyWorld();
             const float y = static_cast<float>(v);
             EXPECT_TRUE(moveAllowed(*world, 100, 100, 100, y, kClient));
             EXPECT_FALSE(moveAllowed(*world, 100, 100, 100, below(y), kClient));
         }},
        {"arena.margin",
         [](double v) {
             auto world = emptyWorld();
             const float right = static_cast<float>(kWidth - v);
             const float bottom = static_cast<float>(kHeight - v);
             EXPECT_TRUE(moveAllowed(*world, 100, 100, right, 100, kClient));
             EXPECT_FALSE(moveAllowed(*world, 100, 100, above(right), 100, kClient));
             EXPECT_TRUE(moveAllowed(*world, 100, 100, 100, bottom, kClient));
             EXPECT_FALSE(moveAllowed(*world, 100, 100, 100, above(bottom), kClient));
         }},
        {"robot.size",
         [](double v) {
             // A robot at (200, 200) and a mover starting up and to the left
             // of it: the way is free until the destination comes within v.
             auto world = emptyWorld();
             place(*world, 0, 100.0f, 100.0f);
             place(*world, 1, 200.0f, 200.0f);
             const float edge = static_cast<float>(200.0 - v);
             EXPECT_TRUE(moveAllowed(*world, 100, 100, edge, 250, kClient));
             EXPECT_FALSE(moveAllowed(*world, 100, 100, above(edge), 250, kClient));
             EXPECT_TRUE(moveAllowed(*world, 100, 100, 250, edge, kClient));
             EXPECT_FALSE(moveAllowed(*world, 100, 100, 250, above(edge), kClient));
             // Past it counts as reaching it: a jump does not pass a robot.
             EXPECT_FALSE(moveAllowed(*world, 100, 100, 300, 300, kClient));
             // Level with the start on one axis, it never blocks.
             EXPECT_TRUE(moveAllowed(*world, 100, 200, 300, 200, kClient));
         }},
        {"start.x", [](double v) { EXPECT_EQ(sampleLayout().robots[0].x, v); }},
        {"start.y", [](double v) { EXPECT_EQ(sampleLayout().robots[0].y, v); }},
        {"start.spacing",
         [](double v) {
             const TWorld& w = sampleLayout();
             EXPECT_EQ(w.robots[1].x - w.robots[0].x, v);
             EXPECT_EQ(w.robots[1].y, w.robots[0].y);
             const int k = firstOfSecondRow(w);
             EXPECT_EQ(w.robots[k].y - w.robots[0].y, v);
             EXPECT_EQ(w.robots[k].x, w.robots[0].x);
             // The row ends where the next robot would pass width - 5.
             EXPECT_LE(w.robots[k - 1].x, kWidth - 5);
             EXPECT_GT(w.robots[k - 1].x + v, kWidth - 5);
         }},
        {"start.group_gap",
         [](double v) {
             const TWorld& w = sampleLayout();
             EXPECT_EQ(w.robots[30].colour, 0xFF0000);
             EXPECT_EQ(w.robots[30].y - w.robots[29].y, v);
             EXPECT_EQ(w.robots[30].x, w.robots[0].x);
         }},
        {"start.headings",
         [](double v) {
             std::set<float> headings;
             for (unsigned seed = 1; seed <= 60; ++seed) {
                 const auto w = populated({{"a.so", 200, "Rosso", ""}}, seed);
                 for (int k = 0; k < 200; ++k) headings.insert(w->robots[k].heading);
             }
             EXPECT_EQ(static_cast<double>(headings.size()), v);
             EXPECT_EQ(*headings.begin(), 0.0f);
             EXPECT_EQ(*headings.rbegin(), static_cast<float>(6.28));
         }},
        {"start.energy",
         [](double v) {
             EXPECT_EQ(sampleLayout().robots[0].energy, v);
             EXPECT_EQ(sampleLayout().robots[30].energy, 700.0f);
         }},
        {"heading.wrap",
         [](double v) {
             auto world = emptyWorld();
             TRobot& r = place(*world, 0, 100, 100, 6.0f);
             r.brain.turnp = 0.5f;
             turn(r);
             EXPECT_EQ(r.heading, static_cast<float>(6.5f - v));
             TRobot& l = place(*world, 1, 200, 100, 0.25f);
             l.brain.turnm = 0.5f;
             turn(l);
             EXPECT_EQ(l.heading, static_cast<float>(-0.25f + v));
         }},
        {"vision.half_angle",
         [](double v) {
             EXPECT_TRUE(seesAt(v - 0.01));
             EXPECT_TRUE(seesAt(-(v - 0.01)));
             EXPECT_FALSE(seesAt(v + 0.01));
             EXPECT_FALSE(seesAt(-(v + 0.01)));
         }},
        {"vision.range_d2",
         [](double v) {
             EXPECT_EQ(kNoSighting, v);
             // The farthest distance seen straight ahead: its square is
             // below v, the next float's is not.
             float dx = static_cast<float>(std::sqrt(v));
             while (dx * dx < v) dx = above(dx);
             while (dx * dx >= v) dx = below(dx);
             EXPECT_TRUE(seesAhead(dx));
             EXPECT_FALSE(seesAhead(above(dx)));
             // Nothing in sight reads as v.
             auto world = emptyWorld();
             place(*world, 0, 100.0f, 200.0f);
             vision(*world);
             EXPECT_EQ(world->robots[0].brain.sendist, v);
         }},
        {"vision.range",
         [](double v) {
             // The farthest distance seen straight ahead, by halving.
             float seen = 200.0f, unseen = 250.0f;
             ASSERT_TRUE(seesAhead(seen));
             ASSERT_FALSE(seesAhead(unseen));
             for (int step = 0; step < 40; ++step) {
                 const float mid = seen + (unseen - seen) / 2;
                 (seesAhead(mid) ? seen : unseen) = mid;
             }
             EXPECT_NEAR(seen, v, 0.05);
         }},
        {"energy.drain",
         [](double v) {
             auto world = emptyWorld();
             place(*world, 0, 100, 100, 0.0f, 100.0f);
             place(*world, 1, 200, 100, 0.0f, 100.0f).src = true;
             TFrame frame;
             upkeep(*world, frame);
             EXPECT_EQ(world->robots[0].energy, static_cast<float>(100.0f - v));
             EXPECT_EQ(world->robots[1].energy, static_cast<float>(100.0f - v));
         }},
        {"energy.death",
         [](double v) {
             auto world = emptyWorld();
             place(*world, 0, 100, 100, 0.0f, static_cast<float>(v));
             place(*world, 1, 200, 100, 0.0f, below(static_cast<float>(v)));
             TFrame frame;
             removal(*world, frame);
             EXPECT_EQ(robotCount(*world), 1);
             EXPECT_EQ(world->robots[0].x, 100.0f);
         }},
        {"cost.move_per_pixel",
         [](double v) {
             // Made, and refused at the wall: the same price.
             EXPECT_EQ(costOf([](TWorld& w, TRobot& r) {
                           r.brain.fwd = 8;
                           firstMove(w, 0, kClient);
                           EXPECT_EQ(r.x, 208.0f);
                       }),
                       static_cast<float>(8 * v));
             EXPECT_EQ(costOf([](TWorld& w, TRobot& r) {
                           r.brain.strafem = 200;
                           secondMove(w, 0, kClient);
                           EXPECT_EQ(r.y, 150.0f);
                       }),
                       static_cast<float>(200 * v));
         }},
        {"cost.turn_per_radian",
         [](double v) {
             EXPECT_EQ(costOf([](TWorld&, TRobot& r) {
                           r.brain.turnm = 0.75f;
                           turn(r);
                       }),
                       static_cast<float>(0.75 * v));
         }},
        {"cost.colour",
         [](double v) {
             EXPECT_EQ(costOf([](TWorld&, TRobot& r) {
                           r.brain.newcol = 0x00FF00;
                           colourChange(r);
                       }),
                       static_cast<float>(v));
         }},
        {"cost.signal",
         [](double v) {
             EXPECT_EQ(costOf([](TWorld& w, TRobot& r) {
                           r.brain.senid = 1.0f;
                           r.brain.act = 7;
                           action(w, 0);
                           EXPECT_EQ(w.robots[1].pendear, 7.0f);
                       }),
                       static_cast<float>(v));
         }},
        {"attack.damage", [](double v) { EXPECT_EQ(attackWith(100.0f).targetLoss, v); }},
        {"attack.gain", [](double v) { EXPECT_EQ(attackWith(100.0f).attackerGain, v); }},
        {"attack.feed_at_most",
         [](double v) {
             const TAttack feed = attackWith(static_cast<float>(v));
             EXPECT_EQ(feed.targetLoss, 500.0f);
             EXPECT_EQ(feed.attackerGain, 500.0f);
             EXPECT_EQ(feed.chargeSpent, 1.0f);
             EXPECT_EQ(attackWith(above(static_cast<float>(v))).targetLoss, 6.0f);
         }},
        {"attack.charge_full", [](double v) { EXPECT_EQ(rechargeFromEmpty().charge, v); }},
        {"attack.recharge_ticks", [](double v) { EXPECT_EQ(rechargeFromEmpty().upkeeps, v); }},
        {"attack.recharge_cost",
         [](double v) {
             // The first upkeep of a recharge pays it and the drain.
             EXPECT_EQ(rechargeFromEmpty().afterFirst, static_cast<float>(static_cast<float>(1000.0f - v) - 0.2));
         }},
        {"source.gain",
         [](double v) {
             auto world = emptyWorld();
             TRobot& s = place(*world, 0, 100, 100, 0.0f, 50.0f);
             s.src = true;
             sourceGain(s);
             EXPECT_EQ(s.energy, static_cast<float>(50.0 + v));
         }},
        {"limits.robots",
         [](double v) {
             EXPECT_EQ(kMaxRobots, v);
             const auto w = populated({{"a.so", 150, "Rosso", ""}, {"b.so", 150, "Blu", ""}});
             EXPECT_EQ(robotCount(*w), v);
         }},
        {"limits.ticks", [](double v) { EXPECT_EQ(kDefaultTicks, v); }},
        {"limits.mind_timeout", [](double v) { EXPECT_EQ(TOptions{}.mindTimeout, v); }},
        {"limits.mind_budget", [](double v) { EXPECT_EQ(TOptions{}.mindBudget, v); }},
    };
    return all;
}

TEST(RulesDocument, ListsExactlyTheNumbersThatAreChecked) {
    std::set<std::string> documented, checked;
    for (const auto& [key, value] : documentedNumbers()) documented.insert(key);
    for (const auto& [key, check] : checks()) checked.insert(key);
    EXPECT_EQ(documented, checked);
}

TEST(RulesDocument, EveryNumberIsWhatTheEngineDoes) {
    const std::map<std::string, double> numbers = documentedNumbers();
    ASSERT_FALSE(numbers.empty());
    for (const auto& [key, value] : numbers) {
        const auto check = checks().find(key);
        if (check == checks().end()) continue;  // reported by the test above
        SCOPED_TRACE(key);
        check->second(value);
    }
}

// The prose's sidesteps: strafep to the robot's right on screen (heading 0:
// down, +y), strafem to its left, fwd and back along the heading.
TEST(RulesDocument, SidestepsGoToTheRobotsRightAndLeft) {
    const struct {
        const char* what;
        int32_t TBrain::*command;
        float dx, dy;  // where 5 pixels of it take a robot heading 0
    } cases[] = {
        {"fwd", &TBrain::fwd, 5.0f, 0.0f},
        {"back", &TBrain::back, -5.0f, 0.0f},
        {"strafep", &TBrain::strafep, 0.0f, 5.0f},
        {"strafem", &TBrain::strafem, 0.0f, -5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = emptyWorld();
        TRobot& r = place(*world, 0, 100.0f, 100.0f, 0.0f);
        r.brain.*c.command = 5;
        firstMove(*world, 0, kClient);
        secondMove(*world, 0, kClient);
        EXPECT_EQ(r.x, 100.0f + c.dx);
        EXPECT_EQ(r.y, 100.0f + c.dy);
    }
}

// The prose's bearings of a robot straight below or above: 1.57 and 4.71,
// not pi / 2 and 3 pi / 2, whichever of the two has the lower slot.
TEST(RulesDocument, ARobotStraightBelowOrAboveLiesAtTheRoundedBearings) {
    const struct {
        const char* what;
        float otherY;   // the other robot's y; the seer is at y 200
        int seerSlot;   // 0: the seer has the lower slot
        float bearing;  // what the prose says
    } cases[] = {
        {"below, seer first", 260.0f, 0, static_cast<float>(1.57)},
        {"below, seer second", 260.0f, 1, static_cast<float>(1.57)},
        {"above, seer first", 140.0f, 0, static_cast<float>(4.71)},
        {"above, seer second", 140.0f, 1, static_cast<float>(4.71)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto world = emptyWorld();
        // Headed at the bearing the prose gives: the relative bearing is 0
        // but for the float rounding of the opposite bearing (one ulp), far
        // from the 0.0008 that pi / 2 would give.
        place(*world, c.seerSlot, 100.0f, 200.0f, c.bearing);
        place(*world, 1 - c.seerSlot, 100.0f, c.otherY, 0.0f);
        vision(*world);
        const TBrain& b = world->robots[c.seerSlot].brain;
        ASSERT_EQ(b.senid, static_cast<float>(1 - c.seerSlot));
        EXPECT_NEAR(b.senang, 0.0f, 1e-6f);
    }
}

// The prose's account of the first ticks: every robot starts without charge,
// so its attacks are refused until the upkeep that ends its first recharge.
TEST(RulesDocument, AFreshRobotFirstAttacksWhenItsFirstRechargeEnds) {
    const double recharge = documentedNumbers().at("attack.recharge_ticks");
    auto world = emptyWorld();
    TRobot& a = place(*world, 0, 100.0f, 100.0f);
    a.charge = 0.0f;
    place(*world, 1, 120.0f, 100.0f);
    class TAlwaysAttack : public TMindCaller {
    public:
        void callMinds(TWorld& w) override {
            w.robots[0].brain.act = QUARVEX_ACT_ATTACK;
            w.robots[1].brain.act = 0;
        }
    } minds;
    int firstHit = 0;
    for (int tick = 1; tick <= 20 && firstHit == 0; ++tick) {
        TFrame frame;
        runTick(*world, frame, minds);
        if (world->robots[1].pendhit == 1.0f) firstHit = tick;
    }
    EXPECT_EQ(firstHit, recharge);
}

}  // namespace
}  // namespace quarvex
