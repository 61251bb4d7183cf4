// What the service tests share: a temporary folder, the service running in this process on
// free loopback ports, the real executable started as a child process, and a blocking TCP
// client with time limits (no test may hang on a silent server).
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlCommand.h"
#include "RefService.h"

namespace jc::ref::test {

// GBK bytes of a UTF-8 text.
std::string G(const std::string& utf8);
std::string Hex(const std::string& bytes);  // "-" for empty, as the control line wants it
std::string Unhex(const std::string& hex);

class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

class Client {
  public:
    Client() = default;
    explicit Client(unsigned short port) { Connect(port); }
    ~Client();
    Client(Client&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connect(unsigned short port);
    bool Send(const std::string& bytes);
    // What arrives within timeoutMs (as soon as anything arrives, after a short quiet
    // period that lets a reply in several pieces come together); empty on time-out.
    std::string Receive(int timeoutMs = 3000);
    // Reads until at least n bytes came, the peer closed, or the time ran out.
    std::string ReceiveAtLeast(size_t n, int timeoutMs = 3000);
    // Reads everything until the peer closes; false when it did not close in time.
    bool ReceiveUntilClosed(std::string& all, int timeoutMs = 3000);
    // Writes filler without waiting until the socket takes no more or max bytes went; the
    // number of bytes it took.
    size_t FillSendBuffer(size_t max);
    // Whether the socket can take more bytes within timeoutMs.
    bool WaitWritable(int timeoutMs = 3000);
    void ShutdownWrite();
    bool Open() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The service in this process, on free ports of 127.0.0.1, with its data in a fresh folder
// (or in the given one, to see what a restart keeps).
class LocalService {
  public:
    explicit LocalService(const std::string& dataDir = std::string(), Config config = Config());
    ~LocalService();
    const Ports& P() const { return ports_; }
    const std::string& DataDir() const { return dataDir_; }
    ControlResponse Ctl(const std::string& line);
    // Ctl that must answer OK; the reply's data lines.
    std::vector<std::string> Must(const std::string& line);
    // Polls cmd until its data lines number at least n (or the time runs out).
    std::vector<std::string> WaitForData(const std::string& cmd, size_t n, int timeoutMs = 5000);

  private:
    std::unique_ptr<TempDir> ownDir_;
    std::string dataDir_;
    std::unique_ptr<RefService> service_;
    Ports ports_;
    ControlClient control_;
};

// The executable, started with the given arguments.
class ServiceProcess {
  public:
    explicit ServiceProcess(const std::vector<std::string>& args);
    ~ServiceProcess();
    // Waits for the ready line; false if the process ended (or said nothing) first.
    bool WaitReady(int timeoutMs = 10000);
    const Ports& P() const { return ports_; }
    // Waits for the process to end; its exit code, or -1 when it did not end in time.
    int WaitExit(int timeoutMs = 10000);
    void Signal(int sig);
    std::string Stderr();  // what it wrote to its error output (read after it ended)

  private:
    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    Ports ports_;
    bool exited_ = false;
    int exitCode_ = -1;
};

std::string ServiceBinary();

// One HTTP request to the service's HTTP port (closing the connection after it) and its reply.
struct Reply {
    int status = 0;
    std::string head, body;
    std::string Header(const std::string& name) const;
};
Reply Request(LocalService& s, const std::string& method, const std::string& target,
              const std::string& extraHeaders = std::string());

void Write(const std::string& path, const std::string& bytes);

}  // namespace jc::ref::test
