// A TCP server for the tests, on a loopback address: a listener thread accepts connections;
// each accepted connection has a reader thread that records what the client sent and hands
// it to the test's handler. The line and HTTP adapters below and the session server of the
// service tests are built on it.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jc::test {

struct ListenOn {
    std::string host = "127.0.0.1";
    int port = 0;            // 0: any free port
    bool exclusive = false;  // fail when another socket holds the port (SO_EXCLUSIVEADDRUSE)
    bool reuse = false;      // SO_REUSEADDR, for a fixed port used by test after test
};

class LoopbackServer {
public:
    enum class After { KeepReading, CloseConnection };
    // Called on connection i's reader thread after every read, with all it has received so
    // far; may send on the connection (Send(i, …)), and may end it: a clean close from the
    // server's side, after which the handler is not called again for that connection.
    using Handler = std::function<After(LoopbackServer&, int i, const std::string& received)>;

    explicit LoopbackServer(const ListenOn& where = {}, Handler handler = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool Listening() const { return listening_; }
    int Port() const { return port_; }
    void SetHandler(Handler handler);

    int Accepted();
    bool WaitAccepted(int n, int timeoutMs = 3000);
    // Bytes received on connection i (from 0).
    std::string Received(int i);
    bool WaitReceived(int i, size_t bytes, int timeoutMs = 3000);
    bool WaitReceived(int i, const std::function<bool(const std::string&)>& pred, int timeoutMs = 3000);
    // True once the client closed connection i (its reader saw the end).
    bool WaitPeerClosed(int i, int timeoutMs = 3000);
    // Sends all of bytes on connection i.
    bool Send(int i, const std::string& bytes);
    // A server that stops reading leaves what the client sends in the sockets' buffers until
    // they are full. Takes effect before the next read of each connection.
    void SetReading(bool reading);
    // Closes connection i from the server's side (a clean close).
    void Close(int i);

    // A port on which nothing listens (bound once, then closed).
    static int ClosedPort();

private:
    struct Peer {
        SOCKET sock = INVALID_SOCKET;
        std::string received;
        bool ended = false;
        std::thread reader;
    };
    SOCKET SocketOf(int i);
    void AcceptLoop();
    void ReadLoop(int i, Peer& p);

    SOCKET listener_ = INVALID_SOCKET;
    bool listening_ = false;
    int port_ = 0;
    Handler handler_;
    std::thread acceptor_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<Peer>> peers_;
    bool reading_ = true;
    bool stopping_ = false;
};

// Line adapter: reply(received so far) is asked after every read; a non-empty answer is sent
// and, when closeAfterReply is set, the connection is closed (a one-shot server).
using Replier = std::string (*)(const std::string& received);
LoopbackServer::Handler LineReplies(Replier reply, bool closeAfterReply = false);

}  // namespace jc::test
