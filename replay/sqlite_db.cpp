/*
 * Wraps an SQLite connection and its prepared statements, turning a failed open, prepare, bind,
 * step or exec into a TReplayError. Parameters are bound counting from 1; columns are read
 * counting from 0, while step returns true. A statement that has been stepped must be reset before
 * it is bound again. Statements go before their database, since sqlite3_close refuses while one is
 * unfinalised.
 */
#include "replay/sqlite_db.h"

namespace quarvex::replay {

TDatabase::TDatabase(const std::string& path, int flags) : path_(path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and a throwing constructor
        // runs no destructor: the message is copied, then the handle closed here.
        const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw TReplayError(path + ": cannot open: " + why);
    }
    // A damaged file must not take the program down: let SQLite check cells
    // as it reads them.
    sqlite3_busy_timeout(db_, 2000);
}

TDatabase::~TDatabase() { sqlite3_close(db_); }

void TDatabase::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
}

void TDatabase::fail(const std::string& doing) const {
    // The low byte is the primary code: 267, an extended form of SQLITE_CORRUPT, becomes 11.
    const int code = sqlite3_errcode(db_) & 0xFF;
    if (code == SQLITE_NOTADB) throw TReplayError(path_ + ": not a Quarvex replay (not an SQLite database)");
    if (code == SQLITE_CORRUPT) throw TReplayError(path_ + ": the file is damaged (" + sqlite3_errmsg(db_) + ")");
    throw TReplayError(path_ + ": " + sqlite3_errmsg(db_) + " (" + doing + ")");
}

TStatement::TStatement(TDatabase& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) db.fail(sql);
}

TStatement::~TStatement() { sqlite3_finalize(stmt_); }

TStatement& TStatement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_.fail("bind");
    return *this;
}

TStatement& TStatement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) db_.fail("bind");
    return *this;
}

TStatement& TStatement::bind(int index, const std::string& text) {
    // SQLite takes its own copy, so a temporary string may be bound here and run later.
    if (sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) db_.fail("bind");
    return *this;
}

TStatement& TStatement::bindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) db_.fail("bind");
    return *this;
}

TStatement& TStatement::bindBlob(int index, const void* data, size_t size) {
    // The bytes are not copied and must stay in place until the statement has run. A null pointer
    // binds NULL, even with size 0.
    if (sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_STATIC) != SQLITE_OK) db_.fail("bind");
    return *this;
}

bool TStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.fail(sqlite3_sql(stmt_));
}

void TStatement::reset() {
    // The result repeats an error that step has already thrown. Clearing sets the parameters to
    // NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t TStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }
double TStatement::real(int column) const { return sqlite3_column_double(stmt_, column); }
bool TStatement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string TStatement::text(int column) const {
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

// The pointer holds only until the next step, reset or destruction, and is null for an empty blob.
const void* TStatement::blob(int column) const { return sqlite3_column_blob(stmt_, column); }
size_t TStatement::blobSize(int column) const { return size_t(sqlite3_column_bytes(stmt_, column)); }

}  // namespace quarvex::replay
