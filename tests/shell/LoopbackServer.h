// A TCP server on 127.0.0.1 for the tests: a listener thread accepts connections; each
// accepted connection has a reader thread that records what the client sent.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jc::test {

class LoopbackServer {
public:
    // reply(received so far) is called after every read; a non-empty answer is sent and,
    // when closeAfterReply is set, the connection is closed (a one-shot HTTP server).
    using Replier = std::string (*)(const std::string& received);

    explicit LoopbackServer(Replier reply = nullptr, bool closeAfterReply = false)
        : reply_(reply), closeAfterReply_(closeAfterReply) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 8);
        int len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackServer() {
        {
            std::lock_guard<std::mutex> l(m_);
            stopping_ = true;
        }
        cv_.notify_all();
        closesocket(listener_);
        acceptor_.join();
        std::vector<std::shared_ptr<Peer>> peers;
        {
            std::lock_guard<std::mutex> l(m_);
            peers = peers_;
        }
        for (auto& p : peers) {
            shutdown(p->sock, SD_BOTH);
            closesocket(p->sock);
        }
        for (auto& p : peers)
            if (p->reader.joinable()) p->reader.join();
    }

    int Port() const { return port_; }

    int Accepted() {
        std::lock_guard<std::mutex> l(m_);
        return static_cast<int>(peers_.size());
    }
    bool WaitAccepted(int n, int timeoutMs = 3000) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return static_cast<int>(peers_.size()) >= n; });
    }
    // Bytes received on connection i (from 0).
    std::string Received(int i) {
        std::lock_guard<std::mutex> l(m_);
        return i < static_cast<int>(peers_.size()) ? peers_[i]->received : std::string();
    }
    bool WaitReceived(int i, size_t bytes, int timeoutMs = 3000) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] {
            return i < static_cast<int>(peers_.size()) && peers_[i]->received.size() >= bytes;
        });
    }
    // True once the client closed connection i (its reader saw the end).
    bool WaitPeerClosed(int i, int timeoutMs = 3000) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs),
                            [&] { return i < static_cast<int>(peers_.size()) && peers_[i]->ended; });
    }
    bool Send(int i, const std::string& bytes) {
        SOCKET s = SocketOf(i);
        return s != INVALID_SOCKET && send(s, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
    }
    // A server that stops reading leaves what the client sends in the sockets' buffers until
    // they are full. Takes effect before the next read of each connection.
    void SetReading(bool reading) {
        {
            std::lock_guard<std::mutex> l(m_);
            reading_ = reading;
        }
        cv_.notify_all();
    }
    // Closes connection i from the server's side (a clean close).
    void Close(int i) {
        SOCKET s = SocketOf(i);
        if (s != INVALID_SOCKET) shutdown(s, SD_SEND);
    }

    // A port on which nothing listens (bound once, then closed).
    static int ClosedPort() {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        closesocket(s);
        return ntohs(a.sin_port);
    }

private:
    struct Peer {
        SOCKET sock = INVALID_SOCKET;
        std::string received;
        bool ended = false;
        std::thread reader;
    };

    SOCKET SocketOf(int i) {
        std::lock_guard<std::mutex> l(m_);
        return i < static_cast<int>(peers_.size()) ? peers_[i]->sock : INVALID_SOCKET;
    }

    void AcceptLoop() {
        for (;;) {
            SOCKET s = accept(listener_, nullptr, nullptr);
            if (s == INVALID_SOCKET) return;
            auto peer = std::make_shared<Peer>();
            peer->sock = s;
            {
                std::lock_guard<std::mutex> l(m_);
                peers_.push_back(peer);
            }
            peer->reader = std::thread([this, peer] { ReadLoop(*peer); });
            cv_.notify_all();
        }
    }

    void ReadLoop(Peer& p) {
        char buf[4096];
        for (;;) {
            {
                std::unique_lock<std::mutex> l(m_);
                cv_.wait(l, [&] { return reading_ || stopping_; });
            }
            int n = recv(p.sock, buf, sizeof buf, 0);
            std::string answer;
            {
                std::lock_guard<std::mutex> l(m_);
                if (n <= 0) {
                    p.ended = true;
                } else {
                    p.received.append(buf, static_cast<size_t>(n));
                    if (reply_) answer = reply_(p.received);
                }
            }
            cv_.notify_all();
            if (n <= 0) return;
            if (!answer.empty()) {
                send(p.sock, answer.data(), static_cast<int>(answer.size()), 0);
                if (closeAfterReply_) shutdown(p.sock, SD_SEND);
            }
        }
    }

    Replier reply_;
    bool closeAfterReply_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<Peer>> peers_;
    bool reading_ = true;
    bool stopping_ = false;
};

}  // namespace jc::test
