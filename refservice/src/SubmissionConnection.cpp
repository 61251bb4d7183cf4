#include "SubmissionConnection.h"

#include <cstdio>

#include "ServiceState.h"

namespace jc::ref {

namespace {

constexpr size_t kMaxSubmission = 1024 * 1024;
// The client sends a submission with one call; its pieces follow each other closely. A
// submission that has not reached its closing word by then is taken as it is.
constexpr std::chrono::milliseconds kSubmissionSettle{500};
constexpr std::chrono::seconds kSubmitIdle{300};

}  // namespace

void SubmissionConnection::Begin() {
    WaitForMore(kSubmitIdle);
    Read();
}

void SubmissionConnection::WaitForMore(std::chrono::steady_clock::duration d) {
    After(d, [this] {
        if (pending_.empty()) return Close();  // idle too long
        Finish();
    });
}

void SubmissionConnection::Read() {
    ReadSome([self = Self<SubmissionConnection>()](const asio::error_code& ec, size_t n) {
        if (self->closed_) return;
        if (ec) {
            // The client may send and close at once: what came is still a submission.
            if (!self->pending_.empty()) self->Finish();
            // Closed once the answers of what is still being stored are written.
            if (self->storing_) return void(self->closeWhenStored_ = true);
            return self->CloseAfterWrite();
        }
        self->pending_.append(self->buf_.data(), n);
        if (SubmissionComplete(self->pending_) || self->pending_.size() >= kMaxSubmission)
            self->Finish();
        else
            self->WaitForMore(kSubmissionSettle);
        if (!self->closed_) self->Read();
    });
}

void SubmissionConnection::Finish() {
    Submission s;
    s.message.swap(pending_);
    SubmissionKind kind = ClassifySubmission(s.message);
    s.kind = Name(kind);
    s.peer = Peer();
    s.answer = state_.Refused(Peer(), SubmittedIp(s.message)) ? W().refused : SubmissionAnswer(kind);
    // Stored (and synced) before the client is told it arrived; with a shared store that may
    // take a while, and more may arrive meanwhile: the answers keep the submissions' order.
    if (state_.submitAnswer) s.answer = *state_.submitAnswer;  // the operator's, recorded as sent
    std::string answer = s.answer;
    ++storing_;
    state_.store->Add(std::move(s), [self = Self<SubmissionConnection>(), answer](int64_t id, const std::string& error) {
        --self->storing_;
        if (!id) {
            std::fprintf(stderr, "jc-refservice: submission from %s not stored: %s\n", self->Peer().c_str(),
                         error.c_str());
            return self->Close();
        }
        self->Send(answer);
        if (self->closeWhenStored_ && !self->storing_) self->CloseAfterWrite();
    });
    if (!closed_) WaitForMore(kSubmitIdle);
}

}  // namespace jc::ref
