// The open connections of every kind, so that a stop closes them all and the operator can
// reach the session clients. Each one removes itself when it closes.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace jc::ref {

class Connection;

class ConnectionSet {
  public:
    uint64_t NextId() { return nextId_++; }
    void Add(const std::shared_ptr<Connection>& c);
    void MarkSession(uint64_t id) { sessionIds_.insert(id); }
    void Remove(uint64_t id);
    // The connected session clients, oldest first.
    std::vector<std::shared_ptr<Connection>> Sessions() const;
    void CloseAll();

  private:
    // Weak: a connection lives as long as its pending reads, writes and timers.
    std::map<uint64_t, std::weak_ptr<Connection>> all_;
    std::set<uint64_t> sessionIds_;
    uint64_t nextId_ = 1;
};

}  // namespace jc::ref
