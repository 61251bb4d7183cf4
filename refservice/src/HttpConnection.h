// The HTTP port: HTTP/1.0 and 1.1 with keep-alive and pipelining. Every request is recorded
// exactly as it came before it is answered (HttpRoutes tells the answer).
#pragma once
#include "Connection.h"
#include "HttpRequestReader.h"

namespace jc::ref {

class HttpConnection : public Connection {
  public:
    using Connection::Connection;
    void Begin() override;

  private:
    void Read();
    void Serve();

    HttpRequestReader reader_;
};

}  // namespace jc::ref
