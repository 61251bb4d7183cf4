/*
 * Runs one accepting thread and one reader thread per connection on blocking sockets, with m_
 * guarding the state they share with the test and cv_ announcing its changes. AcceptLoop appends a
 * peer and starts its ReadLoop, which records bytes, wakes the waiting test and then calls the
 * handler. Peers are never removed, so a connection's index stays valid for the server's life. No
 * lock is held during socket reads, sends or handler calls, so a handler may itself call Send.
 */
#include "support/LoopbackServer.h"

#include <ws2tcpip.h>

#include <chrono>

namespace jc::test {

LoopbackServer::LoopbackServer(const ListenOn& where, Handler handler) : handler_(std::move(handler)) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL yes = TRUE;
    if (where.exclusive)
        setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    if (where.reuse) setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, where.host.c_str(), &a.sin_addr);
    a.sin_port = htons(static_cast<u_short>(where.port));
    listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener_, 16) == 0;
    int len = sizeof a;
    // Port 0 lets the system choose, and getsockname reads back its choice. When bind or listen
    // fails, port_ stays 0.
    if (listening_ && getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0) port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard<std::mutex> l(m_);
        stopping_ = true;
    }
    cv_.notify_all();
    closesocket(listener_);
    // Once the acceptor has ended, no peer can be added, so the copy below is complete.
    acceptor_.join();
    std::vector<std::shared_ptr<Peer>> peers;
    {
        std::lock_guard<std::mutex> l(m_);
        peers = peers_;
    }
    for (auto& p : peers) {
        SOCKET s = INVALID_SOCKET;
        {
            std::lock_guard<std::mutex> l(m_);
            // Taking the socket out under the lock makes later SocketOf calls and the reader's
            // next pass see INVALID_SOCKET instead of a closed handle.
            std::swap(s, p->sock);
        }
        if (s != INVALID_SOCKET) {
            shutdown(s, SD_BOTH);
            closesocket(s);
        }
    }
    // Joined without m_, because a reader needs it to record its end before returning.
    for (auto& p : peers)
        if (p->reader.joinable()) p->reader.join();
    WSACleanup();
}

void LoopbackServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> l(m_);
    handler_ = std::move(handler);
}

int LoopbackServer::Accepted() {
    std::lock_guard<std::mutex> l(m_);
    return static_cast<int>(peers_.size());
}

bool LoopbackServer::WaitAccepted(int n, int timeoutMs) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return static_cast<int>(peers_.size()) >= n; });
}

std::string LoopbackServer::Received(int i) {
    std::lock_guard<std::mutex> l(m_);
    return i < static_cast<int>(peers_.size()) ? peers_[i]->received : std::string();
}

bool LoopbackServer::WaitReceived(int i, size_t bytes, int timeoutMs) {
    return WaitReceived(i, [bytes](const std::string& got) { return got.size() >= bytes; }, timeoutMs);
}

// pred runs with m_ held, so it must not call the server's locking methods, such as Received.
bool LoopbackServer::WaitReceived(int i, const std::function<bool(const std::string&)>& pred, int timeoutMs) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs),
                        [&] { return i < static_cast<int>(peers_.size()) && pred(peers_[i]->received); });
}

// ended is also set when recv fails, so a reset counts as closed.
bool LoopbackServer::WaitPeerClosed(int i, int timeoutMs) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs),
                        [&] { return i < static_cast<int>(peers_.size()) && peers_[i]->ended; });
}

bool LoopbackServer::Send(int i, const std::string& bytes) {
    SOCKET s = SocketOf(i);
    size_t done = 0;
    while (s != INVALID_SOCKET && done < bytes.size()) {
        int n = send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return s != INVALID_SOCKET;
}

void LoopbackServer::SetReading(bool reading) {
    {
        std::lock_guard<std::mutex> l(m_);
        reading_ = reading;
    }
    cv_.notify_all();
}

void LoopbackServer::Close(int i) {
    SOCKET s = SocketOf(i);
    // Only the sending half is shut, so the client sees the end of the stream while the reader
    // still records what it sends.
    if (s != INVALID_SOCKET) shutdown(s, SD_SEND);
}

int LoopbackServer::ClosedPort() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed sin_port asks for any free port; getsockname has to read the number before the
    // socket is closed.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    WSACleanup();
    return ntohs(a.sin_port);
}

SOCKET LoopbackServer::SocketOf(int i) {
    std::lock_guard<std::mutex> l(m_);
    return i < static_cast<int>(peers_.size()) ? peers_[i]->sock : INVALID_SOCKET;
}

void LoopbackServer::AcceptLoop() {
    for (;;) {
        SOCKET s = accept(listener_, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;  // the listener was closed
        auto peer = std::make_shared<Peer>();
        peer->sock = s;
        std::lock_guard<std::mutex> l(m_);
        // A connection accepted while the destructor is starting gets no peer, and so no reader
        // that would have to be joined.
        if (stopping_) {
            closesocket(s);
            return;
        }
        const int i = static_cast<int>(peers_.size());
        peers_.push_back(peer);
        // The lock is still held here, so the new reader cannot get past its first wait until the
        // peer is fully stored.
        peer->reader = std::thread([this, i, peer] { ReadLoop(i, *peer); });
        cv_.notify_all();
    }
}

void LoopbackServer::ReadLoop(int i, Peer& p) {
    char buf[4096];
    bool closing = false;  // the server's side is closed: what still arrives is only recorded
    for (;;) {
        SOCKET s;
        {
            std::unique_lock<std::mutex> l(m_);
            // stopping_ also ends this wait; otherwise a paused reader would never return and the
            // destructor's join would hang.
            cv_.wait(l, [&] { return reading_ || stopping_; });
            s = p.sock;
        }
        const int n = s == INVALID_SOCKET ? 0 : recv(s, buf, sizeof buf, 0);
        std::string received;
        Handler handler;
        {
            std::lock_guard<std::mutex> l(m_);
            if (n <= 0) {
                p.ended = true;
            } else {
                p.received.append(buf, static_cast<size_t>(n));
                if (!closing && handler_) {
                    handler = handler_;
                    received = p.received;  // copied only for a handler: a bulk peer reads MBs
                }
            }
        }
        // Waiters wake before the handler runs, so WaitReceived can return before the reply is
        // sent.
        cv_.notify_all();
        if (n <= 0) return;
        if (handler && handler(*this, i, received) == After::CloseConnection) {
            // A clean close from this side; the reader goes on until the client closes too,
            // so that nothing it still sends turns the close into a reset.
            closing = true;
            shutdown(s, SD_SEND);
        }
    }
}

// The text grows with each read: after "ab" and then "cd", reply is asked about "ab" and then
// "abcd". On a connection kept open it has to return an empty string for text that needs no
// further answer.
LoopbackServer::Handler LineReplies(Replier reply, bool closeAfterReply) {
    return [reply, closeAfterReply](LoopbackServer& server, int i, const std::string& received) {
        const std::string answer = reply(received);
        if (answer.empty()) return LoopbackServer::After::KeepReading;
        server.Send(i, answer);
        return closeAfterReply ? LoopbackServer::After::CloseConnection : LoopbackServer::After::KeepReading;
    };
}

}  // namespace jc::test
