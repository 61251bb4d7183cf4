// The operator's control port: one command per line, each answered before the next is read.
#pragma once
#include <string>

#include "Connection.h"

namespace jc::ref {

class ControlConnection : public Connection {
  public:
    using Connection::Connection;
    void Begin() override { Read(); }

  private:
    void Read();

    std::string in_;
};

}  // namespace jc::ref
