/*
 * Keeps a weak entry for each connection by id, with session ids in a second set, and takes a
 * strong pointer only while a caller needs one.
 */
#include "ConnectionSet.h"

#include "Connection.h"

namespace jc::ref {

void ConnectionSet::Add(const std::shared_ptr<Connection>& c) { all_[c->Id()] = c; }

void ConnectionSet::Remove(uint64_t id) {
    all_.erase(id);
    sessionIds_.erase(id);
}

std::vector<std::shared_ptr<Connection>> ConnectionSet::Sessions() const {
    std::vector<std::shared_ptr<Connection>> out;
    for (uint64_t id : sessionIds_) {
        auto it = all_.find(id);
        // A marked id without an entry, or with an expired one, is skipped.
        if (it == all_.end()) continue;
        if (auto c = it->second.lock()) out.push_back(c);
    }
    return out;
}

void ConnectionSet::CloseAll() {
    // Collected first: each Close removes its entry from the map being walked.
    std::vector<std::shared_ptr<Connection>> open;
    for (auto& [id, weak] : all_)
        if (auto c = weak.lock()) open.push_back(c);
    for (auto& c : open) c->Close();
    all_.clear();
}

}  // namespace jc::ref
