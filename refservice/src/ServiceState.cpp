#include "ServiceState.h"

#include <unistd.h>

#include <cstdio>

#include "Connection.h"
#include "PgStore.h"

namespace jc::ref {

ServiceState::ServiceState(Config c)
    : config(std::move(c)),
      portal(config.portal, [](const std::string& line) { std::fprintf(stderr, "jc-refservice: %s\n", line.c_str()); }),
      sessionLog(config.logLimit),
      httpLog(config.logLimit) {
    Reset();
}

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

size_t ServiceState::Apply(const SharedChange& change) {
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
    }
    return 0;
}

std::unique_ptr<Store> ServiceState::MakeStore(asio::any_io_executor loop) {
    if (config.store.empty()) return std::make_unique<LocalStore>(config.dataDir);
    std::string node = config.node;
    if (node.empty()) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        node = std::string(host) + ":" + std::to_string(getpid());
    }
    SharedEvents events;
    events.verdict = [this](const VerdictSetting& v) { verdict = v; };
    events.refused = [this](std::set<std::string> list) { refused = std::move(list); };
    events.push = [this](const std::string& t, const std::string& c, const std::string& l) { Announce(t, c, l); };
    return std::make_unique<PgStore>(config.store, node, std::move(loop), std::move(events), config.verdict,
                                     config.refused);
}

}  // namespace jc::ref
