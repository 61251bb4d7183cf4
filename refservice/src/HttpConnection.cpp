/*
 * Feeds what arrives to the request reader and answers each request it yields, so several
 * pipelined requests can be served from one read, in order. Reading goes on until an error, a bad
 * request or one that ends the connection.
 */
#include "HttpConnection.h"

#include "HttpRoutes.h"
#include "ServiceState.h"

namespace jc::ref {

namespace {

constexpr std::chrono::seconds kHttpIdle{60};

}  // namespace

void HttpConnection::Begin() { Read(); }

void HttpConnection::Read() {
    // Setting the timer again makes the earlier round void, so the connection closes once 60
    // seconds pass without a read completing.
    After(kHttpIdle, [this] { Close(); });
    ReadSome([self = Self<HttpConnection>()](const asio::error_code& ec, size_t n) {
        if (self->closed_ || self->closing_) return;
        if (ec) {
            // A request cut off by the client's close is recorded as far as it came.
            const std::string& rest = self->reader_.Pending();
            if (rest.find_first_not_of("\r\n") != std::string::npos) self->state_.RecordHttp(rest);
            return self->CloseAfterWrite();
        }
        self->reader_.Feed(std::string_view(self->buf_.data(), n));
        self->Serve();
        if (!self->closed_ && !self->closing_) self->Read();
    });
}

void HttpConnection::Serve() {
    HttpRequest r;
    for (;;) {
        auto result = reader_.Next(r);
        if (result == HttpRequestReader::Result::NeedMore) return;
        state_.RecordHttp(r.raw);
        bool closeAfter = result == HttpRequestReader::Result::Bad || !r.keepAlive;
        Send(AnswerHttp(state_, r, Peer(), closeAfter));
        if (closeAfter) return CloseAfterWrite();
    }
}

}  // namespace jc::ref
