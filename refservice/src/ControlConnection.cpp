/*
 * Cuts lines off in_, hands each to RunOperatorCommand and starts the next read from the answer
 * callback, which also keeps the connection alive while a command waits for the store.
 */
#include "ControlConnection.h"

#include "OperatorCommands.h"

namespace jc::ref {

namespace {

constexpr size_t kMaxControlLine = 64 * 1024 * 1024;

}  // namespace

void ControlConnection::Read() {
    asio::async_read_until(socket_, asio::dynamic_buffer(in_, kMaxControlLine), '\n',
                           [self = Self<ControlConnection>()](const asio::error_code& ec, size_t n) {
                               if (self->closed_) return;
                               if (ec) {
                                   // not_found means that in_ reached kMaxControlLine without a
                                   // newline; CloseAfterWrite lets this error go out first.
                                   if (ec == asio::error::not_found) self->Send("ERR line too long\n");
                                   return self->CloseAfterWrite();
                               }
                               std::string line = self->in_.substr(0, n - 1);
                               // Bytes after the newline stay in in_ and are searched first by the
                               // next read.
                               self->in_.erase(0, n);
                               if (!line.empty() && line.back() == '\r') line.pop_back();
                               // The next line is read once this one is answered.
                               RunOperatorCommand(self->state_, line, [self](std::string reply) {
                                   self->Send(std::move(reply));
                                   if (!self->closed_) self->Read();
                               });
                           });
}

}  // namespace jc::ref
