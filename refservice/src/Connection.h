// One accepted connection of any kind: its socket, its queue of bytes to write, and one timer.
// The kinds (session, submission, HTTP, control) differ in how they read and what they answer.
#pragma once
#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace jc::ref {

struct ServiceState;

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(ServiceState& state, asio::ip::tcp::socket socket, uint64_t id);
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Starts reading; called once, right after the connection joined the set.
    virtual void Begin() = 0;
    // Behind a balancer speaking the PROXY protocol (version 1, HAProxy's "send-proxy"): the
    // viewer's address comes first, in one header line. Reads it (Peer() is then the viewer's
    // address), then Begin(); a connection without a good header is logged and closed.
    void BeginAfterProxyHeader(int attempt = 0);
    // Queued behind what is still being written; nothing once closed.
    void Send(std::string bytes);
    // Closes once every queued byte is written.
    void CloseAfterWrite();
    void Close();

    uint64_t Id() const { return id_; }
    const std::string& Peer() const { return peer_; }

  protected:
    static constexpr size_t kReadChunk = 64 * 1024;

    // What arrives next, into buf_; the buffer is made on first use, as the control port
    // reads whole lines instead.
    template <typename Handler>
    void ReadSome(Handler handler) {
        if (buf_.empty()) buf_.resize(kReadChunk);
        socket_.async_read_some(asio::buffer(buf_), std::move(handler));
    }
    template <typename Kind>
    std::shared_ptr<Kind> Self() {
        return std::static_pointer_cast<Kind>(shared_from_this());
    }
    // Runs then() after d unless the connection closes or the timer is set again first.
    template <typename Then>
    void After(std::chrono::steady_clock::duration d, Then then) {
        uint64_t round = ++timerRound_;
        timer_.expires_after(d);
        timer_.async_wait([self = shared_from_this(), this, round, then](const asio::error_code& ec) {
            if (!ec && !closed_ && round == timerRound_) then();
        });
    }

    ServiceState& state_;
    asio::ip::tcp::socket socket_;
    std::vector<char> buf_;
    bool closing_ = false, closed_ = false;

  private:
    void WriteNext();

    uint64_t id_;
    std::string peer_;
    asio::steady_timer timer_;
    uint64_t timerRound_ = 0;
    std::deque<std::string> out_;
    bool writing_ = false;
};

}  // namespace jc::ref
