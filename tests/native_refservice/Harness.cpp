/*
 * Starts the service under test in one of two ways and gives tests the means to talk to it.
 * LocalService runs it inside the test process and sends commands over a control connection, while
 * ServiceProcess forks the real binary and learns its ports from the first line it prints, so
 * WaitReady has to succeed before those ports mean anything. Client is a raw TCP socket to the
 * loopback address, and Request builds a single HTTP exchange on top of it. The timed reads of
 * sockets and pipes go through ReadOnce, and loops with an overall deadline pass it the time left
 * from Remaining.
 */
#include "Harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Text.h"
#include "support/GbkLiteral.h"

namespace jc::ref::test {

using Clock = std::chrono::steady_clock;

std::string G(const std::string& utf8) { return jc::test::G(utf8); }
std::string Hex(const std::string& bytes) { return HexPayload(bytes); }
// Bad hex records a test failure but does not stop the test; the caller gets an empty string.
std::string Unhex(const std::string& hex) {
    auto v = HexDecode(hex);
    EXPECT_TRUE(v.has_value()) << "not hex: " << hex;
    return v.value_or(std::string());
}

TempDir::TempDir() {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/jc-refservice-test.XXXXXX";
    char* p = mkdtemp(tmpl);
    if (!p) throw std::runtime_error("mkdtemp failed");
    path_ = p;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// ------------------------------------------------------------------ Client

Client::~Client() {
    if (fd_ >= 0) ::close(fd_);
}

bool Client::Connect(unsigned short port) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool Client::Send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return instead of a SIGPIPE that would kill the test program.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Sends filler without blocking until the kernel refuses more or max is reached, and returns the
// bytes taken. With max 100000 the chunks offered are 65536 and then 34464, if the first is taken
// whole.
size_t Client::FillSendBuffer(size_t max) {
    const std::string chunk(64 * 1024, 'x');
    size_t taken = 0;
    while (taken < max) {
        ssize_t n = ::send(fd_, chunk.data(), std::min(chunk.size(), max - taken), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        taken += static_cast<size_t>(n);
    }
    return taken;
}

bool Client::WaitWritable(int timeoutMs) {
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLOUT);
}

// Clamped at zero because poll treats a negative time-out as "wait for ever"; a passed deadline
// still allows one check for data already there.
static int Remaining(Clock::time_point end) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// One wait for data: 1 with data appended, 0 on time-out, -1 when the peer closed.
static int ReadOnce(int fd, std::string& into, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return 0;
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return -1;
    into.append(buf, static_cast<size_t>(n));
    return 1;
}

// Waits up to timeoutMs for the first bytes, then keeps reading until 50 ms pass in silence or the
// peer closes. The result does not tell those two endings apart.
std::string Client::Receive(int timeoutMs) {
    std::string got;
    if (fd_ < 0 || ReadOnce(fd_, got, timeoutMs) <= 0) return got;
    while (ReadOnce(fd_, got, 50) > 0) {
    }
    return got;
}

// One deadline covers all the reads. The result may be longer than n, since a read takes whatever
// has arrived, or shorter on time-out or close.
std::string Client::ReceiveAtLeast(size_t n, int timeoutMs) {
    std::string got;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0 && got.size() < n && ReadOnce(fd_, got, Remaining(end)) > 0) {
    }
    return got;
}

// True means the stream ended, false that time ran out first; either way the bytes read so far
// stay in all. A read error, such as a reset, also counts as closed.
bool Client::ReceiveUntilClosed(std::string& all, int timeoutMs) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int r = ReadOnce(fd_, all, Remaining(end));
        if (r < 0) return true;
        if (r == 0) return false;
    }
}

// Ends only the sending direction, so replies can still be received.
void Client::ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

// ------------------------------------------------------------------ LocalService

LocalService::LocalService(const std::string& dataDir, Config config) {
    if (dataDir.empty()) {
        ownDir_ = std::make_unique<TempDir>();
        dataDir_ = ownDir_->Path() + "/data";
    } else {
        dataDir_ = dataDir;
    }
    config.dataDir = dataDir_;
    config.host = "127.0.0.1";
    // Port 0 lets the system pick free ports, so the real numbers are known only after Start and
    // are read from BoundPorts.
    config.sessionPort = config.submitPort = config.httpPort = config.controlPort = 0;
    std::string error;
    if (!ParseConfig({}, config, error)) throw std::runtime_error(error);
    service_ = std::make_unique<RefService>(config);
    if (!service_->Start(error)) throw std::runtime_error("service did not start: " + error);
    ports_ = service_->BoundPorts();
    if (!control_.Connect("127.0.0.1", ports_.control, error)) throw std::runtime_error(error);
}

LocalService::~LocalService() {
    control_.Close();
    service_->Stop();
}

ControlResponse LocalService::Ctl(const std::string& line) { return control_.Command(line); }

// A refused command records a test failure but still returns its data, so the test goes on. The
// message shows at most 200 characters of the command.
std::vector<std::string> LocalService::Must(const std::string& line) {
    auto r = Ctl(line);
    EXPECT_TRUE(r.ok) << line.substr(0, 200) << " -> " << r.status;
    return r.data;
}

// Repeats the command until it yields at least n lines or time runs out, then returns the last
// answer, which may be short. The command runs at least once even with a zero time-out, and must
// be harmless to repeat.
std::vector<std::string> LocalService::WaitForData(const std::string& cmd, size_t n, int timeoutMs) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto r = Ctl(cmd);
        if (r.data.size() >= n || Clock::now() >= end) return r.data;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ------------------------------------------------------------------ ServiceProcess

std::string ServiceBinary() {
#ifdef JC_REFSERVICE_BIN
    return JC_REFSERVICE_BIN;
#else
    // Beside the test program, as the native build lays them out.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() +
           "/refservice/jc-refservice";
#endif
}

ServiceProcess::ServiceProcess(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::string bin = ServiceBinary();
    pid_ = fork();
    if (pid_ == 0) {
        // dup2 clears close-on-exec on the copies, so descriptors 1 and 2 survive execv while the
        // original pipe ends do not.
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(bin.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stream buffers inherited
        // from the test program.
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

ServiceProcess::~ServiceProcess() {
    // Waiting after the kill reaps the child so that it does not linger as a zombie.
    if (!exited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        WaitExit(5000);
    }
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
}

bool ServiceProcess::WaitReady(int timeoutMs) {
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_.find('\n') == std::string::npos) {
        if (ReadOnce(outFd_, out_, Remaining(end)) <= 0) return false;
    }
    // Reads the digits right after the key: "http=8080 " gives 8080, and a missing key gives 0.
    auto port = [&](const char* key) {
        size_t at = out_.find(key);
        return at == std::string::npos
                   ? 0
                   : static_cast<uint16_t>(std::atoi(out_.c_str() + at + std::strlen(key)));
    };
    ports_.session = port("session=");
    ports_.submit = port("submit=");
    ports_.http = port("http=");
    ports_.control = port("control=");
    return out_.rfind("jc-refservice ready", 0) == 0;
}

int ServiceProcess::WaitExit(int timeoutMs) {
    // A child can be reaped only once, so later calls answer from the stored code.
    if (exited_) return exitCode_;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // Death by signal is reported the way shells do it: SIGKILL, number 9, gives 137. A
            // time-out gives -1.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        if (Clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ServiceProcess::Signal(int sig) {
    // Once reaped, the pid may belong to another process and must not be signalled.
    if (!exited_) ::kill(pid_, sig);
}

std::string ServiceProcess::Stderr() {
    while (ReadOnce(errFd_, err_, 100) > 0) {
    }
    return err_;
}

// ------------------------------------------------------------------ HTTP

std::string Reply::Header(const std::string& name) const {
    // The match is case-sensitive, and the leading line break ties it to the start of a header
    // line. The 4 added below covers that break plus the colon and space.
    size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
}

Reply Request(LocalService& s, const std::string& method, const std::string& target,
              const std::string& extraHeaders) {
    Client c(s.P().http);
    // Asking the server to close lets the end of the stream mark the end of the body.
    c.Send(method + " " + target + " HTTP/1.1\r\nHost: portal.test:8080\r\n" + extraHeaders + "Connection: close\r\n\r\n");
    std::string all;
    c.ReceiveUntilClosed(all, 10000);
    Reply r;
    size_t end = all.find("\r\n\r\n");
    // Keeps the last header's line break, which Header needs to find where that value ends.
    r.head = all.substr(0, end == std::string::npos ? all.size() : end + 2);
    r.body = end == std::string::npos ? std::string() : all.substr(end + 4);
    if (all.rfind("HTTP/1.1 ", 0) == 0) r.status = std::atoi(all.c_str() + 9);
    return r;
}

void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before returning.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace jc::ref::test
