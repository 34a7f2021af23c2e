// A thin owner of an SQLite connection and its statements; every failure is
// a TReplayError naming the file.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_error.h"

namespace quarvex::replay {

class TDatabase;

class TStatement {
public:
    TStatement(TDatabase& db, const char* sql);
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& bind(int index, int64_t value);
    TStatement& bind(int index, double value);
    TStatement& bind(int index, const std::string& text);
    TStatement& bindNull(int index);
    TStatement& bindBlob(int index, const void* data, size_t size);
    // True while a row is there; false when done.
    bool step();
    void run() {
        step();
        reset();
    }
    void reset();

    int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;
    const void* blob(int column) const;
    size_t blobSize(int column) const;

private:
    TDatabase& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class TDatabase {
public:
    // flags as for sqlite3_open_v2. Throws when the file cannot be opened.
    TDatabase(const std::string& path, int flags);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    void exec(const char* sql);
    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }

    // The message for the last failure, in the user's terms.
    [[noreturn]] void fail(const std::string& doing) const;

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

}  // namespace quarvex::replay
