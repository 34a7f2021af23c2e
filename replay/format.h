// The replay file: an SQLite database, so that anyone can query it. The
// README's "Replays" section documents every table; keep the two in step and
// raise kFormatVersion whenever a reader of the old format would misread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mind_drawing.h"
#include "world/world.h"

namespace quarvex::replay {

// 3: the minds' drawings and the arena's sizes in tables of their own;
// 2: ticks packed a block at a time (block_codec.h); 1: a tick at a time
// (tick_codec.h's unpackWords). Both still read.
inline constexpr int kFormatVersion = 3;
// PRAGMA application_id of every replay: "QRVP".
inline constexpr int32_t kApplicationId = 0x51525650;
// Every this many ticks a block of ticks starts that decodes on its own, so
// that a seek decodes at most this many ticks.
inline constexpr int kKeyframeInterval = 32;

inline constexpr const char* kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value);
CREATE TABLE kinds(kind INTEGER PRIMARY KEY, name TEXT NOT NULL, colour INTEGER NOT NULL);
CREATE TABLE robots(robot INTEGER PRIMARY KEY, kind INTEGER NOT NULL, colour INTEGER NOT NULL,
                    source INTEGER NOT NULL, energy REAL NOT NULL);
CREATE TABLE ticks(tick INTEGER PRIMARY KEY, cycle INTEGER NOT NULL);
CREATE TABLE blocks(block INTEGER PRIMARY KEY, first_tick INTEGER NOT NULL, ticks INTEGER NOT NULL,
                    data BLOB NOT NULL);
CREATE TABLE events(tick INTEGER NOT NULL, cycle INTEGER NOT NULL, type TEXT NOT NULL,
                    robot INTEGER, kind INTEGER, text TEXT);
CREATE TABLE ranking(place INTEGER PRIMARY KEY, kind TEXT NOT NULL, last_death INTEGER NOT NULL);
CREATE TABLE drawings(tick INTEGER NOT NULL, slot INTEGER NOT NULL, robot INTEGER, shapes BLOB NOT NULL,
                      text TEXT NOT NULL, dropped INTEGER NOT NULL, PRIMARY KEY(tick, slot)) WITHOUT ROWID;
CREATE TABLE arena_sizes(tick INTEGER PRIMARY KEY, width INTEGER NOT NULL, height INTEGER NOT NULL);
)sql";

// A drawing's shapes in the drawings table: kShapeWords little-endian
// 32-bit words a shape (kind, x1, y1, x2, y2, colour; floats as their bits).
inline constexpr int kShapeWords = 6;

struct TReplayKind {
    std::string name;    // the plug-in's file name
    int32_t colour = 0;  // of its first robot, 0x00BBGGRR
};

// One robot as populated; its identity is its index in the list.
struct TReplayRobot {
    int32_t kind = -1;  // index into the kinds
    int32_t colour = 0;
    bool source = false;
    float energy = 0.0f;
};

struct TReplayHeader {
    std::string scenario;  // the runner's scenario file, or "quarvex" for the desktop program
    uint32_t seed = 0;
    TSize arena;          // client size the robots moved in
    bool brains = false;  // whole brain blocks, not only senses and commands
    std::vector<TReplayKind> kinds;
    std::vector<TReplayRobot> robots;
};

enum class TEventType { Death, Fault, End };

struct TReplayEvent {
    int32_t tick = 0;  // index of the tick in the file
    int32_t cycle = 0;
    TEventType type = TEventType::Death;
    int32_t robot = -1;  // identity, deaths only
    int32_t kind = -1;   // index into the kinds, -1 none
    std::string text;    // faults: the message
};

// What one robot's mind drew in one tick, by the slot it had then.
struct TReplayDrawing {
    int32_t tick = 0;
    int32_t robot = -1;  // identity, -1 for a robot put in after population
    TMindDrawing drawing;
};

// The client size from this tick on, until the next change.
struct TArenaSize {
    int32_t tick = 0;
    TSize size;
    bool operator==(const TArenaSize&) const = default;
};

// The shapes as the drawings table keeps them, and back; unpacking checks
// every word and throws TReplayError (with `path`) on anything a recorder
// could not have written.
std::vector<unsigned char> packShapes(const std::vector<TDebugShape>& shapes);
std::vector<TDebugShape> unpackShapes(const void* data, size_t size, const std::string& path);

struct TRankEntry {
    std::string kind;
    int32_t lastDeath = 0;
};

// The header a battle starts with: kinds in the ranking's order, robots in
// table order.
TReplayHeader headerOf(const TWorld& world, const std::string& scenario, uint32_t seed, bool brains);

// Index of the kind of that name, -1 none.
int kindIndex(const TReplayHeader& header, const std::string& name);

}  // namespace quarvex::replay
