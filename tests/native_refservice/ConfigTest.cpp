// Start-up of the real executable: bad settings end it at once with a clear message and a
// non-zero exit code; a config file is honoured; a termination signal ends it cleanly.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "base/ServiceProtocol.h"

namespace jc::ref::test {
namespace {

// A port some other socket holds.
struct BusyPort {
    int fd = -1;
    uint16_t port = 0;
    // The zeroed address leaves the port at 0, so bind lets the kernel pick a free one and
    // getsockname tells which. Listening on it makes a second listener on the same address and
    // port fail.
    BusyPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1);
        // getsockname reads the buffer size from len and writes the used size back, so it must be
        // set before the call.
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    // Closing gives the port back, so the object has to live as long as the cases that need the
    // port taken.
    ~BusyPort() { ::close(fd); }
};

// Each case starts a new process with harmless settings first and the faulty ones after them, then
// checks the exit code, the program's prefix and the message. In the table, code 2 goes with
// settings refused as such, code 1 with well-formed settings that fail once the node opens its
// store, sockets or folder.
TEST(Config, BadSettingsEndTheServiceWithAClearMessage) {
    TempDir dir;
    BusyPort busy;
    const std::string data = dir.Path() + "/data";
    const std::string file = dir.Path() + "/file";
    // A plain file, later given as the data folder. The temporary stream closes at the end of the
    // statement, so the content is on disk before a process looks.
    std::ofstream(file) << "x";
    const std::string badConf = dir.Path() + "/bad.conf";
    // The comment and the first setting are good; the colon stands on the third line, hence
    // "bad.conf:3" in the table.
    std::ofstream(badConf) << "# settings\nsession-port = 0\nhttp-port: 80\n";
    const std::string wrongKey = dir.Path() + "/wrong.conf";
    std::ofstream(wrongKey) << "colour = blue\n";
    // Every case also frees the other ports, so only the fault named can stop it.
    const std::vector<std::string> free = {"--session-port", "0", "--submit-port", "0", "--http-port", "0",
                                           "--control-port", "0", "--data",        data};
    // The message is a part of what must appear on standard error, not the whole line.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"port not a number", {"--session-port", "abc"}, 2, "bad value for session-port: 'abc'"},
        {"port too large", {"--http-port", "65536"}, 2, "bad value for http-port: '65536'"},
        {"negative port", {"--submit-port=-1"}, 2, "bad value for submit-port: '-1'"},
        {"unknown option", {"--colour", "blue"}, 2, "unknown setting 'colour'"},
        {"missing value", {"--data"}, 2, "missing value for --data"},
        {"stray argument", {"serve"}, 2, "unexpected argument 'serve'"},
        {"unreadable config", {"--config", dir.Path() + "/none.conf"}, 2, "cannot read config file"},
        {"config line without =", {"--config", badConf}, 2, "bad.conf:3: expected 'key = value'"},
        {"config key unknown", {"--config", wrongKey}, 2, "wrong.conf:1: unknown setting 'colour'"},
        {"same port twice",
         {"--session-port", "40000", "--submit-port", "40000"},
         2,
         "port 40000 is given to more"},
        {"bad verdict", {"--verdict", "maybe"}, 2, "bad value for verdict"},
        {"guide without a source", {"--guide", " , "}, 2, "bad value for guide: no file or address"},
        {"guide window of one number", {"--guide-window", "7"}, 2, "bad value for guide-window: '7'"},
        {"guide window negative", {"--guide-window", "-1,7"}, 2, "bad value for guide-window"},
        {"guide shift not hours", {"--guide-shift", "8h"}, 2, "bad value for guide-shift: '8h'"},
        {"guide reload unit unknown", {"--guide-reload", "3w"}, 2, "bad value for guide-reload: '3w'"},
        {"store not PostgreSQL", {"--store", "mysql://db/x"}, 2, "bad value for store: 'mysql://db/x'"},
        {"bad proxy-protocol", {"--proxy-protocol", "maybe"}, 2, "bad value for proxy-protocol"},
        // Nothing listens on port 1: the node cannot start without its shared store.
        {"shared store unreachable", {"--store", "postgresql://jc@127.0.0.1:1/x"}, 1, "cannot connect"},
        {"port in use",
         {"--http-port", std::to_string(busy.port)},
         1,
         "cannot listen on 127.0.0.1:" + std::to_string(busy.port) + " (HTTP)"},
        {"bad listen address", {"--host", "not-an-address"}, 1, "bad listen address 'not-an-address'"},
        {"data folder is a file", {"--data", file}, 1, "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's settings out of the next. The case's own
        // arguments come last and must win over the earlier ones: "--http-port 0" followed by the
        // busy port has to try the busy port.
        std::vector<std::string> args = free;
        args.insert(args.end(), c.args.begin(), c.args.end());
        ServiceProcess p(args);
        // The exit is awaited first, so that standard error is read when nothing more can be added
        // to it.
        EXPECT_EQ(p.WaitExit(), c.exitCode);
        std::string err = p.Stderr();
        // rfind with position 0 can only match at the start, which makes it a prefix test.
        EXPECT_EQ(err.rfind("jc-refservice: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The settings come from the file alone. Port 0 lets the system choose, so the test reads the real
// numbers from the process once it is ready.
TEST(Config, AConfigFileSetsPortsVerdictAndLocation) {
    TempDir dir;
    const std::string conf = dir.Path() + "/service.conf";
    std::ofstream(conf)
        << "# a deployment\n"
        << "host = 127.0.0.1\nsession-port = 0\nsubmit-port = 0\nhttp-port = 0\ncontrol-port = 0\n"
        << "data = " << dir.Path() << "/data\n"
        << "verdict = current\nopen-flag = 否\ncname = 广东省广州市\ncip = 61.1.2.3\n";
    ServiceProcess p({"--config", conf});
    ASSERT_TRUE(p.WaitReady()) << p.Stderr();
    Client c(p.P().session);
    // Address and place are left empty; the verdict must come from the configured setting all the
    // same.
    c.Send(jc::VersionReportMessage("v1.0.2", "", ""));
    auto reply = jc::ReadServiceReply(c.Receive());
    EXPECT_EQ(reply.verdict, jc::Verdict::Current);
    EXPECT_EQ(reply.broadcastOpenFlag, G("否"));
    Client h(p.P().http);
    h.Send("GET /cityjson?ie=gb2312 HTTP/1.0\r\n\r\n");
    std::string all;
    h.ReceiveUntilClosed(all);
    // The configured address must be answered here in place of the caller's own 127.0.0.1.
    EXPECT_NE(all.find("\"cip\": \"61.1.2.3\""), std::string::npos);
    EXPECT_NE(all.find("\"cname\": \"" + G("广东省广州市") + "\"}"), std::string::npos);
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(), 0);
}

// The exit code tells a script what happened: 0 for a command carried out, 1 for one the service
// refused, 2 for a call without a command, 3 when no service answers at the port.
TEST(Config, CtlModeSendsOneCommandAndTellsTheOutcome) {
    TempDir dir;
    ServiceProcess p({"--session-port", "0", "--submit-port", "0", "--http-port", "0", "--control-port", "0",
                      "--data", dir.Path() + "/data"});
    ASSERT_TRUE(p.WaitReady()) << p.Stderr();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // The service was started with control port 0, so the number handed to the ctl runs has to be
    // asked for.
    const std::string port = std::to_string(p.P().control);
    const std::vector<Case> cases = {
        {{"ctl", "--control-port", port, "PING"}, 0},
        {{"ctl", "--control-port", port, "PUSH", "gbk:标题", "gbk:内容", "gbk:http://x.example/"}, 0},
        {{"ctl", "--control-port", port, "NOPE"}, 1},
        {{"ctl", "--control-port", "1", "PING"}, 3},
        {{"ctl"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The same executable runs a second time as the client while p goes on serving, so the
        // cases share one service.
        ServiceProcess ctl(c.args);
        EXPECT_EQ(ctl.WaitExit(), c.exitCode) << ctl.Stderr();
    }
}

}  // namespace
}  // namespace jc::ref::test
