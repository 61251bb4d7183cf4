#include "Connection.h"

#include "ServiceState.h"

namespace jc::ref {

namespace {

std::string PeerAddress(const asio::ip::tcp::socket& s) {
    asio::error_code ec;
    auto ep = s.remote_endpoint(ec);
    if (ec) return std::string();
    auto a = ep.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}

}  // namespace

Connection::Connection(ServiceState& state, asio::ip::tcp::socket socket, uint64_t id)
    : state_(state),
      socket_(std::move(socket)),
      id_(id),
      peer_(PeerAddress(socket_)),
      timer_(socket_.get_executor()) {}

void Connection::Send(std::string bytes) {
    if (closed_ || bytes.empty()) return;
    out_.push_back(std::move(bytes));
    if (!writing_) WriteNext();
}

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
