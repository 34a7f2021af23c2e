// What minds draw for their authors, as quarvex-run traces and records it:
// placed by the robot's own position and heading, the same guarded and
// unguarded, bounded whatever a mind or its worker does, and never a
// change to the battle itself.
#include <sqlite3.h>

#include <cmath>
#include <filesystem>

#include "replay/replay_file.h"
#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

// One finished run: the trace parsed line by line, and the path of the recording, which the tests
// open themselves.
struct TBattle {
    std::vector<json> trace;
    std::string replay;
};

// The tests build on battle(), which runs quarvex-run once and returns both outputs.
// withoutDrawings() and rows() then make two battles comparable, the first for traces and the
// second for recordings.
class MindDrawing : public RunnerTest {
protected:
    // One battle in a folder of its own: `mind` as drawing.so (4 robots),
    // optionally `other` as other.so (1 robot), and an energy source.
    TBattle battle(const std::string& folder, const std::string& mind, bool guarded, const std::string& other = "") {
        const std::filesystem::path at = dir.path() / folder;
        // copy_file throws when its target exists, so a test that runs several battles has to give
        // each its own folder name.
        std::filesystem::create_directories(at);
        std::filesystem::copy_file(mind, at / "drawing.so");
        std::filesystem::copy_file(GRELLOX_PATH, at / "food.so");
        // The order here matters to the tests: the four drawing robots come first, so robot 0 is
        // one of them. The energy source never draws and serves as the robot without a drawing.
        json roster = {{{"plugin", "drawing.so"}, {"number", 4}, {"colour", "Rosso"}},
                       {{"plugin", "food.so"}, {"number", 1}, {"colour", "Verde"}, {"source", true}}};
        if (!other.empty()) {
            std::filesystem::copy_file(other, at / "other.so");
            roster.push_back({{"plugin", "other.so"}, {"number", 1}, {"colour", "Blu"}});
        }
        // Size, seed and length are fixed, so two calls differ only in the minds and the guarding,
        // and their outputs can be compared exactly.
        scenario({{"width", 320}, {"height", 260}, {"seed", 5}, {"ticks", 40}, {"roster", roster}},
                 folder + "/scenario.json");
        std::vector<std::string> args = {"scenario.json", "--trace", "trace.jsonl", "--record", "run.qreplay"};
        if (!guarded) args.push_back("--unguarded");
        const TRunResult r = run(args, at.string());
        // An ASSERT macro returns without a value and would not compile in this function, so a
        // failed run is noted and the reading goes on.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return {readLines((at / "trace.jsonl").string()), (at / "run.qreplay").string()};
    }

    // The trace without the drawings: what the battle itself did.
    static std::vector<json> withoutDrawings(std::vector<json> lines) {
        // Works on its own copy, so the caller's trace keeps its drawings. The ranking line has no
        // robots and is passed over; erasing an absent key does nothing.
        for (json& line : lines) {
            if (!line.contains("robots")) continue;
            for (json& robot : line["robots"]) robot.erase("debug");
        }
        return lines;
    }

    // Every row of a table of the replay, in its order, as text.
    static std::vector<std::string> rows(const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        std::vector<std::string> out;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path;
            // SQLite usually hands out a handle even when opening fails, and it has to be closed
            // too; closing null is harmless.
            sqlite3_close(db);
            return out;
        }
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        // If the statement did not prepare, s is null: the loop is skipped and the result stays
        // empty, with the failure already reported above.
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // Reading as a blob turns numbers into their text and keeps zero bytes inside real
                // blobs. NULL and empty values both give a null pointer and length 0, so a row of
                // 3 and NULL becomes "3||".
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, c));
                row.append(bytes ? bytes : "", size_t(sqlite3_column_bytes(s, c)));
                row += '|';
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
};

// Brings a traced number back to float, the type minds compute in, so that exact comparisons are
// made in one precision.
float f(const json& v) { return v.get<float>(); }

TEST_F(MindDrawing, ShapesArePlacedByWhereTheRobotStoodAndItsHeadingGuardedOrNot) {
    const TBattle guarded = battle("guarded", DRAWING_MIND_PATH, true);
    const TBattle direct = battle("direct", DRAWING_MIND_PATH, false);
    ASSERT_EQ(guarded.trace.size(), 42u);  // cycle 0, 40 ticks, the ranking
    // Because both traces must be equal, the checks below go through the guarded one only.
    EXPECT_TRUE(guarded.trace == direct.trace) << "the drawings and all else are the same guarded and unguarded";

    const std::vector<json>& lines = guarded.trace;
    int lines_ = 0, circles = 0;
    for (size_t t = 1; t + 1 < lines.size(); ++t) {
        SCOPED_TRACE("tick " + std::to_string(t));
        const json& before = lines[t - 1]["robots"];
        const json& now = lines[t]["robots"];
        // Robots are paired by index across two lines, which holds only while none leaves the
        // list.
        ASSERT_EQ(before.size(), now.size()) << "nobody dies in this battle";
        for (size_t i = 0; i < now.size(); ++i) {
            const json& robot = now[i];
            if (robot["name"] != "drawing.so") {
                EXPECT_FALSE(robot.contains("debug")) << robot["name"];
                continue;
            }
            ASSERT_TRUE(robot.contains("debug"));
            const json& debug = robot["debug"];
            // Where its mind was called: where the tick before left it.
            const float x = f(before[i]["x"]), y = f(before[i]["y"]);
            // The position and heading on the current line would be wrong here: the mind walks and
            // turns, and that line already shows the result of its commands.
            const float c = f(before[i]["cosdir"]), s = f(before[i]["sindir"]);
            // The senses do come from the current line, which records what the mind was given in
            // this tick: entry 5 is sendist, entry 2 senang.
            const float sendist = f(robot["received"][5]), senang = f(robot["received"][2]);
            const bool sees = sendist < 50000.0f;
            EXPECT_EQ(debug["text"], sees ? "seeing" : "searching");
            EXPECT_EQ(debug["dropped"], 0);
            ASSERT_EQ(debug["shapes"].size(), sees ? 2u : 1u);
            if (sees) {
                const json& line = debug["shapes"][0];
                EXPECT_EQ(line[0], "line");
                // The line starts at 0, 0 in the robot's own frame, which must land on its
                // position without any rounding, hence the exact comparison.
                EXPECT_EQ(f(line[1]), x);
                EXPECT_EQ(f(line[2]), y);
                // The sighting is split into a part ahead and a part to the right, then turned by
                // the heading. With cosdir 1 and sindir 0, 30 ahead and 10 right gives x + 30, y +
                // 10; with cosdir 0 and sindir 1 it gives x - 10, y + 30.
                const float fw = sendist * std::cos(senang), rt = sendist * std::sin(senang);
                EXPECT_NEAR(f(line[3]), x + fw * c - rt * s, 1e-3);
                EXPECT_NEAR(f(line[4]), y + fw * s + rt * c, 1e-3);
                EXPECT_EQ(line[5], 0x0000FF);
                ++lines_;
            }
            const json& circle = debug["shapes"].back();
            EXPECT_EQ(circle[0], "circle");
            // 10 ahead, 5 to the left.
            EXPECT_NEAR(f(circle[1]), x + 10.0f * c + 5.0f * s, 1e-4);
            EXPECT_NEAR(f(circle[2]), y + 10.0f * s - 5.0f * c, 1e-4);
            EXPECT_EQ(f(circle[3]), 4.0f);
            EXPECT_EQ(circle[4], 0x00FF00);
            ++circles;
        }
    }
    // Exactly 160 circles show that no drawing robot missed a tick.
    EXPECT_EQ(circles, 4 * 40);
    EXPECT_GT(lines_, 0) << "the robots see something now and then";
}

TEST_F(MindDrawing, DrawingChangesNothingOfTheBattleNorOfTheRecordedTicks) {
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "guarded" : "unguarded");
        const std::string side = guarded ? "g" : "u";
        const TBattle drawn = battle(side + "drawn", DRAWING_MIND_PATH, guarded);
        const TBattle quiet = battle(side + "quiet", QUIET_DRAWING_MIND_PATH, guarded);
        // The quiet trace is compared unstripped, so it must not hold even an empty debug entry.
        EXPECT_TRUE(withoutDrawings(drawn.trace) == quiet.trace);
        // Without this, a build that drew nothing at all would pass the comparison above.
        EXPECT_FALSE(withoutDrawings(drawn.trace) == drawn.trace) << "the drawing made it into the trace";
        // Each query is ordered because SQLite promises no row order otherwise, and the rows are
        // compared position by position.
        for (const char* sql : {"SELECT * FROM blocks ORDER BY block", "SELECT * FROM ticks ORDER BY tick",
                                "SELECT tick, cycle, type, robot, kind FROM events ORDER BY rowid",
                                "SELECT * FROM ranking ORDER BY place", "SELECT * FROM arena_sizes ORDER BY tick"})
            EXPECT_EQ(rows(drawn.replay, sql), rows(quiet.replay, sql)) << sql;
        EXPECT_EQ(rows(quiet.replay, "SELECT * FROM drawings").size(), 0u);
        // One row for each robot and tick, however many shapes it drew.
        EXPECT_EQ(rows(drawn.replay, "SELECT * FROM drawings").size(), 4u * 40u);
    }
}

TEST_F(MindDrawing, TheRecordingKeepsWhatTheTraceShows) {
    const TBattle b = battle("recorded", DRAWING_MIND_PATH, true);
    replay::TReplayFile file(b.replay);
    ASSERT_EQ(file.formatVersion(), 3);
    ASSERT_EQ(file.tickCount(), 40);
    ASSERT_EQ(file.arenaSizes().size(), 1u);
    EXPECT_EQ(file.arenaSizes()[0], (replay::TArenaSize{0, {320, 260}}));
    for (int t = 0; t < file.tickCount(); ++t) {
        SCOPED_TRACE("tick " + std::to_string(t));
        const TFrame frame = file.frame(t);
        const json& robots = b.trace[size_t(t) + 1]["robots"];
        size_t drew = 0;
        for (size_t i = 0; i < robots.size(); ++i) {
            const TMindDrawing* d = frame.drawings.find(int32_t(i));
            if (!robots[i].contains("debug")) {
                EXPECT_EQ(d, nullptr);
                continue;
            }
            ASSERT_NE(d, nullptr);
            ++drew;
            const json& debug = robots[i]["debug"];
            EXPECT_EQ(d->text, debug["text"].get<std::string>());
            ASSERT_EQ(d->shapes.size(), debug["shapes"].size());
            for (size_t k = 0; k < d->shapes.size(); ++k) {
                const json& shape = debug["shapes"][k];
                const TDebugShape& got = d->shapes[k];
                EXPECT_EQ(got.kind == TShapeKind::line ? "line" : "circle", shape[0].get<std::string>());
                EXPECT_EQ(got.x1, f(shape[1]));
                EXPECT_EQ(got.y1, f(shape[2]));
                // For a circle x2 holds the radius, so the fourth entry fits both kinds. The fifth
                // is y2 for a line but already the colour for a circle, hence the condition below
                // and back() for the colour.
                EXPECT_EQ(got.x2, f(shape[3]));
                if (got.kind == TShapeKind::line) {
                    EXPECT_EQ(got.y2, f(shape[4]));
                }
                EXPECT_EQ(got.colour, shape.back().get<int>());
            }
        }
        EXPECT_EQ(drew, 4u);
    }
    // Each robot's text changes where its sighting starts or ends.
    const std::vector<std::pair<int, std::string>> changes = file.textChanges(0);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front().first, 0);
    // Ticks must rise and neighbouring texts differ, so a text that stays the same is listed once,
    // at its first tick.
    for (size_t k = 1; k < changes.size(); ++k) {
        EXPECT_LT(changes[k - 1].first, changes[k].first);
        EXPECT_NE(changes[k - 1].second, changes[k].second);
    }
}

TEST_F(MindDrawing, AHostileDrawingIsBoundedAndTheOthersAreUnharmed) {
    for (const bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "guarded" : "unguarded");
        const TBattle b = battle(guarded ? "g" : "u", DRAWING_MIND_PATH, guarded, HOSTILE_DRAWING_MIND_PATH);
        ASSERT_EQ(b.trace.size(), 42u);
        for (size_t t = 1; t + 1 < b.trace.size(); ++t) {
            for (const json& robot : b.trace[t]["robots"]) {
                if (robot["name"] == "drawing.so") {
                    // The well-behaved kind draws what it always draws.
                    EXPECT_EQ(robot["debug"]["dropped"], 0);
                    EXPECT_LE(robot["debug"]["shapes"].size(), 2u);
                    continue;
                }
                if (robot["name"] != "other.so") continue;
                const json& debug = robot["debug"];
                // The bound holds per robot and tick: one circle and 31 lines fill the 32 places.
                ASSERT_EQ(debug["shapes"].size(), 32u);
                // Its first call, then the first 31 lines of the flood.
                EXPECT_EQ(debug["shapes"][0][0], "circle");
                for (size_t k = 1; k < 32; ++k) {
                    EXPECT_EQ(debug["shapes"][k][0], "line");
                    EXPECT_EQ(debug["shapes"][k][5], 0x0000FF) << "the colour's top byte is dropped";
                }
                const std::string text = debug["text"];
                EXPECT_EQ(text.size(), 128u);
                EXPECT_EQ(text.substr(0, 4), "?ok?");
                EXPECT_EQ(text.substr(4), std::string(124, 'x'));
                // 4 out of reach, 969 lines past the bound, two texts cut.
                EXPECT_EQ(debug["dropped"], 4 + 969 + 2);
            }
        }
        replay::TReplayFile file(b.replay);
        // Even in the last tick all five minds that draw have a drawing: the four ordinary robots
        // and the flooding one.
        EXPECT_EQ(file.frame(file.tickCount() - 1).drawings.robots.size(), 5u);
    }
}

TEST_F(MindDrawing, AWorkerForgingTheSharedDrawingIsReadWithinBounds) {
    // Run guarded only, since this mind reaches the drawing by stepping back from its block to the
    // start of the shared area.
    const TBattle b = battle("forged", DRAWING_MIND_PATH, true, FORGING_DRAWING_MIND_PATH);
    ASSERT_EQ(b.trace.size(), 42u);
    int seen = 0;
    for (size_t t = 1; t + 1 < b.trace.size(); ++t) {
        for (const json& robot : b.trace[t]["robots"]) {
            if (robot["name"] == "drawing.so") {
                EXPECT_EQ(robot["debug"]["dropped"], 0);
            }
            if (robot["name"] != "other.so") continue;
            ASSERT_TRUE(robot.contains("debug"));
            const json& debug = robot["debug"];
            ++seen;
            // Of the 32 places only lines with every number finite and
            // within reach are kept: the even ones, but those with a NaN
            // (every third) or 1e38 (every fifth).
            size_t kept = 0;
            // Of the 16 even places, 0, 6, 12, 18, 24 and 30 hold a NaN and 10 and 20 hold 1e38,
            // which leaves 8. Odd places carry the unknown kind 7.
            for (int s = 0; s < 32; s += 2) kept += (s % 3 != 0 && s % 5 != 0) ? 1 : 0;
            ASSERT_EQ(debug["shapes"].size(), kept);
            for (const json& shape : debug["shapes"]) {
                EXPECT_EQ(shape[0], "line");
                // The forged colour is -1, all 32 bits set, and loses its top byte.
                EXPECT_EQ(shape[5], 0x00FFFFFF);
                for (int k = 1; k <= 4; ++k) EXPECT_TRUE(shape[size_t(k)].is_number()) << shape;
            }
            // The claimed length is cut to the 128 bytes there are, and 0xFF never occurs in
            // UTF-8, so each byte becomes a question mark.
            EXPECT_EQ(debug["text"], std::string(128, '?'));
            // The forged count is already the largest 32-bit value; adding the 24 refused places
            // in 32 bits would wrap it to 23, which this rules out.
            EXPECT_EQ(debug["dropped"], 4294967295u);
        }
    }
    // The forging robot must appear in all 40 ticks, or the checks above could pass without having
    // run.
    EXPECT_EQ(seen, 40);
}

}  // namespace
}  // namespace quarvex::testing
