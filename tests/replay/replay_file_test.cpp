// Replay files: what a recording reads back as, what recording does to the
// simulation, and what the reader makes of files that are damaged, foreign,
// too new or cut short by a crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "battle_fixture.h"
#include "replay/block_codec.h"
#include "replay/format.h"
#include "replay/replay_file.h"
#include "replay/replay_folder.h"
#include "replay/tick_codec.h"

namespace quarvex::test {
namespace {

namespace fs = std::filesystem;

class ReplayFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quarvex_replay_test_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// For a child process that is about to die: records `ticks` ticks of the
// test battle, calling afterTick after each, and never closes the
// recorder, as a program that crashes runs no destructor.
void recordAndLeaveOpen(const std::string& path, int ticks,
                        const std::function<void(int, replay::TReplayRecorder&)>& afterTick) {
    auto world = makeWorld();
    populateBattle(*world);
    FnMinds minds(busyMind);
    TFrame frame;
    auto* recorder = new replay::TReplayRecorder(path, *world, "test", 5u, false);
    recorder->prepare(frame);
    for (int t = 0; t < ticks; ++t) {
        runTick(*world, frame, minds);
        recorder->addTick(frame);
        afterTick(t, *recorder);
    }
}

void expectSameRecords(replay::TReplayFile& file, const std::vector<replay::TTickRecord>& live) {
    ASSERT_EQ(file.tickCount(), int(live.size()));
    for (int t = 0; t < file.tickCount(); ++t) {
        const replay::TTickRecord& read = file.tick(t);
        ASSERT_TRUE(replay::sameTicks(read, live[size_t(t)])) << "tick " << t;
        // Files from before the drawings have none.
        if (file.formatVersion() >= 3) {
            ASSERT_EQ(read.frame.drawings, live[size_t(t)].frame.drawings) << "tick " << t;
        } else {
            EXPECT_TRUE(read.frame.drawings.robots.empty());
        }
        EXPECT_EQ(file.cycleAt(t), live[size_t(t)].frame.cycle);
    }
}

TEST_F(ReplayFile, ReadsBackEveryFrameBitForBit) {
    for (const bool brains : {false, true})
        for (const bool openTicks : {false, true}) {
            SCOPED_TRACE(brains ? "whole brains" : "senses and commands");
            SCOPED_TRACE(openTicks ? "words written by the tick" : "words copied by the recorder");
            const std::string path = file(brains ? "brains.qreplay" : "plain.qreplay");
            const auto live = runBattle(path, brains, 400, nullptr, openTicks);
            replay::TReplayFile replay(path);
            EXPECT_EQ(replay.header().brains, brains);
            EXPECT_EQ(replay.header().seed, 5u);
            EXPECT_EQ(replay.header().arena, (TSize{514, 344}));
            ASSERT_EQ(replay.header().kinds.size(), 3u);
            EXPECT_EQ(replay.header().kinds[1].name, "green.so");
            EXPECT_EQ(replay.header().kinds[1].colour, kGreen);
            expectSameRecords(replay, live);
            // Backwards, and jumping about, decodes the same ticks.
            for (const int t : {399, 200, 31, 32, 33, 0, 64, 63}) {
                if (t < replay.tickCount()) {
                    EXPECT_TRUE(replay::sameTicks(replay.tick(t), live[size_t(t)])) << "tick " << t;
                }
            }
        }
}

TEST_F(ReplayFile, DeathsCarryTheIdentityThatLeftTheTable) {
    const std::string path = file("deaths.qreplay");
    const auto live = runBattle(path, false, 2000);
    replay::TReplayFile replay(path);
    int deaths = 0;
    for (const replay::TReplayEvent& e : replay.events()) {
        if (e.type != replay::TEventType::Death) continue;
        ++deaths;
        // Alive after the tick before, gone after this one.
        const auto has = [&](int t) {
            const auto& ids = live[size_t(t)].ids;
            return std::find(ids.begin(), ids.end(), e.robot) != ids.end();
        };
        ASSERT_GT(e.tick, 0);
        EXPECT_TRUE(has(e.tick - 1)) << "robot " << e.robot;
        EXPECT_FALSE(has(e.tick)) << "robot " << e.robot;
        EXPECT_EQ(e.kind, e.robot / 8) << "robot " << e.robot;
    }
    // Every robot but the source dies; the battle ends and is ranked.
    EXPECT_EQ(deaths, 23);
    ASSERT_FALSE(replay.events().empty());
    EXPECT_EQ(replay.events().back().type, replay::TEventType::End);
    EXPECT_TRUE(live.back().frame.ended);
    ASSERT_EQ(replay.ranking().size(), 3u);
    EXPECT_TRUE(replay.frame(replay.tickCount() - 1).ended);
    EXPECT_EQ(replay.frame(replay.tickCount() - 1).ranking.kind[0], replay.ranking()[0].kind);
}

// Robots put in the table after the recording began have no identity in
// the file (-1), and their batches' buffers outgrow what the batches were
// sized for. Every tick still reads back bit for bit, and a death of such a
// robot is an event with neither robot nor kind, whatever the table held at
// population (none, or a full one).
TEST_F(ReplayFile, RobotsAddedAfterPopulationAreRecordedWithoutIdentity) {
    const struct {
        const char* name;
        bool populated;  // the test battle first, or an empty table
        int addedAt;     // the tick before which robots are added
        int added;
    } cases[] = {
        {"to an empty table", false, 0, 12},
        {"to the battle mid-block", true, 5, 40},
        {"to the battle on a keyframe", true, 32, 100},
    };
    for (const auto& c : cases)
        for (const bool openTicks : {false, true}) {
            SCOPED_TRACE(c.name);
            // Written by the tick, the words of more robots than the batches
            // have room for go to the frame instead, and are copied.
            SCOPED_TRACE(openTicks ? "words written by the tick" : "words copied by the recorder");
            const std::string path = file("added.qreplay");
            auto world = makeWorld();
            if (c.populated) populateBattle(*world);
            TTwin twin(*world);
            FnMinds minds(busyMind);
            TFrame frame;
            std::vector<replay::TTickRecord> live;
            const int populated = robotCount(*world);
            const auto addRobots = [&](TWorld& w) {
                int slot = robotCount(w);
                for (int i = 0; i < c.added; ++i, ++slot) {
                    RobotSpec s;
                    s.x = 30.0f + 30.0f * float(i % 20);
                    s.y = 400.0f + 20.0f * float(i / 20);
                    s.energy = 5.0f + float(i % 5);  // most die within the recording
                    s.colour = i % 2 ? kRed : kGreen;
                    s.name = i % 2 ? "red.so" : "green.so";
                    placeRobot(w, slot, s);
                    w.robots[size_t(slot)].brain.memory[0].i = -1;  // no identity
                }
                w.robots[size_t(slot)].colour = 0;
            };
            {
                replay::TReplayRecorder recorder(path, *world, "test", 5u, false);
                recorder.prepare(frame);
                for (int t = 0; t < 300; ++t) {
                    if (t == c.addedAt) {
                        addRobots(*world);
                        addRobots(*twin.world);
                    }
                    if (openTicks) recorder.openTick(frame);
                    const bool ended = runTick(*world, frame, minds);
                    recorder.addTick(frame);
                    live.push_back(twin.tick(false));
                    if (ended) break;
                }
                recorder.finish(world->classifica);
                EXPECT_EQ(recorder.error(), "");
            }
            replay::TReplayFile replay(path);
            expectSameRecords(replay, live);
            int unnamedDeaths = 0;
            for (const replay::TReplayEvent& e : replay.events()) {
                if (e.type != replay::TEventType::Death) continue;
                if (e.robot < 0) {
                    ++unnamedDeaths;
                    EXPECT_EQ(e.kind, -1) << "tick " << e.tick;
                } else {
                    ASSERT_LT(e.robot, populated);
                    EXPECT_EQ(e.kind, e.robot / 8) << "robot " << e.robot;
                }
            }
            // As many as left the table, which all of them entered.
            const auto unnamed = [&](int t) {
                return std::count(live[size_t(t)].ids.begin(), live[size_t(t)].ids.end(), -1);
            };
            ASSERT_EQ(unnamed(c.addedAt), c.added);
            EXPECT_GT(unnamedDeaths, 0);
            EXPECT_EQ(unnamedDeaths, c.added - unnamed(int(live.size()) - 1));
        }
}

// A table with nobody in it: the tick draws nothing and keeps no words, and
// the recorder copies empty lists (whose data may be null) all the same.
TEST_F(ReplayFile, AnEmptyTableIsRecordedAndReadBack) {
    const std::string path = file("empty.qreplay");
    auto world = makeWorld();
    FnMinds minds(busyMind);
    TFrame frame;
    frame.wantsBrains = true;
    std::vector<replay::TTickRecord> live;
    {
        replay::TReplayRecorder recorder(path, *world, "test", 5u, false);
        recorder.prepare(frame);
        EXPECT_TRUE(runTick(*world, frame, minds));  // nobody thinks: the run ends
        recorder.addTick(frame);
        live.push_back(expectedRecord(frame, *world, false));
        recorder.finish(world->classifica);
        EXPECT_EQ(recorder.error(), "");
    }
    replay::TReplayFile replay(path);
    expectSameRecords(replay, live);
    EXPECT_EQ(replay.frame(0).robotCount, 0);
    EXPECT_TRUE(replay.frame(0).drawn.empty());
}

TEST_F(ReplayFile, RecordingLeavesTheSimulationBitIdentical) {
    std::vector<uint64_t> recorded;
    runBattle(file("same.qreplay"), true, 600, &recorded);
    // The same battle with a frame that asks for nothing, as the runner ticks.
    auto world = makeWorld();
    populateBattle(*world);
    FnMinds minds(busyMind);
    TFrame frame;
    for (size_t t = 0; t < recorded.size(); ++t) {
        runTick(*world, frame, minds);
        ASSERT_EQ(hashTable(*world), recorded[t]) << "tick " << t;
    }
}

// Ticks go to the file in batches that end before each keyframe, or
// earlier when the recording is flushed (a viewer opening it) or slow. A
// batch cut short is continued by the next one, which packs their block
// again. Every tick must arrive, in order and bit for bit, in one block row
// per kBlockTicks ticks that holds exactly its ticks, however the batches
// fell.
TEST_F(ReplayFile, EveryTickArrivesWhereverTheBatchesEnd) {
    const struct {
        const char* name;
        int ticks;
        std::vector<int> flushAfter;  // tick counts at which the recorder is flushed
    } cases[] = {
        {"one tick", 1, {}},
        {"one short of a batch", 31, {}},
        {"exactly a batch", 32, {}},
        {"one past a batch", 33, {}},
        {"ends mid-batch", 100, {}},
        {"flushed mid-batch, then on", 100, {5}},
        {"flushed tick after tick", 70, {1, 2, 3, 4, 33, 34, 35, 63}},
        {"flushed on and just past keyframes", 130, {32, 33, 64, 96, 97, 98}},
    };
    for (const auto& c : cases)
        for (const bool openTicks : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(openTicks ? "words written by the tick" : "words copied by the recorder");
            const std::string path = file("batches.qreplay");
            auto world = makeWorld();
            populateBattle(*world);
            TTwin twin(*world);
            FnMinds minds(busyMind);
            TFrame frame;
            std::vector<replay::TTickRecord> live;
            {
                replay::TReplayRecorder recorder(path, *world, "test", 5u, false);
                recorder.prepare(frame);
                for (int t = 0; t < c.ticks; ++t) {
                    if (openTicks) recorder.openTick(frame);
                    runTick(*world, frame, minds);
                    live.push_back(twin.tick(false));
                    recorder.addTick(frame);
                    if (std::find(c.flushAfter.begin(), c.flushAfter.end(), t + 1) != c.flushAfter.end()) {
                        recorder.flush();
                        // All that was added is in the file now.
                        replay::TReplayFile partial(path);
                        ASSERT_EQ(partial.tickCount(), t + 1);
                    }
                }
                EXPECT_EQ(recorder.ticks(), c.ticks);
                recorder.flush();
                EXPECT_EQ(recorder.error(), "");
            }
            replay::TReplayFile replay(path);
            expectSameRecords(replay, live);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            sqlite3_stmt* blocks = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT block, first_tick, ticks FROM blocks ORDER BY block", -1, &blocks,
                                         nullptr),
                      SQLITE_OK);
            int block = 0;
            while (sqlite3_step(blocks) == SQLITE_ROW) {
                const int first = block * replay::kBlockTicks;
                EXPECT_EQ(sqlite3_column_int(blocks, 0), block);
                EXPECT_EQ(sqlite3_column_int(blocks, 1), first);
                EXPECT_EQ(sqlite3_column_int(blocks, 2), std::min(replay::kBlockTicks, c.ticks - first))
                    << "block " << block;
                ++block;
            }
            EXPECT_EQ(block, (c.ticks + replay::kBlockTicks - 1) / replay::kBlockTicks);  // none missing either
            sqlite3_finalize(blocks);
            sqlite3_close(db);
        }
}

// A tick opened to the recorder writes its words into the batch being
// filled then; a flush in between hands that batch over first, so the
// words land in a batch that is no longer filled. The recorder says so and
// stops recording, instead of filing the tick without its words; what was
// recorded before still reads back.
TEST_F(ReplayFile, AFlushBetweenOpenTickAndAddTickStopsTheRecording) {
    const std::string path = file("misused.qreplay");
    auto world = makeWorld();
    populateBattle(*world);
    TTwin twin(*world);
    FnMinds minds(busyMind);
    TFrame frame;
    std::vector<replay::TTickRecord> live;
    {
        replay::TReplayRecorder recorder(path, *world, "test", 5u, false);
        recorder.prepare(frame);
        for (int t = 0; t < 5; ++t) {
            recorder.openTick(frame);
            runTick(*world, frame, minds);
            recorder.addTick(frame);
            live.push_back(twin.tick(false));
        }
        recorder.openTick(frame);
        runTick(*world, frame, minds);
        recorder.flush();
        recorder.addTick(frame);
        EXPECT_EQ(frame.brainWordsRoom.data(), nullptr);
        EXPECT_NE(recorder.error().find("brain words"), std::string::npos) << recorder.error();
    }
    replay::TReplayFile replay(path);
    expectSameRecords(replay, live);
}

// A recording made by the first format, a tick packed at a time (made
// with that format's recorder and kept in data/): still read tick for tick,
// bit for bit, forwards, backwards and across its keyframes.
TEST_F(ReplayFile, ReadsFilesOfTheFirstFormat) {
    const std::string path = file("format1.qreplay");
    // A copy: opening may bring in a write-ahead log.
    fs::copy_file(QUARVEX_REPLAY_TEST_DATA "/format1.qreplay", path);
    replay::TReplayFile replay(path);
    EXPECT_EQ(replay.formatVersion(), 1);
    EXPECT_FALSE(replay.header().brains);
    const auto live = runBattle("", false, 70);
    expectSameRecords(replay, live);
    for (const int t : {69, 33, 32, 31, 0, 64, 40})
        EXPECT_TRUE(replay::sameTicks(replay.tick(t), live[size_t(t)])) << "tick " << t;
    int deaths = 0;
    for (const replay::TReplayEvent& e : replay.events()) deaths += e.type == replay::TEventType::Death;
    EXPECT_EQ(deaths, 14);
}

// A program killed while it records: what was handed over before is in the
// file, whole and readable; the batch being filled is lost, nothing else.
TEST_F(ReplayFile, KilledMidBatchLeavesAReadableFile) {
    const struct {
        const char* name;
        int flushedAt;   // ticks in the file for sure
        int addedAfter;  // ticks added after that, not handed over
    } cases[] = {
        {"killed right after a flush at a keyframe", 64, 0},
        {"killed mid-batch after a flush mid-batch", 40, 10},
        {"killed one tick into a new batch", 32, 1},
        {"killed fifty ticks after a flush mid-battle", 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file("killed.qreplay");
        const int total = c.flushedAt + c.addedAfter;
        const auto live = runBattle("", false, total);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            recordAndLeaveOpen(path, total, [&](int t, replay::TReplayRecorder& recorder) {
                if (t + 1 == c.flushedAt) recorder.flush();
            });
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        replay::TReplayFile replay(path);
        ASSERT_GE(replay.tickCount(), c.flushedAt);
        ASSERT_LE(replay.tickCount(), total);
        expectSameRecords(replay, {live.begin(), live.begin() + replay.tickCount()});
    }
}

// A slow run (the desktop program at its slowest clock) does not keep ticks
// back for a whole batch: a batch whose first tick is kBatchDelayMs old goes
// to the file with the next tick, flushed or not.
TEST_F(ReplayFile, SlowRunReachesTheFileWithoutAFullBatch) {
    const std::string path = file("slow.qreplay");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        recordAndLeaveOpen(path, 6, [](int t, replay::TReplayRecorder&) {
            if (t == 4) usleep(useconds_t(replay::kBatchDelayMs) * 2000u);
        });
        const char done = 1;
        (void)!write(ready[1], &done, 1);
        pause();  // killed by the test
        _exit(0);
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    // The file gets the six ticks while the program runs on.
    int ticks = 0;
    for (int tries = 0; tries < 200 && ticks < 6; ++tries) {
        try {
            ticks = replay::TReplayFile(path).tickCount();
        } catch (const replay::TReplayError&) {
            ticks = 0;  // not written yet
        }
        if (ticks < 6) usleep(50000);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(ticks, 6);
    const auto live = runBattle("", false, 6);
    replay::TReplayFile replay(path);
    expectSameRecords(replay, live);
}

// The tick keeps the brain words it is asked for robot by robot, in the
// order asked, in the frame or in the sink it is given; words outside the
// block read as 0.
TEST(KeptBrainWords, AreTheAskedWordsOfEveryRobotInOrder) {
    auto world = makeWorld();
    populateBattle(*world);
    for (int i = 0; i < robotCount(*world); ++i)
        for (int w = 0; w < replay::kWordsPerBrain; ++w)
            replay::setBrainWord(world->robots[size_t(i)].brain, w, uint32_t(i * 1000 + w));
    const std::vector<std::vector<int>> asks = {
        {replay::kInspectorWords, replay::kInspectorWords + replay::kInspectorWordCount},
        // Near the senses and commands, each taken word by word.
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 100, 101, 102, 103, 104, 105, 106, 107},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99, 100, 101, 102, 103, 104, 105, 106, 107},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103, 104, 105, 106, 107},
        {100, 101, 102, 103, 104, 105, 106, 107, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
        {replay::keptBrainWords(replay::kWordsPerBrain).begin(), replay::keptBrainWords(replay::kWordsPerBrain).end()},
        {7},
        {107, 0, 1, 2},
        {5, 6, 8, 9, 10},
        {-1, 3, 108, 4, 1000},
    };
    const size_t n = size_t(robotCount(*world));
    ASSERT_NE(n % 16, 0u);  // the sink's last piece of robots is a short one
    // Into the frame, or into a room the frame gives the tick: one with
    // room to spare, one with just enough on a word that starts no line,
    // and one a word short, which leaves them in the frame.
    const struct {
        const char* name;
        bool sink;
        size_t offset;    // words into the sink's memory where it starts
        ptrdiff_t spare;  // words of room beyond what the tick needs
    } targets[] = {
        {"frame", false, 0, 0},
        {"sink with room to spare", true, 0, 100},
        {"sink just big enough, off a line", true, 1, 0},
        {"sink a word short", true, 0, -1},
    };
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    for (const std::vector<int>& ask : asks)
        for (const auto& target : targets) {
            SCOPED_TRACE(target.name);
            SCOPED_TRACE("asked for " + std::to_string(ask.size()) + " words from " + std::to_string(ask[0]));
            const size_t needed = n * ask.size();
            alignas(64) static uint32_t memory[2 + 201 * 110 + 100];
            std::fill(std::begin(memory), std::end(memory), kUntouched);
            TFrame frame;
            frame.wantsBrainWords = ask;
            frame.brainWords.assign(3, 7u);  // the last tick's, left over
            const size_t room = size_t(ptrdiff_t(needed) + target.spare);
            if (target.sink) frame.brainWordsRoom = {memory + target.offset, room};
            keepBrainWords(*world, frame);
            const bool sunk = target.sink && room >= needed;
            const uint32_t* words = sunk ? memory + target.offset : frame.brainWords.data();
            if (sunk) {
                EXPECT_EQ(frame.brainWordsKept, needed);
                EXPECT_TRUE(frame.brainWords.empty());
                // Nothing past the words, nor before the sink.
                for (size_t w = 0; w < target.offset; ++w) EXPECT_EQ(memory[w], kUntouched);
                for (size_t w = target.offset + needed; w < std::size(memory); ++w)
                    ASSERT_EQ(memory[w], kUntouched) << "word " << w;
            } else {
                EXPECT_EQ(frame.brainWordsKept, 0u);
                ASSERT_EQ(frame.brainWords.size(), needed);
                EXPECT_EQ(memory[target.offset], kUntouched);
            }
            for (size_t i = 0; i < n; ++i)
                for (size_t k = 0; k < ask.size(); ++k) {
                    const bool inBlock = ask[k] >= 0 && ask[k] < replay::kWordsPerBrain;
                    const uint32_t expected = inBlock ? replay::brainWord(world->robots[i].brain, ask[k]) : 0u;
                    ASSERT_EQ(words[i * ask.size() + k], expected) << "robot " << i << ", word " << ask[k];
                }
        }
}

// Writes a valid replay, then lets `damage` loose on it.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> damage;
    const char* message;  // part of the error
};

void sql(const std::string& path, const char* statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ReplayFile, DamagedForeignAndNewerFilesGetAClearMessage) {
    const std::string good = file("good.qreplay");
    // The battle ends after 153 ticks: four whole blocks and one of 25.
    ASSERT_EQ(runBattle(good, false, 300).size(), 153u);
    const std::vector<Damage> cases = {
        {"text file", [](const std::string& p) { writeBytes(p, "scenario: nothing\n"); }, "not a Quarvex replay"},
        {"empty file", [](const std::string& p) { writeBytes(p, ""); }, "empty"},
        {"missing file", [](const std::string& p) { fs::remove(p); }, "no such file"},
        {"another program's database",
         [](const std::string& p) {
             fs::remove(p);
             sql(p, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('hello');");
         },
         "not a Quarvex replay"},
        {"newer format",
         [](const std::string& p) {
             sql(p, ("PRAGMA user_version=" + std::to_string(replay::kFormatVersion + 1)).c_str());
         },
         "newer than this program reads"},
        {"table missing", [](const std::string& p) { sql(p, "DROP TABLE robots"); }, "robots is missing"},
        {"a column missing", [](const std::string& p) { sql(p, "ALTER TABLE robots DROP COLUMN source"); },
         "the table robots has no column source"},
        {"a table of other columns",
         [](const std::string& p) { sql(p, "DROP TABLE ranking; CREATE TABLE ranking(place, name, last_death)"); },
         "the table ranking has no column kind"},
        {"table replaced by a view",
         [](const std::string& p) { sql(p, "DROP TABLE events; CREATE VIEW events AS SELECT 1 AS tick"); },
         "events is missing"},
        {"truncated in half",
         [&](const std::string& p) {
             const std::string bytes = readBytes(good);
             writeBytes(p, bytes.substr(0, bytes.size() / 2));
         },
         "damaged"},
        {"block not compressed",
         [](const std::string& p) { sql(p, "UPDATE blocks SET data = x'00112233' WHERE block = 1"); }, "damaged"},
        {"block of random bytes",
         [](const std::string& p) { sql(p, "UPDATE blocks SET data = randomblob(900) WHERE block = 0"); }, "damaged"},
        {"block cut short",
         [](const std::string& p) {
             sql(p, "UPDATE blocks SET data = substr(data, 1, length(data) / 2) WHERE block = 3");
         },
         "damaged"},
        {"block of another block's ticks",
         [](const std::string& p) {
             sql(p, "UPDATE blocks SET data = (SELECT data FROM blocks WHERE block = 0) WHERE block = 4");
         },
         "block holds 32 ticks, not 25"},
        {"block missing", [](const std::string& p) { sql(p, "DELETE FROM blocks WHERE block = 4"); },
         "a block is missing"},
        {"last block missing", [](const std::string& p) { sql(p, "DELETE FROM blocks WHERE block = 4"); },
         "a block is missing"},
        {"block's count wrong", [](const std::string& p) { sql(p, "UPDATE blocks SET ticks = 31 WHERE block = 2"); },
         "block 2 does not hold its ticks"},
        {"block beyond the ticks", [](const std::string& p) { sql(p, "DELETE FROM ticks WHERE tick >= 128"); },
         "a block holds ticks that are missing"},
        {"tick missing", [](const std::string& p) { sql(p, "DELETE FROM ticks WHERE tick = 20"); },
         "ticks are missing"},
        {"robot of no kind", [](const std::string& p) { sql(p, "UPDATE robots SET kind = 99 WHERE robot = 3"); },
         "out of range"},
        {"brain words unknown",
         [](const std::string& p) { sql(p, "UPDATE meta SET value = 50 WHERE key = 'brain_words'"); }, "brain_words"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(std::string("case.qreplay"));
        fs::copy_file(good, path, fs::copy_options::overwrite_existing);
        c.damage(path);
        // Opening and reading every tick either works or throws the error;
        // nothing else may happen.
        std::string message;
        try {
            replay::TReplayFile replay(path);
            for (int t = 0; t < replay.tickCount(); ++t) replay.tick(t);
        } catch (const replay::TReplayError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << "message: " << message;
        EXPECT_EQ(message.find(path), 0u) << "message: " << message;
    }
}

// Every tick of the first format is one long chain of changes from its
// keyframe: a file that leaves out keyframes would have each seek back
// decode the battle from its start (a few megabytes of such ticks made every
// step back take seconds).
TEST_F(ReplayFile, DamagedFilesOfTheFirstFormatGetAClearMessage) {
    // Ticks 1 on: no keyframes, each a change of nothing from the tick
    // before, so that all of them still decode.
    const auto chainOfNothing = [](const std::string& p) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM ticks WHERE tick = 0", -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        const unsigned long long size =
            ZSTD_getFrameContentSize(sqlite3_column_blob(s, 0), size_t(sqlite3_column_bytes(s, 0)));
        sqlite3_finalize(s);
        ASSERT_LT(size, 1u << 20);
        const std::vector<unsigned char> zeros(size, 0);
        std::vector<unsigned char> blob(ZSTD_compressBound(zeros.size()));
        blob.resize(ZSTD_compress(blob.data(), blob.size(), zeros.data(), zeros.size(), 1));
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE ticks SET keyframe = 0, data = ? WHERE tick > 0", -1, &s, nullptr),
                  SQLITE_OK);
        sqlite3_bind_blob(s, 1, blob.data(), int(blob.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        sqlite3_close(db);
    };
    const std::vector<Damage> cases = {
        {"one keyframe for the whole battle", chainOfNothing, "tick 32 is no keyframe"},
        {"a keyframe missing", [](const std::string& p) { sql(p, "UPDATE ticks SET keyframe = 0 WHERE tick = 64"); },
         "tick 64 is no keyframe"},
        {"the first tick no keyframe",
         [](const std::string& p) { sql(p, "UPDATE ticks SET keyframe = 0 WHERE tick = 0"); }, "tick 0 is no keyframe"},
        {"no keyframe column", [](const std::string& p) { sql(p, "ALTER TABLE ticks DROP COLUMN keyframe"); },
         "the table ticks has no column keyframe"},
        {"a tick of another's changes",
         [](const std::string& p) {
             sql(p, "UPDATE ticks SET data = (SELECT data FROM ticks WHERE tick = 0) WHERE tick = 5");
         },
         "damaged"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file("case.qreplay");
        fs::copy_file(QUARVEX_REPLAY_TEST_DATA "/format1.qreplay", path, fs::copy_options::overwrite_existing);
        c.damage(path);
        std::string message;
        try {
            replay::TReplayFile replay(path);
            for (int t = replay.tickCount(); t-- > 0;) replay.tick(t);
        } catch (const replay::TReplayError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << "message: " << message;
        EXPECT_EQ(message.find(path), 0u) << "message: " << message;
    }
}

TEST(TickCodec, RejectsTicksThatCannotBe) {
    auto world = makeWorld();
    populateBattle(*world);
    FnMinds minds(busyMind);
    TFrame frame;
    frame.wantsPicture = true;
    frame.wantsBrains = true;
    runTick(*world, frame, minds);
    std::vector<int32_t> ids(size_t(frame.robotCount));
    replay::TWords good;
    replay::frameWords(frame, ids, replay::kInspectorWordCount, good);
    ASSERT_NO_THROW(replay::tickFromWords(good, replay::kInspectorWordCount));

    const struct {
        const char* name;
        std::function<void(replay::TWords&)> change;
    } cases[] = {
        {"too short", [](replay::TWords& w) { w.resize(5); }},
        {"one word too many", [](replay::TWords& w) { w.push_back(0); }},
        {"one word too few", [](replay::TWords& w) { w.pop_back(); }},
        {"more drawn robots than slots", [](replay::TWords& w) { w[16] = 0x7FFFFFFF; }},
        {"more robots than slots",
         [](replay::TWords& w) {
             w[18] = 5000;
             w[5] = 5000;
         }},
        {"count and robots disagree", [](replay::TWords& w) { w[5] += 1; }},
        {"unknown flags", [](replay::TWords& w) { w[6] = 0x80; }},
    };
    for (const auto& c : cases) {
        replay::TWords bad = good;
        c.change(bad);
        EXPECT_THROW(replay::tickFromWords(bad, replay::kInspectorWordCount), replay::TReplayError) << c.name;
    }
    // A format 1 tick that claims to unpack into more than any tick can hold.
    const std::vector<unsigned char> huge(4 * 200000, 0);
    std::vector<unsigned char> blob(ZSTD_compressBound(huge.size()));
    blob.resize(ZSTD_compress(blob.data(), blob.size(), huge.data(), huge.size(), 1));
    EXPECT_THROW(replay::unpackWords(blob.data(), blob.size(), nullptr), replay::TReplayError);
}

TEST_F(ReplayFile, FolderKeepsTheNewestTwenty) {
    const std::string folder = file("replays");
    std::vector<std::string> made;
    for (int i = 0; i < 23; ++i) {
        // Names are start times; made by hand, one a second apart.
        char name[64];
        std::snprintf(name, sizeof name, "/2026-01-01_00-00-%02d.qreplay", i);
        fs::create_directories(folder);
        writeBytes(folder + name, "x");
        fs::last_write_time(folder + name, fs::file_time_type::clock::now() - std::chrono::seconds(100 - i));
        made.push_back(folder + name);
    }
    writeBytes(folder + "/notes.txt", "kept");
    replay::keepNewestReplays(folder);
    const std::vector<std::string> left = replay::listReplays(folder);
    ASSERT_EQ(left.size(), 20u);
    EXPECT_EQ(left.front(), made.back());  // newest first
    EXPECT_EQ(left.back(), made[3]);
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
    // A new name never takes an old one's place.
    const std::string next = replay::newReplayPath(folder);
    EXPECT_FALSE(fs::exists(next));
    EXPECT_EQ(next.rfind(folder + "/", 0), 0u);
}

// The test battle with minds that never attack, for `ticks` ticks, with
// whole brains recorded into `path` (when not empty) up to `limit` bytes.
struct TLimitedRun {
    std::vector<replay::TTickRecord> records;  // what the file should hold
    std::vector<uint64_t> hashes;              // the table after each tick
    std::string error;                         // the recording's
};
TLimitedRun runPeaceful(const std::string& path, uint64_t limit, int ticks) {
    const auto mind = [](int slot, TBrain& b) {
        busyMind(slot, b);
        b.act = 0;
    };
    auto world = makeWorld();
    populateBattle(*world);
    // Enough energy to live through the run.
    for (int i = 0; i < kSlots && world->robots[size_t(i)].colour != 0; ++i) world->robots[size_t(i)].energy = 1.0e6f;
    TTwin twin(*world);
    twin.minds.fn = mind;
    FnMinds minds(mind);
    TFrame frame;
    std::unique_ptr<replay::TReplayRecorder> recorder;
    if (!path.empty()) {
        recorder = std::make_unique<replay::TReplayRecorder>(path, *world, "test", 5u, true, limit);
        recorder->prepare(frame);
    }
    TLimitedRun run;
    for (int t = 0; t < ticks; ++t) {
        if (recorder) recorder->openTick(frame);
        const bool ended = runTick(*world, frame, minds);
        if (recorder) recorder->addTick(frame);
        run.records.push_back(twin.tick(true));
        run.hashes.push_back(hashTable(*world));
        if (ended) break;
    }
    if (recorder) {
        recorder->finish(world->classifica);
        run.error = recorder->error();
    }
    return run;
}

// A recording that reaches its size limit ends as one on a full disk does:
// with its message, the battle going on unchanged, and a file that reads
// back every tick it kept, on a block boundary or within a block.
TEST_F(ReplayFile, ARecordingStopsAtItsSizeLimitAndStaysReadable) {
    constexpr int kTicks = 3000;
    const TLimitedRun unrecorded = runPeaceful("", 0, kTicks);
    ASSERT_EQ(unrecorded.records.size(), size_t(kTicks));
    const std::string whole = file("whole.qreplay");
    EXPECT_EQ(runPeaceful(whole, replay::kRecordLimit, kTicks).error, "");
    const uint64_t wholeSize = fs::file_size(whole);
    for (const uint64_t limit : {wholeSize / 2, wholeSize / 4, wholeSize - 1}) {
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(wholeSize));
        const std::string path = file("limited.qreplay");
        const TLimitedRun run = runPeaceful(path, limit, kTicks);
        EXPECT_EQ(run.error, path + ": " + replay::limitReached(limit));
        EXPECT_EQ(run.hashes, unrecorded.hashes);  // the battle went on, as unrecorded
        EXPECT_LE(fs::file_size(path), limit);
        EXPECT_FALSE(fs::exists(path + "-wal"));
        replay::TReplayFile replay(path);
        ASSERT_GT(replay.tickCount(), 0);
        ASSERT_LT(replay.tickCount(), kTicks);
        // Stopped near the limit, not far short of it: more than half the
        // ticks its share of the whole file holds.
        EXPECT_GT(uint64_t(replay.tickCount()) * wholeSize * 2, uint64_t(kTicks) * limit);
        for (int t = 0; t < replay.tickCount(); ++t)
            ASSERT_TRUE(replay::sameTicks(replay.tick(t), unrecorded.records[size_t(t)])) << "tick " << t;
        for (const replay::TReplayEvent& e : replay.events()) EXPECT_LT(e.tick, replay.tickCount());
        EXPECT_TRUE(replay.ranking().empty());
    }
    // Below what the file's header takes alone, no tick is recorded (the
    // header is in the file by then).
    const std::string tiny = file("tiny.qreplay");
    EXPECT_EQ(runPeaceful(tiny, 1024, 100).error, tiny + ": " + replay::limitReached(1024));
    EXPECT_EQ(replay::TReplayFile(tiny).tickCount(), 0);
}

TEST_F(ReplayFile, FolderKeepsItsTotalUnderTheLimitOldestFirst) {
    // Sizes of the replays, oldest first; what is left of them, by index.
    const struct {
        const char* name;
        std::vector<size_t> sizes;
        int keep;
        uint64_t total, newestGrowsTo;
        std::vector<int> left;
    } cases[] = {
        {"all fit", {100, 100, 100}, 20, 1000, 0, {0, 1, 2}},
        {"the oldest go first", {100, 100, 100, 100}, 20, 350, 0, {1, 2, 3}},
        {"an older small one goes with the larger one after it", {10, 300, 100, 100}, 20, 350, 0, {2, 3}},
        {"the newest counts at what it may grow to", {100, 100, 100}, 20, 350, 200, {1, 2}},
        {"the newest is kept even past the limit", {100, 500}, 20, 300, 0, {1}},
        {"the count still holds", {1, 1, 1}, 2, 1000, 0, {1, 2}},
        {"the log beside a replay counts", {100, 100, 100}, 20, 300, 0, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = file("replays");
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<std::string> made;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/2026-01-01_00-00-%02zu.qreplay", i);
            writeBytes(folder + name, std::string(c.sizes[i], 'x'));
            made.push_back(folder + name);
        }
        if (std::string(c.name) == "the log beside a replay counts")
            writeBytes(made[1] + "-wal", std::string(150, 'w'));
        replay::keepNewestReplays(folder, c.keep, c.total, c.newestGrowsTo);
        std::vector<std::string> expected;
        for (auto it = c.left.rbegin(); it != c.left.rend(); ++it) expected.push_back(made[size_t(*it)]);
        EXPECT_EQ(replay::listReplays(folder), expected);
        for (size_t i = 0; i < made.size(); ++i) {
            if (std::find(c.left.begin(), c.left.end(), int(i)) == c.left.end()) {
                EXPECT_FALSE(fs::exists(made[i] + "-wal")) << made[i];
            }
        }
    }
}

// The desktop program's replays sit in the same user data folder as its
// minds, by the same rule: relative XDG_DATA_HOME and HOME are ignored.
TEST(ReplayFolder, FollowsTheUserDataFolderRule) {
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const std::optional<std::string> xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    const struct {
        const char* xdg;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/data", "/home/ada", "/data/quarvex/replays"},
        {nullptr, "/home/ada", "/home/ada/.local/share/quarvex/replays"},
        {"relative/data", "/home/ada", "/home/ada/.local/share/quarvex/replays"},
        {nullptr, "not/absolute", ""},
        {nullptr, nullptr, ""},
    };
    const auto put = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(replay::defaultReplayFolder(), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
    put("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
    put("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
}  // namespace quarvex::test
