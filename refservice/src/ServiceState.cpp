#include "ServiceState.h"

#include <cstdio>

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

}  // namespace jc::ref
