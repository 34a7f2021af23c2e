/*
 * Runs populateArena on rosters built by hand and checks the robots, kinds and messages it leaves
 * behind. A fixture holds the world, the roster, the binder of minds and a recording message sink;
 * a test builds a roster, populates, then reads the world's slots in order. The cases cover the
 * grid, the fields written and those left alone, headings from a seed, entries that fail to bind,
 * and the limits on robots and kinds. Real libraries are bound here, so GRELLOX_PATH must name one
 * that loads.
 */
#include "setup/populate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plugin/bind_mind.h"
#include "recorded_messages.h"

namespace quarvex {
namespace {

using testing::TRecordedMessages;
using testing::TShown;

constexpr unsigned kSeed = 1234;

// One roster line as text, the form in which the dialog's fields reach population. Numbers stay
// strings so that tests can pass "", "abc" or "-3".
struct TEntry {
    std::string name;
    std::string num;
    std::string colour;
    std::string energy = "";
    bool source = false;
    bool plugin = true;  // false: a file that is no library
};

struct TPlace {
    float x, y;
    bool operator==(const TPlace&) const = default;
};

void PrintTo(const TPlace& place, std::ostream* os) { *os << "(" << place.x << ", " << place.y << ")"; }

// A file named like a plug-in that the loader refuses, shared by the tests
// and removed with its folder when the test program ends.
const std::string& notALibrary() {
    struct TScratch {
        std::filesystem::path dir;
        std::string file;
        TScratch() {
            std::string name = (std::filesystem::temp_directory_path() / "quarvex-setup-XXXXXX").string();
            // mkdtemp replaces the X's inside name itself, hence the writable buffer. If it fails,
            // dir and file stay empty and the destructor removes nothing.
            if (mkdtemp(name.data()) == nullptr) return;
            dir = name;
            file = (dir / "notaplugin.dll").string();
            std::ofstream(file) << "no library here\n";
        }
        ~TScratch() {
            // The error_code overload keeps a failed removal from throwing out of a destructor.
            std::error_code ignored;
            if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
        }
    };
    // Built on the first call and destroyed at program exit, so the returned reference stays valid
    // for all tests.
    static const TScratch scratch;
    return scratch.file;
}

class PopulateTest : public ::testing::Test {
protected:
    // The roster as the New dialog would hold it, in list order.
    void makeRoster(const std::vector<TEntry>& entries) {
        // Frees the list of an earlier call, which lets one test build several rosters in turn.
        roster.reset();
        TInventario* tail = nullptr;
        for (const TEntry& e : entries) {
            auto entry = std::make_unique<TInventario>();
            entry->dllpath = e.plugin ? GRELLOX_PATH : notALibrary();
            entry->dllname = e.name;
            entry->numtext = e.num;
            entry->coltext = e.colour;
            entry->nrgtext = e.energy;
            entry->srcflag = e.source ? 1 : 0;
            // Taken before the move, since entry is null afterwards. The list owns the node; tail
            // only points at its last one, so appending keeps list order.
            TInventario* added = entry.get();
            if (tail) {
                tail->next = std::move(entry);
            } else {
                roster = std::move(entry);
            }
            tail = added;
        }
    }
    // Populates the fixture's own world and passes on populateArena's result. The world is not
    // reset in between, so a second call in a test runs over what the first one left.
    bool populate(int32_t width = 500, unsigned seed = kSeed) {
        return populateArena(*world, roster.get(), minds, messages, width, seed);
    }
    // Positions in slot order, up to robotCount. Comparing the whole vector therefore checks the
    // number of robots as well as where they stand.
    std::vector<TPlace> places() const {
        std::vector<TPlace> all;
        for (int slot = 0; slot < robotCount(*world); ++slot) {
            all.push_back({world->robots[slot].x, world->robots[slot].y});
        }
        return all;
    }
    // Binds the same library apart from population, to give the lib and mindfn that robots should
    // carry. The local sink keeps any message out of the fixture's record, and the dereference
    // requires that the binding succeeds.
    TBinding grellox() {
        TRecordedMessages quiet;
        return *quarvex::bindMind(GRELLOX_PATH, "grellox", quiet);
    }

    std::unique_ptr<TWorld> world = std::make_unique<TWorld>();
    std::unique_ptr<TInventario> roster;
    TInProcessMinds minds;
    TRecordedMessages messages;
};

// A row of count places from (5, y), 25 pixels apart.
std::vector<TPlace> row(int count, float y) {
    std::vector<TPlace> places;
    // row(3, 30) gives (5, 30), (30, 30) and (55, 30).
    for (int i = 0; i < count; ++i) places.push_back({5.0f + 25.0f * i, y});
    return places;
}

// Joins rows in slot order; a is a copy, so neither argument changes.
std::vector<TPlace> operator+(std::vector<TPlace> a, const std::vector<TPlace>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TLayout {
    const char* name;
    std::vector<TEntry> entries;
    std::vector<TPlace> expected;
};

void PrintTo(const TLayout& layout, std::ostream* os) { *os << layout.name; }

// PopulateTest is a plain fixture, so the parameter interface has to be mixed in beside it.
class GridLayout : public PopulateTest, public ::testing::WithParamInterface<TLayout> {};

TEST_P(GridLayout, PlacesRobotsInRowsAndStartsAGroupOnEveryChangeOfColour) {
    makeRoster(GetParam().entries);
    ASSERT_TRUE(populate(500));
    EXPECT_EQ(places(), GetParam().expected);
    EXPECT_TRUE(messages.shown.empty());
}

// At width 500 a row ends at 495, so 20 robots fit: the last stands at 5 + 19 * 25 = 480 and the
// next would be at 505. Wrapping adds 25 to y and a new colour adds 50. After an exactly full row
// both apply, which is why Viola starts at 30 + 25 + 50 = 105. Only the preceding colour counts:
// the second Rosso group opens at 130 instead of rejoining the first.
INSTANTIATE_TEST_SUITE_P(
    Width500, GridLayout,
    ::testing::Values(
        TLayout{"TwoColours", {{"A", "3", "Rosso"}, {"B", "2", "Blu"}}, row(3, 30) + row(2, 80)},
        TLayout{"OneColourSharesTheRow", {{"A", "3", "Rosso"}, {"B", "2", "Rosso"}}, row(5, 30)},
        TLayout{"RowOfTwenty", {{"A", "21", "Rosso"}}, row(20, 30) + row(1, 55)},
        TLayout{"FullRowThenNewColour", {{"A", "20", "Verde"}, {"B", "1", "Viola"}}, row(20, 30) + row(1, 105)},
        TLayout{"ColourChangeBackAndForth",
                {{"A", "1", "Rosso"}, {"B", "1", "Blu"}, {"C", "2", "Rosso"}},
                row(1, 30) + row(1, 80) + row(2, 130)}),
    [](const ::testing::TestParamInfo<TLayout>& info) { return std::string(info.param.name); });

TEST_F(PopulateTest, RowsEndWhereTheNextPlaceWouldPassTheClientWidthLessFive) {
    makeRoster({{"A", "5", "Rosso"}});
    // 80 - 5 = 75: x 5, 30, 55 fit, and 80 would lie beyond 75.
    ASSERT_TRUE(populate(80));
    EXPECT_EQ(places(), row(3, 30) + row(2, 55));

    makeRoster({{"A", "5", "Rosso"}});
    ASSERT_TRUE(populate(85));  // 80 is exactly width - 5: still in the row
    EXPECT_EQ(places(), row(4, 30) + row(1, 55));
}

TEST_F(PopulateTest, WritesEachRobotFromItsEntry) {
    // Gives 2 + 1 + 1 = 4 robots. Colours are packed with red lowest, so Azzurro (0, 255, 255) is
    // expected as 0xFFFF00. B and C reach the same fallbacks by different routes: an unknown and
    // an empty colour, an empty and an unreadable energy.
    makeRoster({{"A", "2", "Azzurro", "250", true}, {"B", "1", "Arancio", ""}, {"C", "1", "", "abc"}});
    // Of these three marks only cycle may be cleared; the selection and the death record must
    // survive.
    world->cycle = 77;
    world->selected = 3;
    world->classifica.lastdeath[0] = 9;
    ASSERT_TRUE(populate());

    const TBinding bound = grellox();
    ASSERT_EQ(robotCount(*world), 4);
    const struct {
        const char* name;
        int32_t colour;
        float energy;
        bool src;
    } expected[] = {{"A", 0xFFFF00, 250.0f, true},
                    {"A", 0xFFFF00, 250.0f, true},
                    {"B", 0xFFFFFF, 1000.0f, false},  // unknown colour: white; empty energy: 1000
                    {"C", 0xFFFFFF, 1000.0f, false}};
    for (int slot = 0; slot < 4; ++slot) {
        const TRobot& robot = world->robots[slot];
        EXPECT_EQ(robot.name, expected[slot].name) << slot;
        EXPECT_EQ(robot.colour, expected[slot].colour) << slot;
        EXPECT_EQ(robot.energy, expected[slot].energy) << slot;
        EXPECT_EQ(robot.src, expected[slot].src) << slot;
        EXPECT_EQ(robot.lib, bound.lib) << slot;
        EXPECT_EQ(robot.mindfn, bound.mindfn) << slot;
        // Fields population leaves alone keep the reset values.
        EXPECT_EQ(robot.charge, 0.0f) << slot;
        EXPECT_EQ(robot.pendhitby, -1.0f) << slot;
        EXPECT_EQ(robot.brain.sendist, 50000.0f) << slot;
    }
    EXPECT_EQ(world->cycle, 0);
    EXPECT_EQ(world->selected, 3);
    EXPECT_EQ(world->classifica.lastdeath[0], 9);
    EXPECT_EQ(world->classifica.kind[0], "A");
    EXPECT_EQ(world->classifica.kind[1], "B");
    EXPECT_EQ(world->classifica.kind[2], "C");
    EXPECT_EQ(world->classifica.kind[3], "");
}

// The kinds keep their roster positions while the robots close up: A takes slots 0 and 1, C takes
// 2 and 3. B's Blu must not count as a change of colour either, so the four Rosso robots share one
// row.
TEST_F(PopulateTest, AnEntryThatFailsToBindKeepsItsKindButCreatesNothingAndLeavesTheGrid) {
    makeRoster({{"A", "2", "Rosso"}, {"B", "3", "Blu", "", false, false}, {"C", "2", "Rosso"}});
    ASSERT_TRUE(populate());

    EXPECT_EQ(messages.shown, (std::vector<TShown>{{kNotAPluginMessage, "B"}}));
    EXPECT_EQ(world->classifica.kind[0], "A");
    EXPECT_EQ(world->classifica.kind[1], "B");
    EXPECT_EQ(world->classifica.kind[2], "C");
    ASSERT_EQ(robotCount(*world), 4);
    EXPECT_EQ(world->robots[1].name, "A");
    EXPECT_EQ(world->robots[2].name, "C");
    EXPECT_EQ(places(), row(4, 30));
}

TEST_F(PopulateTest, AnEntryWithNumberZeroIsBoundAndRegisteredButPlacesNothing) {
    makeRoster({{"A", "0", "Rosso"}, {"B", "0", "Verde", "", false, false}, {"C", "1", "Blu"}});
    ASSERT_TRUE(populate());

    // The missing mind of B is reported although B creates no robot.
    EXPECT_EQ(messages.shown, (std::vector<TShown>{{kNotAPluginMessage, "B"}}));
    EXPECT_EQ(world->classifica.kind[0], "A");
    EXPECT_EQ(world->classifica.kind[1], "B");
    EXPECT_EQ(world->classifica.kind[2], "C");
    ASSERT_EQ(robotCount(*world), 1);
    EXPECT_EQ(world->robots[0].name, "C");
    // A and B placed nothing, so their colours open no group and C starts at the top, y 30.
    EXPECT_EQ(places(), row(1, 30));
}

TEST_F(PopulateTest, NumbersThatAreNoPositiveWholeNumberCreateNothing) {
    // "-2147483648" is the lowest int32_t, a count that cannot be negated without overflow. These
    // entries still register their kinds.
    makeRoster({{"A", "", "Rosso"}, {"B", "abc", "Rosso"}, {"C", "-3", "Rosso"}, {"D", "-2147483648", "Rosso"}});
    ASSERT_TRUE(populate());
    EXPECT_EQ(robotCount(*world), 0);
    EXPECT_EQ(world->classifica.kind[3], "D");
}

TEST_F(PopulateTest, HeadingsAreTheDrawsOfTheSeededGeneratorIn361Steps) {
    makeRoster({{"A", "60", "Rosso"}});
    ASSERT_TRUE(populate(500, kSeed));

    // Seeded only after population has finished, so the expected sequence starts at its first
    // draw.
    std::srand(kSeed);
    for (int slot = 0; slot < 60; ++slot) {
        const TRobot& robot = world->robots[slot];
        // One draw per robot in slot order. The remainder runs from 0 to 360 inclusive, so
        // headings go from 0 to 6.28; k = 90 gives 1.57.
        const int k = std::rand() % 361;
        // Computed in double and narrowed once. The comparison is exact, so another order of
        // operations or float arithmetic could differ in the last bit.
        const float heading = static_cast<float>(k * 6.28 / 360);
        ASSERT_EQ(robot.heading, heading) << slot;
        // The cosine and sine belong to the stored float heading, widened again, not to the double
        // it was rounded from.
        EXPECT_EQ(robot.cosdir, static_cast<float>(std::cos(static_cast<double>(heading)))) << slot;
        EXPECT_EQ(robot.sindir, static_cast<float>(std::sin(static_cast<double>(heading)))) << slot;
    }
}

TEST_F(PopulateTest, TheSameSeedGivesTheSameHeadings) {
    makeRoster({{"A", "30", "Rosso"}, {"B", "30", "Blu"}});
    auto headings = [this] {
        std::vector<float> all;
        for (int slot = 0; slot < robotCount(*world); ++slot) all.push_back(world->robots[slot].heading);
        return all;
    };
    ASSERT_TRUE(populate(500, 99));
    const std::vector<float> first = headings();
    std::srand(7);  // whatever the generator did in between
    (void)std::rand();
    ASSERT_TRUE(populate(500, 99));
    EXPECT_EQ(headings(), first);
    ASSERT_TRUE(populate(500, 100));
    EXPECT_NE(headings(), first);
}

// A library whose constructor draws from rand() (bound in this process,
// between two entries' robots) leaves every heading where it was.
TEST_F(PopulateTest, ALibraryDrawingFromRandWhileItBindsShiftsNoHeading) {
    // Draws from rand() and then binds as usual. Headings taken from the process-wide generator
    // would shift with these five draws per entry.
    class TRandInConstructor : public TInProcessMinds {
    public:
        std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname,
                                         TMessages& messages) override {
            for (int i = 0; i < 5; ++i) (void)std::rand();
            return TInProcessMinds::bindMind(dllpath, dllname, messages);
        }
    };
    makeRoster({{"A", "20", "Rosso"}, {"B", "20", "Blu"}, {"C", "20", "Verde"}});
    auto headings = [this] {
        std::vector<float> all;
        for (int slot = 0; slot < robotCount(*world); ++slot) all.push_back(world->robots[slot].heading);
        return all;
    };
    ASSERT_TRUE(populate(500, kSeed));
    const std::vector<float> quiet = headings();
    // Guards the comparison below against passing on two empty lists.
    ASSERT_EQ(quiet.size(), 60u);
    TRandInConstructor drawing;
    // Called directly because the fixture's populate passes its own minds.
    ASSERT_TRUE(populateArena(*world, roster.get(), drawing, messages, 500, kSeed));
    EXPECT_EQ(headings(), quiet);
}

TEST_F(PopulateTest, ConfirmingAgainWithoutAResetKeepsWhatPopulationDoesNotWrite) {
    makeRoster({{"A", "3", "Rosso", "500"}});
    ASSERT_TRUE(populate(500, 1));
    const TBinding bound = grellox();
    // Marks two groups of fields. Memory, fwd, charge, recharging and pendear must come through
    // the second run; energy, x, colour and lib must be overwritten from the roster.
    for (int slot = 0; slot < 3; ++slot) {
        TRobot& robot = world->robots[slot];
        robot.brain.memory[5].i = 100 + slot;
        robot.brain.fwd = 4;
        robot.charge = 6.0f;
        robot.recharging = true;
        robot.pendear = 2.5f;
        robot.energy = 3.0f;
        robot.x = 400.0f;
        robot.colour = 0x00FF00;
        robot.lib = nullptr;
    }
    // A robot of the earlier run beyond the new population stays.
    world->robots[3].colour = 0x00FF00;
    world->robots[3].name = "old";
    world->robots[3].x = 300.0f;
    world->robots[3].y = 310.0f;
    world->cycle = 40;

    ASSERT_TRUE(populate(500, 2));

    for (int slot = 0; slot < 3; ++slot) {
        const TRobot& robot = world->robots[slot];
        EXPECT_EQ(robot.brain.memory[5].i, 100 + slot) << slot;
        EXPECT_EQ(robot.brain.fwd, 4) << slot;
        EXPECT_EQ(robot.charge, 6.0f) << slot;
        EXPECT_TRUE(robot.recharging) << slot;
        EXPECT_EQ(robot.pendear, 2.5f) << slot;
        EXPECT_EQ(robot.energy, 500.0f) << slot;
        EXPECT_EQ(robot.colour, 0x0000FF) << slot;
        EXPECT_EQ(robot.lib, bound.lib) << slot;
        EXPECT_EQ(robot.mindfn, bound.mindfn) << slot;
    }
    EXPECT_EQ(places(), row(3, 30) + std::vector<TPlace>({{300.0f, 310.0f}}));
    EXPECT_EQ(world->robots[3].name, "old");
    EXPECT_EQ(robotCount(*world), 4);
    EXPECT_EQ(world->cycle, 0);
}

TEST_F(PopulateTest, NeverWritesMoreThan200RobotsWhateverTheNumbers) {
    // The dialog lets these through: the running total is -50, 100, 200.
    makeRoster({{"A", "-50", "Rosso"}, {"B", "150", "Rosso"}, {"C", "100", "Blu"}, {"D", "5", "Viola"}});
    // The slot just past the last one population may fill, marked so that a write beyond the limit
    // shows.
    TRobot& last = world->robots[kMaxRobots];
    last.name = "end";
    last.x = -7.0f;
    last.brain.memory[0].i = 13;

    ASSERT_TRUE(populate());

    EXPECT_EQ(robotCount(*world), kMaxRobots);
    // A's negative number places nobody, so B fills slots 0 to 149. C gets only the 50 slots left
    // of its 100, and D gets none.
    EXPECT_EQ(world->robots[149].name, "B");
    EXPECT_EQ(world->robots[150].name, "C");
    EXPECT_EQ(world->robots[199].name, "C");
    EXPECT_EQ(last.colour, 0);
    EXPECT_EQ(last.name, "end");
    EXPECT_EQ(last.x, -7.0f);
    EXPECT_EQ(last.brain.memory[0].i, 13);
    EXPECT_EQ(world->classifica.kind[3], "D");  // still registered
}

TEST_F(PopulateTest, EntriesBeyondTheTwoHundredthKindAreLeftOut) {
    std::vector<TEntry> entries;
    for (int i = 0; i < kKinds; ++i) entries.push_back({"k" + std::to_string(i), "0", "Rosso"});
    entries.push_back({"surplus", "1", "Rosso"});
    // Would leave a message if it were bound, which makes the empty record below meaningful.
    entries.push_back({"surplus-bad", "1", "Rosso", "", false, false});
    makeRoster(entries);

    ASSERT_TRUE(populate());

    EXPECT_EQ(world->classifica.kind[0], "k0");
    EXPECT_EQ(world->classifica.kind[kKinds - 1], "k199");
    // The 200 kinds that fit ask for 0 robots, so a robot here could only come from the surplus.
    EXPECT_EQ(robotCount(*world), 0);
    EXPECT_TRUE(messages.shown.empty());  // the surplus is not even bound
}

TEST_F(PopulateTest, AnEmptyRosterCreatesNothingAndSaysSo) {
    world->cycle = 12;
    world->robots[0].colour = 0x0000FF;
    world->robots[0].x = 33.0f;
    world->classifica.kind[0] = "before";

    // The roster is a null pointer here. False means there was no entry at all; a roster whose
    // numbers create nothing still returns true. The refusal comes before any write, so the old
    // world stays as it was.
    EXPECT_FALSE(populate());

    EXPECT_EQ(messages.shown, (std::vector<TShown>{{"Nulla da creare!", "Messaggio!"}}));
    EXPECT_EQ(world->cycle, 12);
    EXPECT_EQ(world->robots[0].colour, 0x0000FF);
    EXPECT_EQ(world->robots[0].x, 33.0f);
    EXPECT_EQ(world->classifica.kind[0], "before");
}

}  // namespace
}  // namespace quarvex
