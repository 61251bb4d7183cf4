// The submission port: feedback, program requests and error reports, each stored durably
// before the client is told it arrived.
#pragma once
#include <string>

#include "Connection.h"

namespace jc::ref {

class SubmissionConnection : public Connection {
  public:
    using Connection::Connection;
    void Begin() override;

  private:
    void Read();
    void WaitForMore(std::chrono::steady_clock::duration d);
    void Finish();

    std::string pending_;
    int storing_ = 0;  // submissions handed to the store and not yet answered
    bool closeWhenStored_ = false;
};

}  // namespace jc::ref
