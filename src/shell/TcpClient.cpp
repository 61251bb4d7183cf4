#include "shell/TcpClient.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "shell/Toolkit.h"

namespace jc {

namespace {

constexpr wchar_t kSocketWindowClass[] = L"JcSocketWindow";
// Each connection gets a message number of its own. A notification that was already queued
// for a connection that has since been closed then cannot be taken for one of a new
// connection, even when Winsock hands out the same socket value again.
constexpr UINT kFirstSocketMessage = WM_APP + 0x400;
constexpr UINT kLastSocketMessage = 0xBFFF;
constexpr int kReadChunk = 64 * 1024;
constexpr int kSendWaitMs = 30000;

std::mutex g_mutex;  // the connection table and every Impl's socket fields
HWND g_socketWindow = nullptr;
UINT g_nextMessage = kFirstSocketMessage;

LRESULT CALLBACK SocketWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

// Reads every byte waiting on a non-blocking socket.
std::string DrainSocket(SOCKET s) {
    std::string bytes;
    char buf[kReadChunk];
    for (;;) {
        int n = recv(s, buf, sizeof buf, 0);
        if (n > 0) {
            bytes.append(buf, static_cast<size_t>(n));
            continue;
        }
        break;  // 0: closed; WSAEWOULDBLOCK: nothing left; anything else: broken
    }
    return bytes;
}

// The hidden window that receives the socket notifications belongs to the UI thread, so the
// events are raised there whichever thread connected.
HWND SocketWindow() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_socketWindow && IsWindow(g_socketWindow)) return g_socketWindow;
    }
    HWND made = nullptr;
    Toolkit::RunOnUi([&] {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_socketWindow && IsWindow(g_socketWindow)) {
            made = g_socketWindow;
            return;
        }
        WNDCLASSW wc{};
        wc.lpfnWndProc = SocketWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kSocketWindowClass;
        RegisterClassW(&wc);
        g_socketWindow = CreateWindowExW(0, kSocketWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         wc.hInstance, nullptr);
        made = g_socketWindow;
    });
    return made;
}

}  // namespace

struct TcpClient::Impl {
    TcpClient* owner = nullptr;  // null once the client is gone
    SOCKET sock = INVALID_SOCKET;
    UINT message = 0;
    std::string data;
};

namespace {

std::map<UINT, std::shared_ptr<TcpClient::Impl>>& Connections() {
    static std::map<UINT, std::shared_ptr<TcpClient::Impl>> table;
    return table;
}

// Takes the connection out of the table and closes it; no event. Caller holds g_mutex.
void CloseLocked(TcpClient::Impl& impl) {
    if (impl.sock == INVALID_SOCKET) return;
    Connections().erase(impl.message);
    closesocket(impl.sock);
    impl.sock = INVALID_SOCKET;
    impl.message = 0;
}

// Still the connection that the notification was sent for?
bool IsCurrent(const std::shared_ptr<TcpClient::Impl>& impl, UINT msg, SOCKET s) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return impl->owner && impl->message == msg && impl->sock == s;
}

}  // namespace

// Runs on the UI thread for every notification.
static void OnSocketNotification(UINT msg, SOCKET s, LPARAM lp) {
    std::shared_ptr<TcpClient::Impl> impl;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = Connections().find(msg);
        if (it == Connections().end() || it->second->sock != s) return;  // replaced or closed
        impl = it->second;
    }
    WORD event = WSAGETSELECTEVENT(lp);
    if (event == FD_READ || event == FD_CLOSE) {
        // On FD_CLOSE bytes may still be queued: they are delivered before the disconnection.
        std::string bytes = DrainSocket(s);
        if (!bytes.empty() && IsCurrent(impl, msg, s)) {
            impl->data = bytes;
            auto handler = impl->owner->onDataArrival;
            if (handler) handler(impl->data);
        }
    }
    if (event == FD_CLOSE) {
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // The data handler may have connected again: the old connection then ends quietly.
            if (!impl->owner || impl->message != msg || impl->sock != s) return;
            CloseLocked(*impl);
            handler = impl->owner->onDisconnect;
        }
        if (handler) handler();
    }
}

namespace {

LRESULT CALLBACK SocketWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg >= kFirstSocketMessage && msg <= kLastSocketMessage) {
        OnSocketNotification(msg, static_cast<SOCKET>(wp), lp);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

TcpClient::TcpClient() : impl_(std::make_shared<Impl>()) {
    impl_->owner = this;
    // Made now when possible, so that a later connect from a worker thread need not wait
    // for the UI thread.
    if (Toolkit::IsInitialized() && Toolkit::IsUiThread()) SocketWindow();
}

TcpClient::~TcpClient() {
    std::lock_guard<std::mutex> lock(g_mutex);
    CloseLocked(*impl_);
    impl_->owner = nullptr;
}

bool TcpClient::Connect(const std::string& host, int port) {
    Close();
    HWND window = SocketWindow();
    if (!window || port <= 0 || port > 65535) return false;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
    SOCKET s = INVALID_SOCKET;
    for (addrinfo* a = found; a; a = a->ai_next) {
        s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) break;
        closesocket(s);
        s = INVALID_SOCKET;
    }
    freeaddrinfo(found);
    if (s == INVALID_SOCKET) return false;

    std::lock_guard<std::mutex> lock(g_mutex);
    CloseLocked(*impl_);  // another thread may have connected meanwhile
    UINT msg = g_nextMessage;
    while (Connections().count(msg)) msg = msg >= kLastSocketMessage ? kFirstSocketMessage : msg + 1;
    g_nextMessage = msg >= kLastSocketMessage ? kFirstSocketMessage : msg + 1;
    impl_->sock = s;
    impl_->message = msg;
    Connections()[msg] = impl_;
    // Bytes that arrived before this call are announced by an FD_READ posted at once.
    if (WSAAsyncSelect(s, window, msg, FD_READ | FD_CLOSE) != 0) {
        CloseLocked(*impl_);
        return false;
    }
    return true;
}

bool TcpClient::Send(const std::string& bytes) {
    SOCKET s;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        s = impl_->sock;
    }
    if (s == INVALID_SOCKET) return false;
    size_t sent = 0;
    DWORD start = GetTickCount();
    while (sent < bytes.size()) {
        int chunk = static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20));
        int n = send(s, bytes.data() + sent, chunk, 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        // The socket is non-blocking once notifications are asked for: wait until it can
        // take more.
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK &&
            static_cast<int>(GetTickCount() - start) < kSendWaitMs) {
            fd_set writable;
            FD_ZERO(&writable);
            FD_SET(s, &writable);
            timeval tv{0, 100 * 1000};
            select(0, nullptr, &writable, nullptr, &tv);
            continue;
        }
        return false;
    }
    return true;
}

void TcpClient::Close() {
    std::lock_guard<std::mutex> lock(g_mutex);
    CloseLocked(*impl_);
}

bool TcpClient::IsConnected() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return impl_->sock != INVALID_SOCKET;
}

const std::string& TcpClient::Data() const { return impl_->data; }

}  // namespace jc
