// A small HTTP server on 127.0.0.1 for the fetch tests: records every request exactly as it
// arrived and answers it with what the test scripts (whole replies, replies cut short, replies
// held back until the test lets them go).
#pragma once
#include <winsock2.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jc::test {

// One accepted connection, handed to the reply script.
class HttpConnection {
public:
    explicit HttpConnection(SOCKET s) : socket_(s) {}
    bool Send(const std::string& bytes);

private:
    SOCKET socket_;
};

// "HTTP/1.1 200 OK" with Content-Length, Connection: close, extra header lines and the body.
std::string OkReply(const std::string& body, const std::string& extraHeaderLines = "");

class LoopbackHttpServer {
public:
    using Script = std::function<void(HttpConnection&, const std::string& request)>;

    // port 0: any free port. Listening fails (Listening() false) when the port is taken.
    explicit LoopbackHttpServer(int port = 0);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool Listening() const { return listener_ != INVALID_SOCKET; }
    int Port() const { return port_; }
    // The answer to every request (default: 200 with an empty body). The connection is
    // closed when the script returns.
    void SetScript(Script script);
    void ReplyWith(const std::string& rawReply);

    // Raw bytes of each complete request (head and, by Content-Length, body), in order.
    std::vector<std::string> Requests();
    int Connections() const { return connections_; }

private:
    void Serve();
    void Handle(SOCKET s);

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex m_;
    Script script_;
    std::vector<std::string> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace jc::test
