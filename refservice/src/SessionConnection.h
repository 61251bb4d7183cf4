// The client's main session: version reports answered with the verdict in force,
// heartbeats and acknowledgements recorded, announcements pushed by the operator.
#pragma once
#include <string_view>

#include "Connection.h"

namespace jc::ref {

class SessionConnection : public Connection {
  public:
    using Connection::Connection;
    void Begin() override;

  private:
    void Read();
    void OnData(std::string_view data);
};

}  // namespace jc::ref
