#include "SessionConnection.h"

#include "ServiceState.h"

namespace jc::ref {

using asio::ip::tcp;

void SessionConnection::Begin() {
    asio::error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);
    state_.connections.MarkSession(Id());
    Read();
}

void SessionConnection::Read() {
    ReadSome([self = Self<SessionConnection>()](const asio::error_code& ec, size_t n) {
        if (self->closed_) return;
        if (ec) return self->Close();
        self->OnData(std::string_view(self->buf_.data(), n));
        if (!self->closed_) self->Read();
    });
}

void SessionConnection::OnData(std::string_view data) {
    for (auto& m : SplitSession(data)) {
        if (m.kind == SessionKind::VersionReport) {
            VerdictSetting v = state_.verdict;
            if (state_.Refused(Peer(), ReportedIp(m.bytes))) v.kind = Verdict::Ban;
            std::string reply = VerdictReply(v);
            Send(reply);
            // The close comes after the verdict's last byte, however short the delay.
            if (state_.dropAfterVerdict && !reply.empty())
                After(*state_.dropAfterVerdict, [this] { CloseAfterWrite(); });
        }
        state_.sessionLog.Add({Id(), m.kind, std::move(m.bytes)});
    }
}

}  // namespace jc::ref
