/*
 * Handles the common part of one client's TCP connection: finding the viewer's address, sending
 * queued bytes in order and closing once. With a PROXY header expected, BeginAfterProxyHeader
 * reads that line, corrects peer_ and only then calls Begin. Send fills out_ and WriteNext empties
 * it with one write at a time, guarded by writing_. Close sets closed_, which pending handlers
 * check before they touch the connection.
 */
#include "Connection.h"

#include <array>
#include <cstdio>

#include "ServiceState.h"

namespace jc::ref {

namespace {

// An IPv4 address mapped into IPv6 is written in plain IPv4 form, so one viewer has the same text
// on either kind of socket.
std::string Normal(const asio::ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}

// Gives an empty string when the socket no longer has a peer, for instance after an early
// disconnect.
std::string PeerAddress(const asio::ip::tcp::socket& s) {
    asio::error_code ec;
    auto ep = s.remote_endpoint(ec);
    if (ec) return std::string();
    return Normal(ep.address());
}

// "PROXY TCP4|TCP6 SOURCE DESTINATION SOURCE_PORT DESTINATION_PORT" or "PROXY UNKNOWN ...":
// the source address, empty for UNKNOWN; false when the line is none of these.
bool ProxySource(const std::string& line, std::string& source) {
    std::vector<std::string> w;
    size_t at = 0;
    while (at <= line.size()) {
        size_t sp = line.find(' ', at);
        if (sp == std::string::npos) sp = line.size();
        w.push_back(line.substr(at, sp - at));
        at = sp + 1;
    }
    if (w.size() >= 2 && w[0] == "PROXY" && w[1] == "UNKNOWN") {
        source.clear();
        return true;
    }
    if (w.size() != 6 || w[0] != "PROXY" || (w[1] != "TCP4" && w[1] != "TCP6")) return false;
    asio::error_code ec;
    auto a = asio::ip::make_address(w[2], ec);
    // The address family must match the word before it, so TCP4 with an IPv6 source is refused.
    if (ec || (w[1] == "TCP4") != a.is_v4()) return false;
    source = Normal(a);
    return true;
}

}  // namespace

Connection::Connection(ServiceState& state, asio::ip::tcp::socket socket, uint64_t id)
    : state_(state),
      socket_(std::move(socket)),
      id_(id),
      peer_(PeerAddress(socket_)),
      timer_(socket_.get_executor()) {}

void Connection::BeginAfterProxyHeader(int attempt) {
    // Holding self keeps the object alive until the handler runs, even if Close has meanwhile
    // removed it from state_.connections.
    socket_.async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this(), this,
                                                          attempt](const asio::error_code& ec) {
        if (closed_) return;
        if (ec) return Close();
        // The longest version-1 line is 107 bytes with its CRLF; look without taking any.
        std::array<char, 107> head;
        asio::error_code e;
        size_t n = socket_.receive(asio::buffer(head), asio::socket_base::message_peek, e);
        if (e || n == 0) return Close();
        std::string seen(head.data(), n);
        size_t end = seen.find("\r\n");
        const std::string word = "PROXY ";
        // Compares only as many bytes as have arrived: "PRO" may still become a header, "GET"
        // cannot.
        bool mayBeHeader = seen.compare(0, std::min(n, word.size()), word, 0, std::min(n, word.size())) == 0;
        if (end == std::string::npos) {
            // Peeked bytes keep the socket readable, so waiting again at once would spin; hence
            // the 10 ms pause. 300 tries allow about three seconds.
            if (mayBeHeader && n < head.size() && attempt < 300) {
                // The rest of the line is still on its way.
                After(std::chrono::milliseconds(10), [this, attempt] { BeginAfterProxyHeader(attempt + 1); });
                return;
            }
            std::fprintf(stderr, "jc-refservice: connection from %s sent no PROXY header line; closed\n",
                         peer_.c_str());
            return Close();
        }
        // Now takes exactly the line and its CRLF off the socket, leaving the client's own first
        // bytes for Begin.
        socket_.receive(asio::buffer(head.data(), end + 2), 0, e);
        std::string source;
        if (e || !ProxySource(seen.substr(0, end), source)) {
            std::fprintf(stderr, "jc-refservice: connection from %s: bad PROXY header '%s'; closed\n", peer_.c_str(),
                         seen.substr(0, std::min<size_t>(end, 80)).c_str());
            return Close();
        }
        if (!source.empty()) peer_ = source;  // UNKNOWN (the balancer's own checks) keeps its address
        Begin();
    });
}

void Connection::Send(std::string bytes) {
    if (closed_ || bytes.empty()) return;
    out_.push_back(std::move(bytes));
    if (!writing_) WriteNext();
}

// Bytes already queued still go out: while a write is running, the handler in WriteNext closes
// once out_ is empty.
void Connection::CloseAfterWrite() {
    closing_ = true;
    if (!writing_) Close();
}

void Connection::Close() {
    if (closed_) return;
    closed_ = true;
    asio::error_code ec;
    timer_.cancel();
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    state_.connections.Remove(id_);
}

void Connection::WriteNext() {
    writing_ = true;
    // asio::buffer only points at the string, so it must stay at the front of out_ until the
    // handler pops it.
    asio::async_write(socket_, asio::buffer(out_.front()),
                      [self = shared_from_this(), this](const asio::error_code& ec, size_t) {
                          writing_ = false;
                          if (closed_) return;
                          if (ec) return Close();
                          out_.pop_front();
                          if (!out_.empty())
                              WriteNext();
                          else if (closing_)
                              Close();
                      });
}

}  // namespace jc::ref
