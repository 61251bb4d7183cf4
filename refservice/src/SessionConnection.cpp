/*
 * Serves a client session as a chain of single reads: each completed read passes its bytes to
 * OnData and then starts the next. A stall breaks the chain in Park, and Resume picks it up again,
 * handling held bytes before it reads new ones so their order is kept.
 */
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
    if (state_.sessionsStalled) return Park();
    ReadSome([self = Self<SessionConnection>()](const asio::error_code& ec, size_t n) {
        if (self->closed_) return;
        if (ec) return self->Close();
        // A read that was under way when the stall came: what it took waits unhandled.
        if (self->state_.sessionsStalled) {
            self->held_.append(self->buf_.data(), n);
            return self->Park();
        }
        self->OnData(std::string_view(self->buf_.data(), n));
        if (!self->closed_) self->Read();
    });
}

void SessionConnection::Park() {
    parked_ = true;
    // With no read pending, no handler holds this connection any more; this shared pointer keeps
    // it alive.
    state_.parkedSessions.push_back(Self<SessionConnection>());
}

void SessionConnection::Resume() {
    if (!parked_ || closed_) return;
    parked_ = false;
    std::string held;
    held.swap(held_);
    if (!held.empty()) OnData(held);
    if (!closed_) Read();
}

void SessionConnection::OnData(std::string_view data) {
    for (auto& m : SplitSession(data)) {
        if (m.kind == SessionKind::VersionReport) {
            VerdictSetting v = state_.verdict;
            // Changes only the local copy, so the ban meets this client and the verdict in force
            // stays as it is.
            if (state_.Refused(Peer(), ReportedIp(m.bytes))) v.kind = Verdict::Ban;
            std::string reply = VerdictReply(v);
            Send(reply);
            // The close comes after the verdict's last byte, however short the delay.
            if (state_.dropAfterVerdict && !reply.empty())
                After(*state_.dropAfterVerdict, [this] { CloseAfterWrite(); });
        }
        // Moves the bytes away, so it must come after ReportedIp has read them.
        state_.sessionLog.Add({Id(), m.kind, std::move(m.bytes)});
    }
}

}  // namespace jc::ref
