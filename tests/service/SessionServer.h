// The service's side of the session for the in-process tests: the loopback server on the
// session port 52000 of a loopback address of its own (127.0.0.6, so that it never meets a
// reference service on 127.0.0.1), one connection at a time by default.
#pragma once
#include <string>

#include "support/LoopbackServer.h"

namespace jc::test {

constexpr char kSessionTestHost[] = "127.0.0.6";

class SessionServer {
public:
    SessionServer() : server_(ListenOn{kSessionTestHost, 52000, false, true}) {}
    bool Listening() const { return server_.Listening(); }
    std::string Received(int i = 0) { return server_.Received(i); }
    bool WaitAccepted(int n = 1, int timeoutMs = 5000) { return server_.WaitAccepted(n, timeoutMs); }
    bool Send(const std::string& bytes, int i = 0) { return server_.Send(i, bytes); }
    // A service that stops reading: what the client sends stays in the sockets' buffers.
    void SetReading(bool reading) { server_.SetReading(reading); }
    void Close(int i = 0) { server_.Close(i); }

private:
    LoopbackServer server_;
};

}  // namespace jc::test
