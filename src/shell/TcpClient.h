// The TCP client control over Winsock. Connect blocks (from any thread); data arrival and
// disconnection are events on the UI thread. Send never waits for the peer: what the socket
// cannot take at once waits in the connection's own queue and goes out as the socket drains.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace jc {

class TcpClient {
public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Closes the previous connection, if any, without a disconnection event; resolves a
    // host name; blocks until connected or failed. After success, onDataArrival and
    // onDisconnect are raised on the UI thread.
    bool Connect(const std::string& host, int port);
    // Sends the bytes as they are: no terminator, no length prefix, on the connection that is
    // open at the call; what the socket cannot take at once is queued for that connection only
    // and dropped with it. Returns at once. False when not connected or the send failed. A peer
    // that leaves more than kMaxBacklog bytes waiting when more come, or takes nothing of the
    // waiting bytes for the stall limit, counts as lost: the connection is closed and
    // onDisconnect is raised on the UI thread, as when the peer closes it.
    bool Send(const std::string& bytes);
    // Bytes of this connection still waiting to be handed to the socket.
    size_t QueuedBytes() const;
    // Bytes that have come in on the connection and wait to be read: a test knows from it
    // what the next arrival will hold, without pumping messages to find out.
    size_t ArrivedBytes() const;
    void Close();
    bool IsConnected() const;
    // Inside onDataArrival: every byte that was waiting when the arrival was noticed (empty
    // once the handler has returned).
    const std::string& Data() const;

    std::function<void(const std::string& bytes)> onDataArrival;
    std::function<void()> onDisconnect;

    static constexpr size_t kMaxBacklog = 1 << 20;
    static constexpr int kDefaultStallLimitMs = 30000;
    // Tests: how long waiting bytes may make no progress before the connection counts as lost.
    static void SetStallLimit(int ms);

    struct Impl;  // the connection; shared with the notification table while connected

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace jc
