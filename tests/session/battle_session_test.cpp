// The battle session: what it does around each tick (recording, faults, the
// end of the run) must leave the battle itself untouched and put every tick,
// fault and the final ranking into the recording.
#include "session/battle_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "engine/standings.h"
#include "replay/replay_error.h"
#include "replay/replay_file.h"

namespace quarvex::test {
namespace {

// Minds of this process that report faults as a guarded host would: one
// scheduled after the tick of a given cycle, cycle 0 being the binding.
class TScriptedHost : public TMindHost {
public:
    // Faults are keyed by the cycle after which they fall due, so the map holds at most one per
    // cycle. With no argument the host never reports a fault.
    explicit TScriptedHost(std::map<int32_t, TMindFault> faults = {}) : scheduled_(std::move(faults)) {}

    void callMinds(TWorld& world) override {
        // Noted before the minds run, because takeFaults compares the schedule with this cycle.
        cycle_ = world.cycle;
        minds_.callMinds(world);
    }
    // Binds nothing: the tests fill the world through populate instead.
    std::optional<TBinding> bindMind(const std::string&, const std::string&, TMessages&) override { return {}; }
    std::vector<TMindFault> takeFaults() override {
        std::vector<TMindFault> due;
        // The map is sorted by cycle, so the walk can stop at the first entry still to come.
        // Taking an entry also erases it, so each fault is reported once; erase returns the next
        // iterator, which keeps the loop valid.
        for (auto it = scheduled_.begin(); it != scheduled_.end() && it->first <= cycle_;) {
            due.push_back(it->second);
            it = scheduled_.erase(it);
        }
        return due;
    }

private:
    FnMinds minds_{busyMind};
    std::map<int32_t, TMindFault> scheduled_;
    // Starting at zero makes a fault keyed 0 due before any mind has been called.
    int32_t cycle_ = 0;
};

TMindFault fault(const char* plugin, int32_t cycle, const char* cause) {
    TMindFault f;
    f.plugin = plugin;
    f.cycle = cycle;
    f.slot = 3;
    f.cause = cause;
    return f;
}

class BattleSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time off each other's
        // files.
        path_ = "/tmp/quarvex_session_test_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".qreplay";
    }
    void TearDown() override {
        // The suffixed names are the side files SQLite may leave beside a database. Removing one
        // that does not exist just fails, and the result is ignored.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path_ + suffix).c_str());
    }
    // Replaces the session's whole world, cycle included, so calling it again on a used session
    // begins another battle.
    static void populate(TBattleSession& session) {
        session.world() = *makeWorld();
        populateBattle(session.world());
    }
    std::string path_;
};

TEST_F(BattleSession, RecordsEveryTickAndFaultWithoutChangingTheBattle) {
    const std::map<int32_t, TMindFault> faults = {{0, fault("red.so", 0, "exit 3")},
                                                  {7, fault("blue.so", 7, "SIGSEGV")},
                                                  {30, fault("green.so", 30, "time limit")}};
    // Each session needs its own host, since takeFaults empties the schedule and a shared one
    // would hand each fault to only one of them.
    TScriptedHost recordedHost(faults), plainHost(faults);
    TBattleSession recorded(recordedHost), plain(plainHost);
    populate(recorded);
    populate(plain);
    // Recording starts before the first drainFaults, so that the fault of cycle 0 is expected in
    // the file too.
    recorded.startRecording(path_, "test", 5u, false);
    ASSERT_TRUE(recorded.recording());

    std::vector<int32_t> faultCycles;
    for (const TMindFault& f : recorded.drainFaults()) faultCycles.push_back(f.cycle);
    // Only the fault keyed 0 is due before the first step; 7 and 30 stay scheduled.
    EXPECT_EQ(plain.drainFaults().size(), 1u);
    constexpr int kTicks = 60;
    for (int t = 0; t < kTicks; ++t) {
        const TFrame& frame = recorded.step();
        plain.step();
        // Compared after every tick, so a failure names the first tick at which recording changed
        // the battle.
        ASSERT_EQ(hashTable(recorded.world()), hashTable(plain.world())) << "tick " << t;
        ASSERT_FALSE(frame.ended);
        for (const TMindFault& f : recorded.faults()) faultCycles.push_back(f.cycle);
    }
    EXPECT_EQ(faultCycles, (std::vector<int32_t>{0, 7, 30}));

    const TStandings ranked = standings(recorded.world());
    // No step ended this battle, so the caller closes the recording and supplies the ranking
    // itself.
    recorded.finish(ranked.ranking);
    EXPECT_FALSE(recorded.recording());
    EXPECT_TRUE(recorded.frame().wantsBrainWords.empty());
    EXPECT_EQ(recorded.takeRecordError(), "");

    replay::TReplayFile file(path_);
    EXPECT_EQ(file.tickCount(), kTicks);
    std::vector<std::string> texts;
    for (const replay::TReplayEvent& e : file.events())
        if (e.type == replay::TEventType::Fault) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{describeFault(faults.at(0)), describeFault(faults.at(7)),
                                               describeFault(faults.at(30))}));
    ASSERT_EQ(file.ranking().size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(file.ranking()[k].kind, ranked.ranking.kind[k]);
        EXPECT_EQ(file.ranking()[k].lastDeath, ranked.ranking.lastdeath[k]);
    }
}

TEST_F(BattleSession, TheTickThatEndsTheRunFinishesTheRecordingWithItsRanking) {
    TScriptedHost host;
    TBattleSession session(host);
    populate(session);
    // Few and weak: the battle ends within a few hundred ticks.
    for (int i = 0; i < kSlots && session.world().robots[size_t(i)].colour != 0; ++i)
        session.world().robots[size_t(i)].energy = 3.0f;
    session.startRecording(path_, "test", 5u, false);
    int ticks = 0;
    while (!session.step().ended) ASSERT_LT(++ticks, 20000);
    // The loop counts only the steps that did not end the battle. If the 200th step ends it, the
    // body ran 199 times, and this adds the last one.
    ++ticks;
    const TClassifica ranking = session.frame().ranking;
    EXPECT_FALSE(session.recording());
    EXPECT_EQ(session.takeRecordError(), "");
    // Finishing again, as a caller does at any end, changes nothing.
    TClassifica other = ranking;
    // The first two places are swapped so that a second finish that did write would show up in the
    // file's ranking below.
    std::swap(other.kind[0], other.kind[1]);
    session.finish(other);

    replay::TReplayFile file(path_);
    EXPECT_EQ(file.tickCount(), ticks);
    ASSERT_FALSE(file.ranking().empty());
    for (size_t k = 0; k < file.ranking().size(); ++k) {
        EXPECT_EQ(file.ranking()[k].kind, ranking.kind[k]);
        EXPECT_EQ(file.ranking()[k].lastDeath, ranking.lastdeath[k]);
    }
    // A step after the end records nothing more.
    session.step();
    EXPECT_EQ(replay::TReplayFile(path_).tickCount(), ticks);
}

TEST_F(BattleSession, ARecordingThatCannotStartLeavesTheBattleUnrecorded) {
    TScriptedHost host;
    TBattleSession session(host);
    populate(session);
    EXPECT_THROW(session.startRecording("/nonexistent/folder/x.qreplay", "test", 5u, false), replay::TReplayError);
    EXPECT_FALSE(session.recording());
    EXPECT_EQ(session.step().cycle, 1);
}

// The battle's faulted kinds, binding's included, are what every ranking
// puts last; a new population (cycle 0 again) starts with none.
TEST_F(BattleSession, KeepsTheBattlesFaultedKindsUntilTheNextBattle) {
    TScriptedHost host({{0, fault("red.so", 0, "exit 3")}, {7, fault("blue.so", 7, "SIGSEGV")}});
    TBattleSession session(host);
    populate(session);
    session.drainFaults();
    const auto kindsOf = [&] {
        std::vector<std::pair<std::string, int32_t>> kinds;
        for (const TFaultedKind& k : session.faultedKinds()) kinds.emplace_back(k.kind, k.cycle);
        return kinds;
    };
    using TKinds = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(kindsOf(), TKinds{}) << "binding's faults belong to the battle its first step begins";
    session.step();
    EXPECT_EQ(kindsOf(), (TKinds{{"red.so", 0}}));
    // These steps reach cycle 11, past the fault scheduled for 7.
    for (int t = 0; t < 10; ++t) session.step();
    EXPECT_EQ(kindsOf(), (TKinds{{"red.so", 0}, {"blue.so", 7}}));

    // The standings the runner reports from them.
    const TStandings ranked = standings(session.world(), session.faultedKinds());
    int firstFaulted = -1;
    for (int k = 0; k < kKinds && !ranked.ranking.kind[k].empty(); ++k) {
        const bool faulted = ranked.ranking.kind[k] == "red.so" || ranked.ranking.kind[k] == "blue.so";
        if (faulted && firstFaulted < 0) firstFaulted = k;
        // Once one faulted kind has been met, every later name must be faulted too; the scan ends
        // at the first empty name.
        if (firstFaulted >= 0) {
            EXPECT_TRUE(faulted) << ranked.ranking.kind[k] << " ranked behind a faulted kind";
        }
    }
    ASSERT_GE(firstFaulted, 0);
    EXPECT_EQ(ranked.ranking.kind[firstFaulted], "blue.so");  // the later fault first
    EXPECT_EQ(ranked.faultCycle[firstFaulted], 7);

    // The host's schedule is used up by now, so any kind still listed after this step would be
    // left over from the first battle.
    populate(session);
    session.step();
    EXPECT_EQ(kindsOf(), TKinds{});
}

}  // namespace
}  // namespace quarvex::test
