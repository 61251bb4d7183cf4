// The store that several nodes share: one PostgreSQL database (libpq). The schema is made and
// migrated by the service; the operator's changes are written and announced with NOTIFY, and
// every node LISTENs and applies them to its own connections.
//
// All talk with the server happens on one thread of this store, through a queue; results are
// posted back to the event loop. When the connection is lost the node keeps what it last
// knew, reconnects with back-off and reads the shared settings again. Submissions wait in the
// queue until they are stored (their clients get no answer before); other requests fail at
// once while the database is away.
#pragma once
#include <asio.hpp>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Store.h"

struct pg_conn;

namespace jc::ref {

class PgStore : public Store {
  public:
    // The schema version this build knows; a database with a newer one is refused.
    static constexpr int kSchemaVersion = 2;

    // start: the settings this node was started with, written when the database has none yet
    // (the locations each one the database does not hold yet).
    PgStore(std::string uri, std::string node, asio::any_io_executor loop, SharedEvents events,
            VerdictSetting startVerdict, std::vector<std::string> startRefused, SharedLocations startLocations);
    ~PgStore() override;

    bool Open(std::string& error) override;
    void Close() override;
    void Add(Submission s, std::function<void(int64_t, const std::string&)> done) override;
    void All(std::function<void(std::vector<Submission>, const std::string&)> done) override;
    void Clear(Done done) override;
    void Share(const SharedChange& change, Done done) override;

  private:
    struct Job {
        // Runs on the store's thread; false with error when it failed.
        std::function<bool(pg_conn*, std::string& error)> run;
        // Runs on the store's thread when the job will not be done (error says why).
        std::function<void(const std::string& error)> failed;
        bool untilDone = false;  // kept through a lost connection and run again after it
        // May share a transaction with the jobs next to it; succeeded then runs after its commit.
        bool batchable = false;
        std::function<void()> succeeded;
    };

    void Enqueue(Job job);
    void Loop();
    bool Connect(std::string& error);
    void Disconnect();
    // Reads the shared settings and hands them to the event loop; announced: the locations
    // were just set by an operator.
    bool Refresh(std::string& error, bool announced = false);
    void Notifications();
    void Wake();
    void Log(const std::string& line);
    template <typename F>
    void Post(F f) {
        asio::post(loop_, std::move(f));
    }

    const std::string uri_, node_;
    asio::any_io_executor loop_;
    SharedEvents events_;
    VerdictSetting startVerdict_;
    std::vector<std::string> startRefused_;
    SharedLocations startLocations_;

    pg_conn* conn_ = nullptr;  // the store's thread only (and Open, before it starts)
    std::thread thread_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::deque<Job> jobs_;
    bool stop_ = false;
};

}  // namespace jc::ref
