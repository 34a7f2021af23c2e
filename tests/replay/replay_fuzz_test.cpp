// Hostile replay files: real recordings, with and without whole brains and
// of the first format, changed in every way a file shared by someone else
// can be changed (SQL values out of range or of the wrong type, rows
// missing, added or moved, blocks cut, swapped or replaced by other valid
// zstd, the words inside a block changed and packed again, raw bytes of the
// file flipped or cut). Each one is opened and every tick read in order and
// at random, then indexed and drawn as the viewer does. Each must either
// read or end in a TReplayError naming the file: any other exception, a
// crash, a sanitizer report, a case that runs past its time, a single
// allocation far beyond what a replay needs or more memory held at once
// than the file's size explains is a fault of the reader or the viewer.
//
// Seeded and bounded: the same mutations every run. QUARVEX_REPLAY_FUZZ_ROUNDS
// runs more rounds per recording; QUARVEX_REPLAY_FUZZ_SEED another seed;
// QUARVEX_REPLAY_FUZZ_KEEP=DIR keeps each mutated file there, for trying
// them on quarvex-replay by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "allocation_cap.h"
#include "battle_fixture.h"
#include "engine/display.h"
#include "replay/block_codec.h"
#include "replay/replay_file.h"
#include "replay_viewer/battle_index.h"
#include "view/arena_canvas.h"
#include "view/canvas_painter.h"
#include "view/debug_overlay.h"

namespace quarvex::test {
namespace {

namespace fs = std::filesystem;

// No single allocation of the reader comes near this: a block at its
// largest unpacks into about 3 MB.
constexpr size_t kAllocationCap = size_t(64) << 20;
// What reading a file may hold at once: its largest block decoded and a
// few ticks, plus some bytes for every byte of the file (a tick's cycle
// and an event are kept for the whole battle). A file of many ticks rows
// made the viewer's index hold hundreds of bytes for each of its bytes.
constexpr size_t kPeakAllowance = size_t(48) << 20;
// Added to the fixed allowance: a file of 1 MiB may cost 48 + 16 = 64 MiB at once. The size used
// is that of the file after its mutation.
constexpr size_t kPeakPerFileByte = 16;
// A case that takes longer hangs (the sanitizer build is the slow one).
constexpr auto kCaseTimeLimit = std::chrono::seconds(30);

// Binary mode keeps every byte as it is on disk. A file that does not open yields an empty string,
// not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and SQLite or
// the reader can open the file right after.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Unset and empty variables both give the fallback. Text that is not a number gives 0, as
// std::atoi does.
int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Aborts the test program, naming the case, when a case runs past its time.
class TWatchdog {
public:
    // The thread starts inside the constructor and uses the other members at once, so they must
    // already be built: thread_ has to stay the last member declared.
    TWatchdog() : thread_([this] { watch(); }) {}
    ~TWatchdog() {
        {
            // The lock ends with this block, before the join. Held any longer it would keep
            // watch() from waking with the mutex, and the join would never return.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Arms the watch for one case. The name is copied under the lock because the watching thread
    // prints it while the test may be stuck inside the reader.
    void start(const std::string& name) {
        std::lock_guard lock(mutex_);
        name_ = name;
        deadline_ = std::chrono::steady_clock::now() + kCaseTimeLimit;
        armed_ = true;
    }
    // Only disarms: the old name and deadline stay behind and mean nothing until start() sets both
    // again.
    void stop() {
        std::lock_guard lock(mutex_);
        armed_ = false;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            // Waiting releases the mutex, which lets start() and stop() in. Nothing signals a new
            // deadline, so the loop looks every 200 ms, and a hang is noticed at most about that
            // long after its limit. A spurious wake does no harm, since both conditions are tested
            // again.
            wake_.wait_for(lock, std::chrono::milliseconds(200));
            if (armed_ && std::chrono::steady_clock::now() > deadline_) {
                std::fprintf(stderr, "replay fuzz: case %s runs past its time: the reader hangs\n", name_.c_str());
                // A read that hangs cannot be stopped from another thread, so the whole program
                // ends. TearDown does not run then, and the case's file stays in the temporary
                // directory.
                std::abort();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string name_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false, done_ = false;
    std::thread thread_;
};

// A recording to mutate and what it is.
struct Recording {
    std::string name;
    std::string path;
    int version;  // 1: a tick per ticks row; 2: blocks; 3: and the minds' drawings
};

// Values that a hostile file puts where a number belongs.
const std::vector<std::string> kHostileValues = {"0",
                                                 "-1",
                                                 "1",
                                                 "2",
                                                 "20",
                                                 "21",
                                                 "31",
                                                 "32",
                                                 "33",
                                                 "107",
                                                 "108",
                                                 "109",
                                                 "199",
                                                 "200",
                                                 "201",
                                                 "202",
                                                 "255",
                                                 "256",
                                                 "4096",
                                                 "65535",
                                                 "65536",
                                                 "2147483647",
                                                 "-2147483648",
                                                 "2147483648",
                                                 "4294967295",
                                                 "4294967296",
                                                 "9223372036854775807",
                                                 "-9223372036854775808",
                                                 "1e300",
                                                 "-1e300",
                                                 "0.5",
                                                 "-0.0",
                                                 "'text'",
                                                 "''",
                                                 "x''",
                                                 "x'00'",
                                                 "x'ffffffffffffffff'",
                                                 "NULL",
                                                 "'death'",
                                                 "'end'",
                                                 "'fault'",
                                                 "'kill'"};

// One mutation, applied to an open copy of a recording.
struct Mutant {
    // Borrowed: the test opens the connection before the mutation and closes it afterwards.
    sqlite3* db;
    // The test's own generator, by reference, so all mutations draw from one sequence that the
    // seed fixes.
    std::mt19937& random;
    const Recording& base;

    // A number from 0 to n - 1, and 0 for n = 0, which avoids a division by zero. A caller that
    // indexes with it must still know that the range is not empty.
    size_t pick(size_t n) { return n == 0 ? 0 : size_t(random() % n); }
    // The value is SQL text, quotes included, and is pasted into a statement as it stands.
    std::string value() { return kHostileValues[pick(kHostileValues.size())]; }
    std::string smallInt(int n) { return std::to_string(int(pick(size_t(n)))); }
    // SQLite stops at the first statement that fails, and those before it keep their effect. Most
    // mutations ignore the result: a change that a constraint or an absent table refuses leaves
    // that part of the file as it was.
    bool exec(const std::string& statement) {
        return sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of the first row as an integer. It is 0 when the query fails or finds no
    // row, so earlier mutations may have removed the table. Finalizing a null statement does
    // nothing.
    int64_t count(const std::string& query) {
        sqlite3_stmt* s = nullptr;
        int64_t n = 0;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return n;
    }
    // The table and key of the packed ticks.
    std::string dataTable() const { return base.version == 1 ? "ticks" : "blocks"; }
    std::string dataKey() const { return base.version == 1 ? "tick" : "block"; }
    // From 0 up to the number of rows, that number included: with 10 rows numbered from 0, the
    // answer 10 names a row that does not exist, and the statement using it changes nothing.
    std::string someRow() { return std::to_string(pick(size_t(count("SELECT count(*) FROM " + dataTable())) + 1)); }

    std::vector<unsigned char> blob(const std::string& row) {
        sqlite3_stmt* s = nullptr;
        std::vector<unsigned char> out;
        const std::string q = "SELECT data FROM " + dataTable() + " WHERE " + dataKey() + " = " + row;
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, 0));
            out.assign(p, p + sqlite3_column_bytes(s, 0));
        }
        sqlite3_finalize(s);
        return out;
    }
    void setBlob(const std::string& row, const std::vector<unsigned char>& bytes) {
        sqlite3_stmt* s = nullptr;
        const std::string q = "UPDATE " + dataTable() + " SET data = ? WHERE " + dataKey() + " = " + row;
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_blob64(s, 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
            sqlite3_step(s);
        }
        sqlite3_finalize(s);
    }
    void randomBytes(std::vector<unsigned char>& bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(random()));
    }
    void flip(std::vector<unsigned char>& bytes, int times) {
        for (int k = 0; k < times && !bytes.empty(); ++k)
            bytes[pick(bytes.size())] ^= static_cast<unsigned char>(1u << pick(8));
    }
    std::vector<unsigned char> content(const std::vector<unsigned char>& frame) {
        const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
        if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > (64u << 20)) return {};
        std::vector<unsigned char> out(size);
        const size_t got = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
        if (ZSTD_isError(got)) return {};
        out.resize(got);
        return out;
    }
    static std::vector<unsigned char> compress(const std::vector<unsigned char>& bytes) {
        std::vector<unsigned char> out(ZSTD_compressBound(bytes.size()));
        out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 1));
        return out;
    }
    static void putWord(std::vector<unsigned char>& bytes, size_t word, uint32_t u) {
        if (4 * word + 4 > bytes.size()) return;
        for (int b = 0; b < 4; ++b) bytes[4 * word + size_t(b)] = static_cast<unsigned char>(u >> (8 * b));
    }
    uint32_t hostileWord() {
        static const uint32_t words[] = {0u,          1u,          2u,          19u,        31u,         32u,
                                         33u,         200u,        201u,        202u,       0x7FFFFFFFu, 0x80000000u,
                                         0xFFFFFFFFu, 0xFFFFFFFEu, 0x40000000u, 0x3FFFFFFFu};
        return pick(3) == 0 ? uint32_t(random()) : words[pick(std::size(words))];
    }
};

// A zstd frame that claims `size` bytes of content and holds none.
std::vector<unsigned char> claimingFrame(uint64_t size) {
    std::vector<unsigned char> f = {0x28, 0xB5, 0x2F, 0xFD, 0xC0};  // magic; 8-byte size, one segment
    for (int b = 0; b < 8; ++b) f.push_back(static_cast<unsigned char>(size >> (8 * b)));
    f.insert(f.end(), {0x01, 0x00, 0x00});  // the last block: raw, empty
    return f;
}

// The kind labels the case in messages and in the table printed at the end; apply makes the change
// through the open database.
struct Mutation {
    const char* kind;
    std::function<void(Mutant&)> apply;
};

const std::vector<Mutation>& sqlMutations() {
    static const std::vector<Mutation> all = {
        {"meta value",
         [](Mutant& m) {
             static const char* keys[] = {"format_version", "brain_words",  "keyframe_interval",
                                          "arena_width",    "arena_height", "seed",
                                          "scenario",       "program",      "created"};
             const std::string key = keys[m.pick(std::size(keys))];
             if (m.pick(6) == 0)
                 m.exec("DELETE FROM meta WHERE key = '" + key + "'");
             else
                 m.exec("UPDATE meta SET value = " + m.value() + " WHERE key = '" + key + "'");
         }},
        {"pragma",
         [](Mutant& m) {
             if (m.pick(2) == 0)
                 m.exec("PRAGMA user_version = " + std::to_string(int(m.pick(5)) - 1));
             else
                 m.exec("PRAGMA application_id = " + std::to_string(int32_t(m.random())));
         }},
        {"kinds",
         [](Mutant& m) {
             switch (m.pick(5)) {
             case 0: m.exec("DELETE FROM kinds"); break;
             case 1: m.exec("UPDATE kinds SET colour = " + m.value()); break;
             case 2: m.exec("UPDATE kinds SET name = " + m.value() + " WHERE kind = " + m.smallInt(4)); break;
             case 3: m.exec("UPDATE kinds SET kind = " + m.value() + " WHERE kind = " + m.smallInt(4)); break;
             default:
                 m.exec("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n LIMIT " +
                        std::to_string(1 + m.pick(3000)) +
                        ") INSERT OR IGNORE INTO kinds SELECT i, 'k' || i, i FROM n");
             }
         }},
        {"robots",
         [](Mutant& m) {
             static const char* columns[] = {"kind", "colour", "source", "energy", "robot"};
             switch (m.pick(4)) {
             case 0: m.exec("DELETE FROM robots"); break;
             case 1: m.exec("DELETE FROM robots WHERE robot = " + m.smallInt(30)); break;
             case 2:
                 m.exec("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n LIMIT " +
                        std::to_string(1 + m.pick(3000)) +
                        ") INSERT OR IGNORE INTO robots SELECT i, i % 5, i, 0, 1.5 FROM n");
                 break;
             default:
                 m.exec(std::string("UPDATE robots SET ") + columns[m.pick(std::size(columns))] + " = " + m.value() +
                        " WHERE robot = " + m.smallInt(30));
             }
         }},
        {"ticks rows",
         [](Mutant& m) {
             const std::string t = std::to_string(m.pick(size_t(m.count("SELECT count(*) FROM ticks")) + 2));
             switch (m.pick(7)) {
             case 0: m.exec("UPDATE ticks SET cycle = " + m.value() + " WHERE tick = " + t); break;
             case 1: m.exec("UPDATE ticks SET tick = " + m.value() + " WHERE tick = " + t); break;
             case 2: m.exec("DELETE FROM ticks WHERE tick = " + t); break;
             case 3: m.exec("DELETE FROM ticks WHERE tick >= " + t); break;
             case 4:
                 m.exec("UPDATE ticks SET tick = -tick - 1; UPDATE ticks SET tick = -tick - 1 + " + m.smallInt(40));
                 break;
             case 5:
                 if (m.base.version == 1)
                     m.exec("UPDATE ticks SET keyframe = " + m.value() + " WHERE tick = " + t);
                 else
                     m.exec("UPDATE ticks SET cycle = cycle * 7 - tick");
                 break;
             default:
                 if (m.base.version == 1)
                     m.exec("INSERT INTO ticks SELECT tick + 1000, cycle, keyframe, data FROM ticks WHERE tick < 40");
                 else
                     m.exec(
                         "INSERT INTO ticks SELECT (SELECT max(tick) FROM ticks) + tick + 1, cycle FROM ticks WHERE tick < " +
                         std::to_string(1 + m.pick(80)));
             }
         }},
        {"events",
         [](Mutant& m) {
             static const char* columns[] = {"tick", "cycle", "type", "robot", "kind", "text"};
             switch (m.pick(4)) {
             case 0:
                 m.exec(std::string("UPDATE events SET ") + columns[m.pick(std::size(columns))] + " = " + m.value() +
                        " WHERE rowid = " + std::to_string(1 + m.pick(20)));
                 break;
             case 1:
                 m.exec(std::string("UPDATE events SET ") + columns[m.pick(std::size(columns))] + " = " + m.value());
                 break;
             case 2:
                 m.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n LIMIT " +
                        std::to_string(1 + m.pick(5000)) +
                        ") INSERT INTO events SELECT i % 200, i, 'death', i % 30, i % 4, NULL FROM n");
                 break;
             default: m.exec("DELETE FROM events WHERE type = 'end'");
             }
         }},
        {"drawings",
         [](Mutant& m) {
             // The minds' drawings: a row's numbers, its shapes' words, its
             // text, rows for ticks and slots no battle had, or many of them.
             if (m.base.version < 3) return;
             static const char* columns[] = {"tick", "slot", "robot", "shapes", "text", "dropped"};
             const std::string row = " WHERE tick = (SELECT tick FROM drawings ORDER BY random() LIMIT 1)";
             switch (m.pick(6)) {
             case 0:
                 m.exec(std::string("UPDATE drawings SET ") + columns[m.pick(std::size(columns))] + " = " + m.value() +
                        " WHERE tick = (SELECT tick FROM drawings ORDER BY random() LIMIT 1)");
                 break;
             case 1: {
                 // One word of a shape: a NaN, an infinity, a far place, a kind or colour no host keeps.
                 static const char* words[] = {"x'0000c07f'", "x'0000807f'", "x'ffff7f7f'",
                                               "x'07000000'", "x'ffffffff'", "x'00000080'"};
                 m.exec("UPDATE drawings SET shapes = substr(shapes, 1, 4 * " + m.smallInt(12) + ") || " +
                        words[m.pick(std::size(words))] + " || substr(shapes, 4 * " + m.smallInt(12) +
                        " + 5) WHERE length(shapes) > 0 AND tick % 5 = " + m.smallInt(5));
                 break;
             }
             case 2:
                 m.exec("UPDATE drawings SET text = char(1, 200, 10) || text || hex(randomblob(" + m.smallInt(200) +
                        "))");
                 break;
             case 3:
                 m.exec("UPDATE drawings SET shapes = shapes || shapes || shapes || substr(shapes, 1, " +
                        m.smallInt(30) + ")");
                 break;
             case 4:
                 m.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n LIMIT " +
                        std::to_string(1 + m.pick(20000)) +
                        ") INSERT OR IGNORE INTO drawings SELECT i % 400, i % 250 - 20, i % 40, x'', 'x', i FROM n");
                 break;
             default: m.exec("UPDATE drawings SET text = CAST(text AS BLOB) || x'00ff'" + row);
             }
         }},
        {"arena sizes",
         [](Mutant& m) {
             if (m.base.version < 3) return;
             switch (m.pick(3)) {
             case 0: m.exec("UPDATE arena_sizes SET width = " + m.value() + ", height = " + m.value()); break;
             case 1: m.exec("UPDATE arena_sizes SET tick = " + m.value()); break;
             default:
                 m.exec(
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 5000) "
                     "INSERT OR IGNORE INTO arena_sizes SELECT i, i % 9000 - 100, 9000 - i FROM n");
             }
         }},
        {"ranking",
         [](Mutant& m) {
             switch (m.pick(3)) {
             case 0: m.exec("DELETE FROM ranking"); break;
             case 1: m.exec("UPDATE ranking SET last_death = " + m.value() + ", kind = " + m.value()); break;
             default:
                 m.exec(
                     "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n LIMIT 500) "
                     "INSERT OR IGNORE INTO ranking SELECT i, 'k' || i, i FROM n");
             }
         }},
        {"tick words",
         [](Mutant& m) {
             // A word of a tick changed and the block packed again: the
             // block is sound, the tick is not (identities, deaths,
             // pictures, read-outs and brain words that no battle makes).
             if (m.base.version == 1) {
                 m.exec("UPDATE ticks SET keyframe = 1 - keyframe WHERE tick % 32 <> 0 AND tick % 7 = " +
                        m.smallInt(7));
                 return;
             }
             const int64_t block = int64_t(m.pick(size_t(m.count("SELECT count(*) FROM blocks"))));
             const int ticks = int(m.count("SELECT ticks FROM blocks WHERE block = " + std::to_string(block)));
             const int wordsPerBrain = int(m.count("SELECT value FROM meta WHERE key = 'brain_words'"));
             const std::vector<unsigned char> packed = m.blob(std::to_string(block));
             std::vector<replay::TWords> words;
             try {
                 words = replay::unpackBlock(packed.data(), packed.size(), wordsPerBrain, ticks);
             } catch (const replay::TReplayError&) {
                 return;
             }
             if (words.empty()) return;
             for (int changes = 1 + int(m.pick(3)); changes > 0; --changes) {
                 replay::TWords& w = words[m.pick(words.size())];
                 const size_t d = w[16], k = w[17], n = w[18];
                 const size_t deathsAt = 19, drawnAt = deathsAt + k, idsAt = drawnAt + 8 * d, brainAt = idsAt + n;
                 switch (m.pick(5)) {
                 case 0:
                     if (n > 0) w[idsAt + m.pick(n)] = m.pick(2) ? m.hostileWord() : w[idsAt + m.pick(n)];
                     break;
                 case 1:
                     if (k > 0) w[deathsAt + m.pick(k)] = m.pick(2) ? m.hostileWord() : uint32_t(d + m.pick(4));
                     break;
                 case 2: {
                     static const size_t header[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
                     w[header[m.pick(std::size(header))]] = m.hostileWord();
                     break;
                 }
                 case 3: {
                     static const uint32_t floats[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, 0xFF7FFFFFu,
                                                       0x80000000u, 0x4F000000u, 0xCF000001u, 0x00000001u};
                     if (d > 0)
                         w[drawnAt + m.pick(8 * d)] = m.pick(2) ? floats[m.pick(std::size(floats))] : m.hostileWord();
                     break;
                 }
                 default:
                     if (n > 0 && w.size() > brainAt) w[brainAt + m.pick(w.size() - brainAt)] = m.hostileWord();
                 }
             }
             try {
                 replay::TBlockPacker packer;
                 m.setBlob(std::to_string(block), packer.pack(words, wordsPerBrain));
             } catch (const replay::TReplayError&) {}
         }},
        {"schema",
         [](Mutant& m) {
             // A table made again another way: without its keys and types
             // (rows may then repeat), short of a column, or a full-text
             // table of the same name and rows.
             static const char* tables[] = {"meta",   "kinds",   "robots",   "ticks",      "blocks",
                                            "events", "ranking", "drawings", "arena_sizes"};
             const std::string t = tables[m.pick(std::size(tables))];
             if (!m.exec("ALTER TABLE " + t + " RENAME TO old_" + t)) return;
             switch (m.pick(4)) {
             case 0: m.exec("CREATE TABLE " + t + " AS SELECT * FROM old_" + t); break;
             case 1:
                 m.exec("CREATE TABLE " + t + " AS SELECT * FROM old_" + t + "; INSERT INTO " + t +
                        " SELECT * FROM old_" + t + " ORDER BY random()");
                 break;
             case 2: {
                 m.exec("CREATE TABLE " + t + " AS SELECT * FROM old_" + t);
                 sqlite3_stmt* s = nullptr;
                 std::vector<std::string> columns;
                 if (sqlite3_prepare_v2(m.db, ("SELECT name FROM pragma_table_info('" + t + "')").c_str(), -1, &s,
                                        nullptr) == SQLITE_OK)
                     while (sqlite3_step(s) == SQLITE_ROW)
                         columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
                 sqlite3_finalize(s);
                 if (!columns.empty()) m.exec("ALTER TABLE " + t + " DROP COLUMN " + columns[m.pick(columns.size())]);
                 break;
             }
             default: {
                 sqlite3_stmt* s = nullptr;
                 std::string columns;
                 if (sqlite3_prepare_v2(m.db,
                                        ("SELECT group_concat(name) FROM pragma_table_info('old_" + t + "')").c_str(),
                                        -1, &s, nullptr) == SQLITE_OK &&
                     sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
                     columns = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                 sqlite3_finalize(s);
                 m.exec("CREATE VIRTUAL TABLE " + t + " USING fts5(" + columns + "); INSERT INTO " + t +
                        " SELECT * FROM old_" + t);
             }
             }
             m.exec("DROP TABLE old_" + t);
         }},
        {"many short ticks",
         [](Mutant& m) {
             // Ticks rows are a few bytes each and their blocks are read
             // only when shown: what the reader and the viewer build per
             // tick on opening is all that such a file multiplies.
             const std::string ticks = std::to_string(30000 + 32 * m.pick(1000));
             if (m.pick(2) == 0)
                 m.exec(
                     "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
                     "INSERT OR IGNORE INTO kinds SELECT i - 100 + (SELECT count(*) FROM kinds), 'k' || i, i FROM n "
                     "WHERE i - 100 + (SELECT count(*) FROM kinds) < 400");
             const std::string have = std::to_string(m.count("SELECT count(*) FROM ticks"));
             if (m.base.version == 1) {
                 m.exec("WITH RECURSIVE n(i) AS (SELECT " + have + " UNION ALL SELECT i + 1 FROM n WHERE i < " + ticks +
                        " - 1) INSERT INTO ticks SELECT i, i, i % 32 = 0, "
                        "CASE WHEN i % 32 = 0 THEN (SELECT data FROM ticks WHERE tick = 0) ELSE x'00' END FROM n");
                 return;
             }
             // The last block made whole, then blocks of one byte to the end.
             m.exec("UPDATE blocks SET ticks = 32 WHERE block = (SELECT max(block) FROM blocks)");
             m.exec("WITH RECURSIVE n(i) AS (SELECT " + have + " UNION ALL SELECT i + 1 FROM n WHERE i < " + ticks +
                    " - 1) INSERT INTO ticks SELECT i, i FROM n");
             m.exec(
                 "WITH RECURSIVE n(i) AS (SELECT (SELECT max(block) + 1 FROM blocks) UNION ALL SELECT i + 1 FROM n "
                 "WHERE i < " +
                 ticks + " / 32 - 1) INSERT INTO blocks SELECT i, i * 32, 32, x'00' FROM n");
         }},
        {"blocks columns",
         [](Mutant& m) {
             if (m.base.version == 1) {
                 m.exec("UPDATE ticks SET data = (SELECT data FROM ticks WHERE tick = " + m.someRow() +
                        ") WHERE tick = " + m.someRow());
                 return;
             }
             static const char* columns[] = {"block", "first_tick", "ticks"};
             switch (m.pick(4)) {
             case 0:
                 m.exec(std::string("UPDATE blocks SET ") + columns[m.pick(std::size(columns))] + " = " + m.value() +
                        " WHERE block = " + m.someRow());
                 break;
             case 1: m.exec("DELETE FROM blocks WHERE block = " + m.someRow()); break;
             case 2: m.exec("INSERT INTO blocks SELECT block + 100, first_tick, ticks, data FROM blocks"); break;
             default:
                 m.exec("UPDATE blocks SET block = -block - 1; UPDATE blocks SET block = -block - 1 + " +
                        m.smallInt(3));
             }
         }},
        {"packed bytes",
         [](Mutant& m) {
             const std::string row = m.someRow();
             std::vector<unsigned char> b = m.blob(row);
             switch (m.pick(10)) {
             case 0: b.resize(m.pick(b.size() + 1)); break;
             case 1: m.randomBytes(b, 1 + m.pick(200)); break;
             case 2: m.flip(b, 1 + int(m.pick(8))); break;
             case 3: b = m.blob(m.someRow()); break;
             case 4: b.clear(); break;
             case 5: {
                 static const uint64_t sizes[] = {0,       3,       4,          400,        1u << 20,
                                                  3100000, 3200000, 1ull << 32, 1ull << 40, ~0ull - 2};
                 b = claimingFrame(sizes[m.pick(std::size(sizes))]);
                 break;
             }
             case 6: {
                 // Two frames one after the other: the first's size is what a reader sees.
                 const std::vector<unsigned char> more = m.blob(m.someRow());
                 b.insert(b.end(), more.begin(), more.end());
                 break;
             }
             case 7: {
                 // A skippable frame, then the block.
                 std::vector<unsigned char> skip = {0x50, 0x2A, 0x4D, 0x18, 4, 0, 0, 0, 1, 2, 3, 4};
                 skip.insert(skip.end(), b.begin(), b.end());
                 b = skip;
                 break;
             }
             case 8:
                 m.exec("UPDATE " + m.dataTable() + " SET data = " + m.value() + " WHERE " + m.dataKey() + " = " + row);
                 return;
             default: {
                 std::vector<unsigned char> junk;
                 m.randomBytes(junk, m.pick(4000));
                 b = Mutant::compress(junk);
             }
             }
             m.setBlob(row, b);
         }},
        {"packed words",
         [](Mutant& m) {
             // The frame stays valid zstd: what it holds is changed and packed again.
             const std::string row = m.someRow();
             std::vector<unsigned char> c = m.content(m.blob(row));
             if (c.empty()) return;
             const size_t words = c.size() / 4;
             switch (m.pick(8)) {
             case 0: m.flip(c, 1 + int(m.pick(6))); break;
             case 1: Mutant::putWord(c, m.pick(words), m.hostileWord()); break;
             case 2: Mutant::putWord(c, m.pick(std::min<size_t>(words, 140)), m.hostileWord()); break;  // counts
             case 3: Mutant::putWord(c, 0, m.hostileWord()); break;                                     // ticks
             case 4: c.resize(4 * m.pick(words + 1)); break;
             case 5: m.randomBytes(c, 4 * (1 + m.pick(50))); break;
             case 6: {
                 // A word of a tick's header (the counts of its robots
                 // among them): the first section, found from the counts.
                 const auto word = [&](size_t i) {
                     return uint32_t(c[4 * i]) | uint32_t(c[4 * i + 1]) << 8 | uint32_t(c[4 * i + 2]) << 16 |
                            uint32_t(c[4 * i + 3]) << 24;
                 };
                 for (const size_t sections : {size_t(32), size_t(119)}) {
                     if (words < 1 + sections) continue;
                     uint64_t sum = 0;
                     for (size_t s = 0; s < sections; ++s) sum += word(1 + s);
                     if (sum != words - 1 - sections) continue;
                     const size_t headers = word(1);
                     if (headers == 0) break;
                     const size_t at = 4 * (1 + sections), i = m.pick(headers);
                     const uint32_t u = m.hostileWord();
                     for (size_t b = 0; b < 4; ++b) c[at + b * headers + i] = static_cast<unsigned char>(u >> (8 * b));
                     break;
                 }
                 break;
             }
             default: {
                 std::vector<unsigned char> other = m.content(m.blob(m.someRow()));
                 if (!other.empty()) c = other;
                 m.flip(c, int(m.pick(3)));
             }
             }
             m.setBlob(row, Mutant::compress(c));
         }},
    };
    return all;
}

// Raw damage to the file's bytes.
const std::vector<std::pair<const char*, std::function<void(std::string&, std::mt19937&)>>>& byteMutations() {
    // These work on the whole file in memory and take remainders by its size and its number of
    // 4096-byte pages, so the recording must be at least one page long.
    static const std::vector<std::pair<const char*, std::function<void(std::string&, std::mt19937&)>>> all = {
        {"bytes flipped",
         [](std::string& b, std::mt19937& r) {
             const int n = 1 + int(r() % 16);
             for (int k = 0; k < n; ++k) b[r() % b.size()] ^= char(1u << (r() % 8));
         }},
        {"bytes of a page replaced",
         [](std::string& b, std::mt19937& r) {
             const size_t page = 4096 * (r() % (b.size() / 4096));
             const size_t at = page + r() % 4000;
             // The end is drawn again at every step, which makes short runs the likely ones: at
             // least one byte, at most 64.
             for (size_t i = at; i < std::min(b.size(), at + 1 + r() % 64); ++i) b[i] = char(r());
         }},
        {"file cut", [](std::string& b, std::mt19937& r) { b.resize(r() % b.size()); }},
        {"file cut at a page", [](std::string& b, std::mt19937& r) { b.resize(4096 * (1 + r() % (b.size() / 4096))); }},
        {"file extended",
         [](std::string& b, std::mt19937& r) {
             // Adds 1 to 9000 bytes, so the length is seldom a whole number of pages.
             const size_t n = 1 + r() % 9000;
             for (size_t i = 0; i < n; ++i) b.push_back(char(r()));
         }},
        {"header fields",
         [](std::string& b, std::mt19937& r) {
             // The database header: page size, counts, schema cookie, encodings.
             static const size_t fields[] = {16, 17, 18, 19, 20, 21, 28, 31, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68};
             b[fields[r() % std::size(fields)]] = char(r());
         }},
    };
    return all;
}

// Everything the viewer does with a file: opens it, reads every tick and
// frame in order and at random, indexes the battle, follows identities and
// draws some ticks. Returns the error, empty when the file read whole.
std::string probe(const std::string& path, std::mt19937& random) {
    replay::TReplayFile file(path);
    const replay::TReplayHeader& header = file.header();
    const int ticks = file.tickCount();
    replay::TBattleIndex index(header, file.events(), ticks);
    for (size_t k = 0; k < header.kinds.size(); ++k) {
        index.deathsOf(int(k));
        index.diedOut(int(k));
        index.alive(int(k), ticks / 2);
    }
    index.nextDeath(0);
    index.previousDeath(ticks);
    for (int t = 0; t < ticks; ++t) {
        const replay::TTickRecord& r = file.tick(t);
        EXPECT_EQ(r.ids.size(), size_t(r.frame.robotCount));
        EXPECT_EQ(r.brains.size(), r.ids.size());
        const TFrame frame = file.frame(t);
        file.cycleAt(t);
        for (const TMindDrawing& d : frame.drawings.robots) {
            EXPECT_LE(d.shapes.size(), size_t(kDebugShapes));
            EXPECT_LE(d.text.size(), size_t(kDebugTextBytes));
        }
    }
    for (const replay::TArenaSize& s : file.arenaSizes()) EXPECT_LT(s.tick, ticks);
    for (const int32_t id : replay::drawnIdentities(header, nullptr)) file.textChanges(id);
    for (int k = 0; k < 24 && ticks > 0; ++k) {
        const int t = int(random() % uint32_t(ticks));
        file.frame(t);
        file.indexOfCycle(file.cycleAt(t));
        const replay::TTickRecord& r = file.tick(t);
        for (const int32_t id : replay::drawnIdentities(header, nullptr)) replay::slotOfRobot(r, id);
    }
    view::TArenaCanvas canvas(QSize(std::clamp(header.arena.width, 1, 4096), std::clamp(header.arena.height, 1, 4096)));
    for (int k = 0; k < 3 && ticks > 0; ++k) {
        const int t = k == 0 ? ticks - 1 : int(random() % uint32_t(ticks));
        const TFrame frame = file.frame(t);
        canvas.clearArena({0, 0, canvas.image().width(), canvas.image().height()});
        view::TCanvasPainter display(canvas);
        drawFrame(frame, display);
        for (const TDrawnRobot& d : frame.drawn) robotFigure(d);
        QImage over = canvas.image().copy();
        view::drawMindShapes(over, frame.drawings, frame.arena);
    }
    return {};
}

class ReplayFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time apart. What an aborted
        // run with the same number left behind is cleared first.
        dir_ = fs::temp_directory_path() / ("quarvex_replay_fuzz_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Set back to 0, as after each case, in case the test was left while the cap was on.
        capAllocations(0);
        fs::remove_all(dir_);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    std::vector<Recording> recordings() {
        std::vector<Recording> out;
        for (const bool brains : {false, true}) {
            Recording r{brains ? "brains" : "plain", file(brains ? "brains.qreplay" : "plain.qreplay"),
                        replay::kFormatVersion};
            runBattle(r.path, brains, 300);
            out.push_back(r);
        }
        Recording one{"format 1", file("format1.qreplay"), 1};
        fs::copy_file(QUARVEX_REPLAY_TEST_DATA "/format1.qreplay", one.path);
        out.push_back(one);
        return out;
    }

    fs::path dir_;
};

TEST_F(ReplayFuzz, HostileFilesReadOrEndInAReplayError) {
    const int rounds = envInt("QUARVEX_REPLAY_FUZZ_ROUNDS", 120);
    const uint32_t seed = uint32_t(envInt("QUARVEX_REPLAY_FUZZ_SEED", 20261218));
    const char* keep = std::getenv("QUARVEX_REPLAY_FUZZ_KEEP");
    const std::vector<Recording> bases = recordings();
    // Every recording reads whole as it was made.
    std::mt19937 random(seed);
    for (const Recording& base : bases) {
        SCOPED_TRACE(base.name);
        EXPECT_EQ(probe(base.path, random), "");
    }

    TWatchdog watchdog;
    std::map<std::string, std::pair<int, int>> tried;  // kind: cases, refused
    const auto& sqls = sqlMutations();
    const auto& bytes = byteMutations();
    const size_t kinds = sqls.size() + bytes.size();
    int number = 0;
    for (const Recording& base : bases) {
        const std::string good = readFile(base.path);
        for (int round = 0; round < rounds; ++round, ++number) {
            const size_t which = size_t(round) % kinds;
            const std::string path = file("case.qreplay");
            fs::remove(path);
            fs::remove(path + "-wal");
            fs::remove(path + "-shm");
            writeFile(path, good);
            std::string kind;
            if (which < sqls.size()) {
                kind = sqls[which].kind;
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
                Mutant m{db, random, base};
                // Mostly one change, now and then two or three of any kind.
                sqls[which].apply(m);
                for (int extra = int(random() % 6) - 3; extra > 0; --extra) sqls[random() % sqls.size()].apply(m);
                sqlite3_close(db);
            } else {
                kind = bytes[which - sqls.size()].first;
                std::string b = good;
                bytes[which - sqls.size()].second(b, random);
                writeFile(path, b);
            }
            const std::string name = base.name + " #" + std::to_string(round) + " (" + kind + ")";
            if (keep)
                fs::copy_file(path, fs::path(keep) / ("fuzz-" + std::to_string(number) + ".qreplay"),
                              fs::copy_options::overwrite_existing);
            SCOPED_TRACE(name);
            auto& [cases, refused] = tried[base.name + ": " + kind];
            ++cases;
            watchdog.start(name);
            capAllocations(kAllocationCap);
            takePeakAllocated();
            std::mt19937 reads(seed + uint32_t(number));
            try {
                probe(path, reads);
            } catch (const replay::TReplayError& e) {
                ++refused;
                const std::string message = e.what();
                EXPECT_EQ(message.rfind(path, 0), 0u) << "the message does not name the file: " << message;
                EXPECT_GT(message.size(), path.size() + 8) << "the message says nothing: " << message;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not a TReplayError: " << e.what();
            }
            capAllocations(0);
            watchdog.stop();
            // What reading took at once, against what the file can explain.
            const size_t held = takePeakAllocated();
            const size_t allowed = kPeakAllowance + kPeakPerFileByte * size_t(fs::file_size(path));
            EXPECT_LE(held, allowed) << "reading took " << held << " bytes at once";
        }
    }
    int total = 0, refusedTotal = 0;
    for (const auto& [kind, counts] : tried) {
        std::printf("  %-34s %4d tried, %4d refused\n", kind.c_str(), counts.first, counts.second);
        total += counts.first;
        refusedTotal += counts.second;
    }
    std::printf("  %d mutated files, %d refused\n", total, refusedTotal);
    // The mutations reach past the first checks: most files are refused,
    // and some still read.
    EXPECT_GT(refusedTotal, total / 4);
    EXPECT_LT(refusedTotal, total);
}

}  // namespace
}  // namespace quarvex::test
