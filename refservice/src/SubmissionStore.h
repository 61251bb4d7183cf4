// Durable record of every submission: one SQLite database in the data folder, each insert
// committed with a full sync before the client gets its answer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace jc::ref {

struct Submission {
    int64_t id = 0;
    std::string kind;        // feedback | request | error | other
    std::string peer;        // address the connection came from
    std::string answer;      // bytes sent back (may be empty)
    std::string message;     // bytes as received
    int64_t receivedAt = 0;  // seconds since the epoch
};

class SubmissionStore {
  public:
    SubmissionStore() = default;
    ~SubmissionStore();
    SubmissionStore(const SubmissionStore&) = delete;
    SubmissionStore& operator=(const SubmissionStore&) = delete;

    // Creates the folder if needed and opens (or creates) the database in it.
    bool Open(const std::string& dir, std::string& error);
    void Close();
    // Returns the new record's id, 0 when it could not be stored.
    int64_t Add(const Submission& s, std::string& error);
    std::vector<Submission> All(std::string& error);
    bool Clear(std::string& error);

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace jc::ref
