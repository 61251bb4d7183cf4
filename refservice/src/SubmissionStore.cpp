/*
 * Keeps submissions in one SQLite table through a single connection, db_, which is null while the
 * store is closed. Open has to succeed first; until then Add, All and Clear only report that the
 * store is not open. Failures come back as text in error, and each prepared statement is released
 * when its method returns.
 */
#include "SubmissionStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace jc::ref {

namespace {

// Releases the statement on every return path; finalizing null does nothing, so a failed prepare
// needs no special case.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : "sqlite error";
        // SQLite allocated this text, so it goes back through sqlite3_free, after error has taken
        // its copy.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The length comes from SQLite rather than a terminator, so zero bytes inside a message survive. A
// zero-length blob gives a null pointer, which becomes an empty string.
std::string Column(sqlite3_stmt* s, int i) {
    const void* p = sqlite3_column_blob(s, i);
    int n = sqlite3_column_bytes(s, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

}  // namespace

SubmissionStore::~SubmissionStore() { Close(); }

bool SubmissionStore::Open(const std::string& dir, std::string& error) {
    Close();
    // Only the last folder of the path is created, open to its owner alone. EEXIST is also what a
    // plain file of that name gives, hence the check below.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create data folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "data folder " + dir + " is not a folder";
        return false;
    }
    std::string path = dir + "/submissions.db";
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually leaves a handle even when opening fails: it carries the message and must
        // still be closed.
        error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        Close();
        return false;
    }
    // Set before the first statements, so they too wait up to 5 seconds for another process's lock
    // instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // WAL with a full sync: every commit is on disk before Add returns.
    if (!Exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error) ||
        !Exec(db_,
              "CREATE TABLE IF NOT EXISTS submissions ("
              " id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, peer TEXT NOT NULL,"
              " answer BLOB NOT NULL, message BLOB NOT NULL, received_at INTEGER NOT NULL)",
              error)) {
        error = "cannot prepare " + path + ": " + error;
        Close();
        return false;
    }
    return true;
}

void SubmissionStore::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

int64_t SubmissionStore::Add(const Submission& s, std::string& error) {
    if (!db_) {
        error = "store is not open";
        return 0;
    }
    Statement st;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO submissions (kind, peer, answer, message, received_at)"
                           " VALUES (?, ?, ?, ?, ?)",
                           -1, &st.s, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return 0;
    }
    int64_t when = s.receivedAt ? s.receivedAt : static_cast<int64_t>(std::time(nullptr));
    sqlite3_bind_text(st.s, 1, s.kind.data(), static_cast<int>(s.kind.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st.s, 2, s.peer.data(), static_cast<int>(s.peer.size()), SQLITE_TRANSIENT);
    // Bound as blobs because these are raw protocol bytes, not UTF-8 text. An empty answer is
    // stored as a zero-length blob, which NOT NULL accepts.
    sqlite3_bind_blob(st.s, 3, s.answer.data(), static_cast<int>(s.answer.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st.s, 4, s.message.data(), static_cast<int>(s.message.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st.s, 5, when);
    // No transaction is open, so this step also commits; the row is durable once it reports
    // SQLITE_DONE.
    if (sqlite3_step(st.s) != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return 0;
    }
    // Automatic ids start at 1, which leaves 0 free to mean failure.
    return sqlite3_last_insert_rowid(db_);
}

std::vector<Submission> SubmissionStore::All(std::string& error) {
    std::vector<Submission> out;
    if (!db_) {
        error = "store is not open";
        return out;
    }
    Statement st;
    if (sqlite3_prepare_v2(db_,
                           "SELECT id, kind, peer, answer, message, received_at FROM submissions ORDER BY id",
                           -1, &st.s, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        Submission s;
        s.id = sqlite3_column_int64(st.s, 0);
        s.kind = Column(st.s, 1);
        s.peer = Column(st.s, 2);
        s.answer = Column(st.s, 3);
        s.message = Column(st.s, 4);
        s.receivedAt = sqlite3_column_int64(st.s, 5);
        out.push_back(std::move(s));
    }
    // Rows read before a failure are still returned, so a caller must check error and not just the
    // size of the list.
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
    return out;
}

bool SubmissionStore::Clear(std::string& error) {
    if (!db_) {
        error = "store is not open";
        return false;
    }
    // AUTOINCREMENT remembers the highest id across this delete, so old ids are not given out
    // again.
    return Exec(db_, "DELETE FROM submissions", error);
}

}  // namespace jc::ref
