// What every connection of the service shares: the settings in force, the operator's test
// routes, the in-memory logs, the store and the open connections. It lives on the
// event-loop thread and is touched there only, so it needs no locks.
#pragma once
#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Config.h"
#include "ConnectionSet.h"
#include "Protocol.h"
#include "RefService.h"
#include "Store.h"
#include "portal/Portal.h"

namespace jc::ref {

// An answer the operator set up for one exact request target.
struct TestRoute {
    enum class Kind { Normal, Cut, Raw } kind = Kind::Normal;
    int status = 200;
    std::string headers;  // raw header lines, each ending in CRLF
    std::string body;
    size_t declaredLength = 0;  // Cut: the Content-Length announced
};

struct SessionRecord {
    uint64_t conn;
    SessionKind kind;
    std::string bytes;
};

struct HttpRecord {
    uint64_t id;
    std::string bytes;
};

// Oldest records go first once the log holds more records than its limit or more bytes than
// kMaxBytes: a service left running must not grow without end.
template <typename Record>
class RecordLog {
  public:
    static constexpr size_t kMaxBytes = 256 * 1024 * 1024;

    explicit RecordLog(size_t limit) : limit_(limit) {}
    void Add(Record r) {
        bytes_ += r.bytes.size();
        records_.push_back(std::move(r));
        while (!records_.empty() && (records_.size() > limit_ || bytes_ > kMaxBytes)) {
            bytes_ -= records_.front().bytes.size();
            records_.pop_front();
        }
    }
    void Clear() {
        records_.clear();
        bytes_ = 0;
    }
    const std::deque<Record>& Records() const { return records_; }

  private:
    size_t limit_;
    std::deque<Record> records_;
    size_t bytes_ = 0;
};

class SessionConnection;

// A relative path made absolute against the working folder (what other nodes can name too).
std::string AbsolutePath(const std::string& path);

struct ServiceState {
    explicit ServiceState(Config c);

    // Back to the start settings; stored submissions stay.
    void Reset();
    bool Refused(const std::string& peer, const std::string& reported) const;
    void RecordHttp(std::string raw) { httpLog.Add({nextHttpRecord++, std::move(raw)}); }
    // An operator's change, made on this node; for an announcement, how many clients it reached.
    // For new locations the portal reads them again; message says how that went.
    size_t Apply(const SharedChange& change, std::string* message = nullptr);
    // The locations shared by every node, each one that is empty standing for this node's own;
    // the portal takes them and, once it serves (and when they changed or announced), reads
    // them again.
    void UseLocations(const SharedLocations& shared, bool announced, std::string* message = nullptr);
    // The announcement to every session client of this node; how many it reached.
    size_t Announce(const std::string& title, const std::string& content, const std::string& link);
    size_t SendToSessions(const std::string& bytes);
    // The store the settings ask for (SQLite, or the PostgreSQL database shared with other
    // nodes, whose changes then reach this node's connections through loop).
    std::unique_ptr<Store> MakeStore(asio::any_io_executor loop);

    const Config config;
    std::unique_ptr<Store> store;  // set by RefService::Start
    portal::Portal portal;
    Ports ports;
    ConnectionSet connections;

    VerdictSetting verdict;
    std::optional<std::string> cip;
    std::string cname;
    std::set<std::string> refused;
    SharedLocations locations;  // as the store holds them
    bool portalLoaded = false;  // set once the service read its playlist at start
    std::map<std::string, TestRoute> routes;
    RecordLog<SessionRecord> sessionLog;
    RecordLog<HttpRecord> httpLog;
    // Numbers keep counting across a clear, so a record is never named twice in one run.
    uint64_t nextHttpRecord = 1;
    // When set, a session connection is closed this long after a verdict went out to it: the
    // client's handling of a connection lost while it is still acting on the verdict.
    std::optional<std::chrono::milliseconds> dropAfterVerdict;
    // While set, session connections read nothing more: what the clients send waits in the
    // sockets' buffers and then in their own queues, until reading resumes.
    bool sessionsStalled = false;
    // The stalled connections, held here while they wait with nothing pending on them.
    std::vector<std::shared_ptr<SessionConnection>> parkedSessions;
    // When set, every submission is answered with these bytes instead of the answer for its kind
    // (it is still stored as usual).
    std::optional<std::string> submitAnswer;
};

}  // namespace jc::ref
