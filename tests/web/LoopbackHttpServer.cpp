/*
 * Accepts loopback connections on one thread and serves each on a worker thread of its own, which
 * reads a request, records it, runs the current script and closes the connection. The mutex guards
 * the script, the recorded requests and the worker list, which the test's thread and the server's
 * threads share. A script may be replaced between requests; a worker uses the one in place when
 * its request has been read.
 */
#include "LoopbackHttpServer.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>

namespace jc::test {

namespace {

// Content-Length of a request head (searched without regard to case); 0 when absent.
size_t ContentLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The leading line break ties the match to the start of a header line; the pattern is 17
    // characters long, so the number is read from at + 17.
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<size_t>(std::strtoul(head.c_str() + at + 17, nullptr, 10));
}

}  // namespace

bool HttpConnection::Send(const std::string& bytes) {
    size_t sent = 0;
    // send may take only part of the bytes, so the rest is offered again until all are accepted or
    // the connection fails.
    while (sent < bytes.size()) {
        int n = send(socket_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Each extra header line must bring its own line break, because the blank line that ends the head
// follows directly. The body "done" gives Content-Length: 4.
std::string OkReply(const std::string& body, const std::string& extraHeaderLines) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extraHeaderLines + "\r\n" + body;
}

LoopbackHttpServer::LoopbackHttpServer(int port) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    script_ = [](HttpConnection& c, const std::string&) { c.Send(OkReply("")); };
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(port));
    BOOL exclusive = TRUE;
    // Must be set before bind: it makes a port already in use fail there instead of being shared.
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0) {
        closesocket(s);
        return;
    }
    int len = sizeof a;
    // With port 0 the system picks the port at bind, so the real number is read back.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listener_ = s;
    // Started last, since Serve uses listener_ and the workers use script_. After a failed bind or
    // listen no thread exists and port_ stays 0.
    acceptor_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop_ = true;
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    // Closing the listener ends accept. The acceptor is joined before the workers, so that the
    // list no longer grows while it is walked; a script that is still waiting holds up the
    // destructor.
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& w : workers_) w.join();
    WSACleanup();
}

void LoopbackHttpServer::SetScript(Script script) {
    std::lock_guard<std::mutex> lock(m_);
    script_ = std::move(script);
}

void LoopbackHttpServer::ReplyWith(const std::string& rawReply) {
    SetScript([rawReply](HttpConnection& c, const std::string&) { c.Send(rawReply); });
}

std::vector<std::string> LoopbackHttpServer::Requests() {
    std::lock_guard<std::mutex> lock(m_);
    return requests_;
}

void LoopbackHttpServer::Serve() {
    for (;;) {
        SOCKET c = accept(listener_, nullptr, nullptr);
        if (c == INVALID_SOCKET) return;  // the listener was closed
        if (stop_) {
            closesocket(c);
            return;
        }
        ++connections_;
        std::lock_guard<std::mutex> lock(m_);
        workers_.emplace_back([this, c] { Handle(c); });
    }
}

void LoopbackHttpServer::Handle(SOCKET s) {
    DWORD timeoutMs = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
    std::string in;
    char buf[4096];
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
        headEnd = in.find("\r\n\r\n");
    }
    if (headEnd != std::string::npos) {
        // Bytes before the blank line, its 4 bytes and the body: headEnd 100 with Content-Length 5
        // gives 109.
        size_t want = headEnd + 4 + ContentLength(in.substr(0, headEnd + 2));
        while (in.size() < want) {
            int n = recv(s, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
        }
        Script script;
        {
            // Recorded before the answer, so a client that has its reply finds the request in
            // Requests(). The script is copied and run outside the lock, so one that waits does
            // not block other connections.
            std::lock_guard<std::mutex> lock(m_);
            requests_.push_back(in);
            script = script_;
        }
        HttpConnection conn(s);
        script(conn, in);
    }
    // Ends the sending side after the queued bytes, which marks the end of a reply without a
    // length.
    shutdown(s, SD_SEND);
    closesocket(s);
}

}  // namespace jc::test
