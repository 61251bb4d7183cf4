#include "shell/TcpClient.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "shell/Toolkit.h"

namespace jc {

namespace {

constexpr wchar_t kSocketWindowClass[] = L"JcSocketWindow";
// Each connection gets a message number of its own. A notification that was already queued
// for a connection that has since been closed then cannot be taken for one of a new
// connection, even when Winsock hands out the same socket value again.
constexpr UINT kFirstSocketMessage = WM_APP + 0x400;
constexpr UINT kLastSocketMessage = 0xBFFF;
// While bytes wait in a send queue, the socket window retries them on this timer as well as
// on FD_WRITE, and checks how long they have made no progress.
constexpr UINT kArmFlushTimer = WM_APP + 0x3F0;
constexpr UINT_PTR kFlushTimer = 1;
constexpr UINT kFlushPeriodMs = 200;
constexpr int kReadChunk = 64 * 1024;
constexpr int kSendChunk = 1 << 20;

// The connection table and every Impl's socket fields and queue. Every socket call is made
// under it, so a socket that is closed and whose value Winsock hands out again for a new
// connection is never used for the old one.
std::mutex g_mutex;
HWND g_socketWindow = nullptr;
UINT g_nextMessage = kFirstSocketMessage;
bool g_flushTimerArmed = false;
std::atomic<int> g_stallLimitMs{TcpClient::kDefaultStallLimitMs};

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
    unsigned serial = 0;  // counts this client's connections; a loss notice names its own
    std::string data;
    // Bytes given to Send that the socket has not taken yet: queue from queueStart on.
    std::string queue;
    size_t queueStart = 0;
    DWORD lastProgress = 0;  // when the socket last took waiting bytes (or they began to wait)

    size_t Waiting() const { return queue.size() - queueStart; }
};

namespace {

std::map<UINT, std::shared_ptr<TcpClient::Impl>>& Connections() {
    static std::map<UINT, std::shared_ptr<TcpClient::Impl>> table;
    return table;
}

// Takes the connection out of the table and closes it; what still waits to be sent goes with
// it. No event. Caller holds g_mutex.
void CloseLocked(TcpClient::Impl& impl) {
    impl.queue.clear();
    impl.queueStart = 0;
    if (impl.sock == INVALID_SOCKET) return;
    Connections().erase(impl.message);
    closesocket(impl.sock);
    impl.sock = INVALID_SOCKET;
    impl.message = 0;
}

enum class Flushed { All, Waiting, Broken };

// Hands waiting bytes to the non-blocking socket until it takes no more. A broken connection
// drops them: its end comes as FD_CLOSE. Caller holds g_mutex.
Flushed FlushLocked(TcpClient::Impl& c) {
    while (c.Waiting() > 0) {
        const int chunk = static_cast<int>(std::min<size_t>(c.Waiting(), kSendChunk));
        const int n = send(c.sock, c.queue.data() + c.queueStart, chunk, 0);
        if (n > 0) {
            c.queueStart += static_cast<size_t>(n);
            c.lastProgress = GetTickCount();
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) break;
        c.queue.clear();
        c.queueStart = 0;
        return Flushed::Broken;
    }
    if (c.Waiting() == 0) {
        c.queue.clear();
        c.queueStart = 0;
        return Flushed::All;
    }
    if (c.queueStart >= kReadChunk && c.queueStart * 2 >= c.queue.size()) {
        c.queue.erase(0, c.queueStart);
        c.queueStart = 0;
    }
    return Flushed::Waiting;
}

// A connection closed for being lost raises onDisconnect on the UI thread, unless the client
// has been closed, connected again or destroyed since.
void RaiseLost(const std::shared_ptr<TcpClient::Impl>& impl, unsigned serial) {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!impl->owner || impl->serial != serial || impl->sock != INVALID_SOCKET) return;
        handler = impl->owner->onDisconnect;
    }
    if (handler) handler();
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
    if (event == FD_WRITE) {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (impl->owner && impl->message == msg && impl->sock == s) FlushLocked(*impl);
        return;
    }
    if (event == FD_READ || event == FD_CLOSE) {
        // On FD_CLOSE bytes may still be queued: they are delivered before the disconnection.
        std::string bytes;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (impl->message == msg && impl->sock == s) bytes = DrainSocket(s);
        }
        if (!bytes.empty() && IsCurrent(impl, msg, s)) {
            impl->data = std::move(bytes);
            auto handler = impl->owner->onDataArrival;
            if (handler) handler(impl->data);
            // Read only inside the handler: a flood that came at once must not keep its
            // storage until the next arrival.
            std::string().swap(impl->data);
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

// Runs on the UI thread while bytes wait: retries them and ends the connections whose peer
// has taken nothing for the stall limit.
static void OnFlushTimer(HWND hwnd) {
    std::vector<std::pair<std::shared_ptr<TcpClient::Impl>, unsigned>> lost;
    bool waiting = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const DWORD now = GetTickCount();
        for (auto& entry : Connections()) {
            TcpClient::Impl& c = *entry.second;
            if (c.Waiting() == 0 || FlushLocked(c) != Flushed::Waiting) continue;
            if (static_cast<int>(now - c.lastProgress) >= g_stallLimitMs) lost.emplace_back(entry.second, c.serial);
            else waiting = true;
        }
        for (auto& l : lost) CloseLocked(*l.first);
        if (!waiting) g_flushTimerArmed = false;
    }
    if (!waiting) KillTimer(hwnd, kFlushTimer);
    for (auto& l : lost) RaiseLost(l.first, l.second);
}

namespace {

LRESULT CALLBACK SocketWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg >= kFirstSocketMessage && msg <= kLastSocketMessage) {
        OnSocketNotification(msg, static_cast<SOCKET>(wp), lp);
        return 0;
    }
    if (msg == kArmFlushTimer) {
        SetTimer(hwnd, kFlushTimer, kFlushPeriodMs, nullptr);
        return 0;
    }
    if (msg == WM_TIMER && wp == kFlushTimer) {
        OnFlushTimer(hwnd);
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
    ++impl_->serial;
    Connections()[msg] = impl_;
    // Bytes that arrived before this call are announced by an FD_READ posted at once. The
    // socket is non-blocking from here on.
    if (WSAAsyncSelect(s, window, msg, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
        CloseLocked(*impl_);
        return false;
    }
    return true;
}

bool TcpClient::Send(const std::string& bytes) {
    std::shared_ptr<Impl> lost;
    unsigned lostSerial = 0;
    bool sent = false, armTimer = false;
    HWND window = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Impl& c = *impl_;
        if (c.sock == INVALID_SOCKET) return false;
        if (c.Waiting() > kMaxBacklog) {
            // The peer has stopped reading: more would only pile up.
            lost = impl_;
            lostSerial = c.serial;
            CloseLocked(c);
        } else {
            if (c.Waiting() == 0) c.lastProgress = GetTickCount();
            c.queue.append(bytes);
            const Flushed f = FlushLocked(c);
            sent = f != Flushed::Broken;
            if (f == Flushed::Waiting && !g_flushTimerArmed) {
                g_flushTimerArmed = true;
                armTimer = true;
                window = g_socketWindow;
            }
        }
    }
    if (lost) {
        // Raised after the current event, never from inside the caller's own call.
        Toolkit::PostToUi([lost, lostSerial] { RaiseLost(lost, lostSerial); });
        return false;
    }
    if (armTimer) PostMessageW(window, kArmFlushTimer, 0, 0);
    return sent;
}

size_t TcpClient::QueuedBytes() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return impl_->Waiting();
}

size_t TcpClient::ArrivedBytes() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    u_long n = 0;
    if (impl_->sock == INVALID_SOCKET || ioctlsocket(impl_->sock, FIONREAD, &n) != 0) return 0;
    return n;
}

void TcpClient::SetStallLimit(int ms) { g_stallLimitMs = ms; }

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
