// The TCP client control over Winsock. Connect blocks (from any thread); data arrival and
// disconnection are events on the UI thread.
#pragma once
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
    // Sends the bytes as they are: no terminator, no length prefix. False when not connected
    // or the send failed.
    bool Send(const std::string& bytes);
    void Close();
    bool IsConnected() const;
    // Inside onDataArrival: every byte that was waiting when the arrival was noticed.
    const std::string& Data() const;

    std::function<void(const std::string& bytes)> onDataArrival;
    std::function<void()> onDisconnect;

    struct Impl;  // the connection; shared with the notification table while connected

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace jc
