// The service's side of the session for the in-process tests: a real listener on the session
// port 52000 of a loopback address of its own (127.0.0.6, so that it never meets a reference
// service on 127.0.0.1). It records what each connection received and sends, closes or drops
// on request.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jc::test {

constexpr char kSessionTestHost[] = "127.0.0.6";

class SessionServer {
public:
    SessionServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        BOOL yes = TRUE;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, kSessionTestHost, &a.sin_addr);
        a.sin_port = htons(52000);
        ok_ = bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener_, 8) == 0;
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~SessionServer() {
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
    bool Listening() const { return ok_; }

    std::string Received(int i = 0) {
        std::lock_guard<std::mutex> l(m_);
        return i < static_cast<int>(peers_.size()) ? peers_[i]->received : std::string();
    }
    // Waits until connection i has received something that pred accepts.
    template <class Pred>
    bool WaitReceived(Pred pred, int timeoutMs = 5000, int i = 0) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] {
            return i < static_cast<int>(peers_.size()) && pred(peers_[i]->received);
        });
    }
    bool WaitAccepted(int n = 1, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs),
                            [&] { return static_cast<int>(peers_.size()) >= n; });
    }
    bool Send(const std::string& bytes, int i = 0) {
        SOCKET s = SocketOf(i);
        size_t done = 0;
        while (s != INVALID_SOCKET && done < bytes.size()) {
            int n = send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return s != INVALID_SOCKET;
    }
    // A service that stops reading: what the client sends stays in the sockets' buffers until
    // they are full. Takes effect before the next read of each connection.
    void SetReading(bool reading) {
        {
            std::lock_guard<std::mutex> l(m_);
            reading_ = reading;
        }
        cv_.notify_all();
    }
    void Close(int i = 0) {
        SOCKET s = SocketOf(i);
        if (s != INVALID_SOCKET) shutdown(s, SD_SEND);
    }

private:
    struct Peer {
        SOCKET sock = INVALID_SOCKET;
        std::string received;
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
            peer->reader = std::thread([this, peer] {
                char buf[4096];
                for (;;) {
                    {
                        std::unique_lock<std::mutex> l(m_);
                        cv_.wait(l, [&] { return reading_ || stopping_; });
                    }
                    int n = recv(peer->sock, buf, sizeof buf, 0);
                    if (n <= 0) return;
                    {
                        std::lock_guard<std::mutex> l(m_);
                        peer->received.append(buf, static_cast<size_t>(n));
                    }
                    cv_.notify_all();
                }
            });
            cv_.notify_all();
        }
    }

    SOCKET listener_ = INVALID_SOCKET;
    bool ok_ = false;
    std::thread acceptor_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<Peer>> peers_;
    bool reading_ = true;
    bool stopping_ = false;
};

}  // namespace jc::test
