// The client's main session: version reports answered with the verdict in force,
// heartbeats and acknowledgements recorded, announcements pushed by the operator.
#pragma once
#include <string>
#include <string_view>

#include "Connection.h"

namespace jc::ref {

class SessionConnection : public Connection {
  public:
    using Connection::Connection;
    void Begin() override;
    // Reads again after the sessions were stalled; nothing when this one is still reading.
    void Resume();

  private:
    void Read();
    void OnData(std::string_view data);
    void Park();

    bool parked_ = false;  // stalled: no read pending
    std::string held_;     // taken in by the read under way when the stall came
};

}  // namespace jc::ref
