// Where the service keeps what must outlive a connection: the submissions, and (when several
// nodes serve the same viewers) the operator's settings every node must give alike.
//
// Two kinds: LocalStore, SQLite in the data folder with the settings held by this process
// alone (the default), and PgStore, one PostgreSQL database that any number of nodes share.
// Every call is made on the event-loop thread and its completion runs there too; a store that
// talks to a server does so on a thread of its own, so the loop never waits for it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Protocol.h"
#include "SubmissionStore.h"

namespace jc::ref {

// Where the portal reads its channels and programme guide, when the operator set them for every
// node: an empty value leaves that one to each node's own --playlist / --guide.
struct SharedLocations {
    std::string playlist;            // an absolute file path
    std::vector<std::string> guide;  // files and addresses
    bool operator==(const SharedLocations& o) const { return playlist == o.playlist && guide == o.guide; }
};

// An operator's change that every node must apply to its own connections.
struct SharedChange {
    enum class Kind { Verdict, Refuse, Allow, Push, Reset, Playlist, Guide } kind = Kind::Verdict;
    VerdictSetting verdict;            // Verdict, Reset
    std::string address;               // Refuse, Allow
    std::vector<std::string> refused;  // Reset: the whole list
    std::string title, content, link;  // Push
    SharedLocations locations;         // Playlist (its playlist), Guide (its guide)
};

// What a store tells the service when another node changed the shared settings (or when it
// reconnected and read them again). Called on the event-loop thread.
struct SharedEvents {
    std::function<void(const VerdictSetting&)> verdict;
    std::function<void(std::set<std::string>)> refused;
    std::function<void(const std::string& title, const std::string& content, const std::string& link)> push;
    // announced: an operator just set them (read them again even when they did not change).
    std::function<void(const SharedLocations&, bool announced)> locations;
};

class Store {
  public:
    using Done = std::function<void(const std::string& error)>;  // empty error: done

    virtual ~Store() = default;
    // Opens (and creates or migrates) the store before the service serves; the shared
    // settings found there are given to the events at once.
    virtual bool Open(std::string& error) = 0;
    virtual void Close() = 0;

    // Stored durably before done runs; done gets the new id, or 0 and the reason.
    virtual void Add(Submission s, std::function<void(int64_t id, const std::string& error)> done) = 0;
    virtual void All(std::function<void(std::vector<Submission>, const std::string& error)> done) = 0;
    virtual void Clear(Done done) = 0;
    // Written where every node sees it; done runs once it is (at once when there is no one
    // to share with). The caller applies the change to its own node in done.
    virtual void Share(const SharedChange& change, Done done) = 0;
};

// SQLite in the data folder; nothing is shared.
class LocalStore : public Store {
  public:
    explicit LocalStore(std::string dataDir) : dir_(std::move(dataDir)) {}
    bool Open(std::string& error) override { return db_.Open(dir_, error); }
    void Close() override { db_.Close(); }
    void Add(Submission s, std::function<void(int64_t, const std::string&)> done) override;
    void All(std::function<void(std::vector<Submission>, const std::string&)> done) override;
    void Clear(Done done) override;
    void Share(const SharedChange&, Done done) override { done(std::string()); }

  private:
    std::string dir_;
    SubmissionStore db_;
};

}  // namespace jc::ref
