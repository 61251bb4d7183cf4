/*
 * Holds the settings in force on this node and changes them by two routes. A change made here
 * comes in through Apply, while one made on another node comes in through the events that
 * MakeStore hands to the shared store. Both routes end in the same fields, Announce and
 * UseLocations, so connections behave alike wherever a change began. The start settings in config
 * stay untouched, which lets Reset rebuild from them.
 */
#include "ServiceState.h"

#include <unistd.h>

#include <cstdio>

#include "Connection.h"
#include "PgStore.h"

namespace jc::ref {

std::string AbsolutePath(const std::string& path) {
    // An empty path stays empty because callers read that as "not set"; with "/srv" as working
    // folder, "a.txt" becomes "/srv/a.txt".
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// Members are built in declaration order, so config is filled before portal and the logs read it;
// c is already moved from by then.
ServiceState::ServiceState(Config c)
    : config(std::move(c)),
      portal(config.portal, [](const std::string& line) { std::fprintf(stderr, "jc-refservice: %s\n", line.c_str()); }),
      sessionLog(config.logLimit),
      httpLog(config.logLimit) {
    Reset();
}

// Leaves locations, portalLoaded and the open connections as they are. Clearing sessionsStalled
// wakes nobody by itself: a parked connection reads again through its Resume.
void ServiceState::Reset() {
    verdict = config.verdict;
    dropAfterVerdict.reset();
    sessionsStalled = false;
    submitAnswer.reset();
    cip = config.cip;
    cname = config.cname;
    refused = std::set<std::string>(config.refused.begin(), config.refused.end());
    routes.clear();
    sessionLog.Clear();
    httpLog.Clear();
}

bool ServiceState::Refused(const std::string& peer, const std::string& reported) const {
    return refused.count(peer) || (!reported.empty() && refused.count(reported));
}

size_t ServiceState::SendToSessions(const std::string& bytes) {
    auto list = connections.Sessions();
    for (auto& c : list) c->Send(bytes);
    return list.size();
}

size_t ServiceState::Announce(const std::string& title, const std::string& content, const std::string& link) {
    return SendToSessions(NoticeMessage(title, content, link));
}

void ServiceState::UseLocations(const SharedLocations& shared, bool announced, std::string* message) {
    // Stored with its empty values intact; this node's own locations are filled in only for the
    // portal. With an empty shared playlist and a shared guide, the portal gets its own playlist
    // and the shared guide.
    locations = shared;
    const auto& own = config.portal;
    bool changed = portal.SetLocations(shared.playlist.empty() ? own.playlist : shared.playlist,
                                       shared.guide.empty() ? own.guide.sources : shared.guide);
    // Before the first load the portal only takes the locations, and nothing is read here.
    if (!portalLoaded || !(changed || announced)) return;
    std::string m;
    portal.Load(m);
    if (message) *message = m;
}

size_t ServiceState::Apply(const SharedChange& change, std::string* message) {
    using K = SharedChange::Kind;
    switch (change.kind) {
        case K::Verdict: verdict = change.verdict; break;
        case K::Refuse: refused.insert(change.address); break;
        case K::Allow: refused.erase(change.address); break;
        case K::Reset:
            verdict = change.verdict;
            refused = std::set<std::string>(change.refused.begin(), change.refused.end());
            break;
        case K::Push: return Announce(change.title, change.content, change.link);
        case K::Playlist: {
            // Starts from the current locations so that a new playlist keeps the shared guide; the
            // Guide case does the reverse. Passing true forces a new read even when the path is
            // the same, as the file's contents may differ.
            SharedLocations l = locations;
            l.playlist = change.locations.playlist;
            UseLocations(l, true, message);
            break;
        }
        case K::Guide: {
            SharedLocations l = locations;
            l.guide = change.locations.guide;
            UseLocations(l, true, message);
            break;
        }
    }
    return 0;
}

std::unique_ptr<Store> ServiceState::MakeStore(asio::any_io_executor loop) {
    if (config.store.empty()) return std::make_unique<LocalStore>(config.dataDir);
    std::string node = config.node;
    if (node.empty()) {
        char host[256] = {};
        // The last byte is held back and stays zero, so a cut-off host name still ends properly.
        // Adding the process id tells apart two nodes on one host.
        gethostname(host, sizeof host - 1);
        node = std::string(host) + ":" + std::to_string(getpid());
    }
    SharedEvents events;
    // These callbacks hold a bare this, so they must not run once this object is gone.
    events.verdict = [this](const VerdictSetting& v) { verdict = v; };
    events.refused = [this](std::set<std::string> list) { refused = std::move(list); };
    events.push = [this](const std::string& t, const std::string& c, const std::string& l) { Announce(t, c, l); };
    events.locations = [this](const SharedLocations& l, bool announced) { UseLocations(l, announced); };
    // This node's own locations seed a database that holds none yet.
    SharedLocations own;
    if (!config.portal.playlist.empty()) own.playlist = AbsolutePath(config.portal.playlist);
    for (const auto& g : config.portal.guide.sources)
        own.guide.push_back(g.find("://") == std::string::npos ? AbsolutePath(g) : g);
    return std::make_unique<PgStore>(config.store, node, std::move(loop), std::move(events), config.verdict,
                                     config.refused, std::move(own));
}

}  // namespace jc::ref
