// The reference service: the client's main session, the submission port, the HTTP pages
// with the IP-location reply, and the operator's control port. Everything runs on one
// event-loop thread, so any number of clients are served without locks.
//
// This class owns the listeners and the thread. What the connections share is ServiceState;
// each kind of connection has its own file (SessionConnection, SubmissionConnection,
// HttpConnection, ControlConnection); HTTP answers are found in HttpRoutes and Pages, the
// operator's commands in OperatorCommands.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Config.h"

namespace jc::ref {

struct Ports {
    uint16_t session = 0, submit = 0, http = 0, control = 0;
};

class RefService {
  public:
    explicit RefService(Config config);
    ~RefService();
    RefService(const RefService&) = delete;
    RefService& operator=(const RefService&) = delete;

    // Opens the store, binds the four ports and starts serving on a thread of its own.
    // False, with a message for the user, when any of that fails (nothing is left open).
    // An object serves once: after Stop, make a new one.
    bool Start(std::string& error);
    // Closes every listener and connection and waits for the thread. Safe to call twice.
    void Stop();
    Ports BoundPorts() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace jc::ref
