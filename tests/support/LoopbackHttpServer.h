// The HTTP adapter of the loopback server, for the fetch tests: records every request exactly
// as it arrived and answers it with what the test scripts (whole replies, replies cut short,
// replies held back until the test lets them go).
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace jc::test {

// One accepted connection, handed to the reply script.
class HttpConnection {
public:
    HttpConnection(LoopbackServer& server, int index) : server_(server), index_(index) {}
    bool Send(const std::string& bytes) { return server_.Send(index_, bytes); }

private:
    LoopbackServer& server_;
    int index_;
};

// "HTTP/1.1 200 OK" with Content-Length, Connection: close, extra header lines and the body.
std::string OkReply(const std::string& body, const std::string& extraHeaderLines = "");

class LoopbackHttpServer {
public:
    using Script = std::function<void(HttpConnection&, const std::string& request)>;

    // port 0: any free port. Listening fails (Listening() false) when the port is taken.
    explicit LoopbackHttpServer(int port = 0);

    bool Listening() const { return server_.Listening(); }
    int Port() const { return server_.Port(); }
    // The answer to every request (default: 200 with an empty body). The connection is
    // closed when the script returns.
    void SetScript(Script script);
    void ReplyWith(const std::string& rawReply);

    // Raw bytes of each complete request (head and, by Content-Length, body), in order.
    std::vector<std::string> Requests();
    int Connections() { return server_.Accepted(); }

private:
    LoopbackServer::After OnReceived(LoopbackServer& server, int i, const std::string& received);

    std::mutex m_;
    Script script_;
    std::vector<std::string> requests_;
    LoopbackServer server_;  // last: its threads stop before the members above go
};

}  // namespace jc::test
