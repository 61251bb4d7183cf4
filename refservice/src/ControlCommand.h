// The operator's control protocol: one command per line, words separated by blanks, binary
// payloads as hex ("-" for none). The reply is zero or more data lines starting "= ", then
// one closing line "OK [info]" or "ERR message".
#pragma once
#include <string>
#include <vector>

namespace jc::ref {

struct ControlRequest {
    std::string command;  // upper case
    std::vector<std::string> args;
};
ControlRequest ParseControlLine(const std::string& line);

class ControlReply {
  public:
    void Data(const std::string& line) { text_ += "= " + line + "\n"; }
    void Ok(const std::string& info = std::string()) { Close(info.empty() ? "OK" : "OK " + info); }
    void Error(const std::string& message) { Close("ERR " + message); }
    // A reply closed twice keeps its first closing line: the first error found is the one told.
    std::string Text() const { return closed_ ? text_ : text_ + "ERR no reply\n"; }

  private:
    void Close(const std::string& line) {
        if (closed_) return;
        closed_ = true;
        text_ += line + "\n";
    }
    std::string text_;
    bool closed_ = false;
};

// The operator's side: one blocking connection to the control port.
struct ControlResponse {
    bool ok = false;
    std::string status;             // the closing line without "OK " / "ERR "
    std::vector<std::string> data;  // data lines without "= "
};

class ControlClient {
  public:
    ControlClient() = default;
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    bool Connect(const std::string& host, unsigned short port, std::string& error, int timeoutMs = 5000);
    // Sends one command line and reads its whole reply. A transport failure gives
    // ok = false with the status telling why.
    ControlResponse Command(const std::string& line);
    void Close();

  private:
    int fd_ = -1;
    std::string in_;
    int timeoutMs_ = 5000;
};

}  // namespace jc::ref
