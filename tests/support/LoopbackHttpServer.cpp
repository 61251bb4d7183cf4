/*
 * Turns the byte stream of LoopbackServer into whole HTTP requests. Each read brings the handler
 * everything received so far; it keeps reading until head and body are complete, records the
 * request, runs the scripted reply on that connection's reader thread and closes, so one
 * connection carries one request.
 */
#include "support/LoopbackHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace jc::test {

namespace {

// Content-Length of a request head (searched without regard to case); 0 when absent.
size_t ContentLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    // The 17 skips CR LF, the 14 characters of the name and the colon; strtoul passes leading
    // blanks and stops at the line's end.
    return static_cast<size_t>(std::strtoul(head.c_str() + at + 17, nullptr, 10));
}

}  // namespace

std::string OkReply(const std::string& body, const std::string& extraHeaderLines) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extraHeaderLines + "\r\n" + body;
}

LoopbackHttpServer::LoopbackHttpServer(int port)
    : script_([](HttpConnection& c, const std::string&) { c.Send(OkReply("")); }),
      server_(ListenOn{"127.0.0.1", port, true, false},
              [this](LoopbackServer& s, int i, const std::string& got) { return OnReceived(s, i, got); }) {}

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

LoopbackServer::After LoopbackHttpServer::OnReceived(LoopbackServer& server, int i, const std::string& in) {
    const size_t headEnd = in.find("\r\n\r\n");
    if (headEnd == std::string::npos) return LoopbackServer::After::KeepReading;
    // With the blank line found at 60 and a Content-Length of 5, want is 60 + 4 + 5 = 69 bytes.
    const size_t want = headEnd + 4 + ContentLength(in.substr(0, headEnd + 2));
    if (in.size() < want) return LoopbackServer::After::KeepReading;
    // The script runs on a copy outside the lock, so one that waits for the test does not block
    // SetScript or Requests.
    Script script;
    {
        std::lock_guard<std::mutex> lock(m_);
        requests_.push_back(in);
        script = script_;
    }
    HttpConnection conn(server, i);
    script(conn, in);
    return LoopbackServer::After::CloseConnection;
}

}  // namespace jc::test
