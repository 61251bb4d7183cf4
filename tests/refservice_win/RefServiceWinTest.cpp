// The road from a Windows program under Wine to the reference service: plain Winsock to the
// session, submission and HTTP ports, and RefServiceControl to steer the service and read
// back what it received, byte for byte.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/ServiceProtocol.h"
#include "base/TextBetween.h"
#include "support/RefServiceControl.h"

namespace jc::test {
namespace {

// Talks to a running reference service over plain Winsock and checks what both sides saw. Winsock
// is started for each test, a small connection class sends and reads raw bytes, and the fixture
// brings the shared service to a known state and asks it for its ports. A test then steers the
// service through the control object, exchanges bytes on one of those ports, and compares the
// service's own log with what was sent.
class Wsa {
  public:
    Wsa() { ok_ = WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
    ~Wsa() {
        if (ok_) WSACleanup();
    }
    bool ok_ = false;
    WSADATA data_{};
};

// A blocking connection to the service's address with a receive time limit.
class Conn {
  public:
    // Any failure leaves the socket invalid instead of throwing, so a test asks Open() before it
    // goes on. inet_pton takes numeric addresses alone; a host name counts as a failure.
    explicit Conn(unsigned short port) {
        s_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        if (inet_pton(AF_INET, RefServiceHost().c_str(), &a.sin_addr) != 1 || ::connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) == SOCKET_ERROR) {
            closesocket(s_);
            s_ = INVALID_SOCKET;
        }
        // Winsock takes this limit as a DWORD in milliseconds. After 5 seconds without data recv
        // fails, so a silent service makes a test fail rather than hang.
        DWORD timeout = 5000;
        if (s_ != INVALID_SOCKET)
            setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    }
    ~Conn() {
        if (s_ != INVALID_SOCKET) closesocket(s_);
    }
    bool Open() const { return s_ != INVALID_SOCKET; }
    // True means that the whole text was handed over; a partial send counts as a failure.
    bool Send(const std::string& b) {
        return ::send(s_, b.data(), static_cast<int>(b.size()), 0) == static_cast<int>(b.size());
    }
    // One read: what the service sent in one piece (the client's messages are not framed).
    std::string ReceiveOnce() {
        char buf[65536];
        int n = ::recv(s_, buf, sizeof buf, 0);
        // A close, an error and the time limit all come back as an empty string.
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    // Gathers reads until recv reports a close or an error, the time limit included, and returns
    // what had arrived by then.
    std::string ReceiveUntilClosed() {
        std::string all;
        char buf[65536];
        int n;
        while ((n = ::recv(s_, buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<size_t>(n));
        return all;
    }

  private:
    SOCKET s_ = INVALID_SOCKET;
};

class RefServiceWin : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(wsa_.ok_);
        ASSERT_TRUE(ctl_.Reset()) << ctl_.LastError();
        // The service is shared by the whole run: a client left connected by an earlier suite
        // would also receive this test's pushes.
        ctl_.Drop();
        // The service may notice the dropped connections a little later, so this polls for up to
        // 100 * 20 ms, about two seconds, before the count must be 0.
        for (int i = 0; i < 100 && ctl_.Clients() != 0; ++i) Sleep(20);
        ASSERT_EQ(ctl_.Clients(), 0);
        ports_ = ctl_.Ports();
        ASSERT_NE(ports_.session, 0) << ctl_.LastError();
    }
    // Declared first, so Winsock is up before the control object is built and is shut down after
    // that object is gone.
    Wsa wsa_;
    RefServiceControl ctl_;
    RefPorts ports_;
};

// The ports the service tells are the ones it listens on; started without port flags (as the
// test command starts it) they are the defaults the client's deployment names.
TEST_F(RefServiceWin, ControlPortAnswersAndTellsThePortsItListensOn) {
    EXPECT_TRUE(ctl_.Ping());
    EXPECT_EQ(ports_.control, RefServiceControl::DefaultControlPort());
    for (unsigned short port : {ports_.session, ports_.submit, ports_.http}) {
        Conn c(port);
        EXPECT_TRUE(c.Open()) << "nothing listens on " << RefServiceHost() << ":" << port;
    }
    const char* args = std::getenv("JC_REFSERVICE_ARGS");
    // The fixed numbers are tested when the variable is unset or names no port option; otherwise
    // the ports were chosen by whoever started the service.
    if (!args || std::string(args).find("-port") == std::string::npos) {
        EXPECT_EQ(ports_.session, 52000);
        EXPECT_EQ(ports_.submit, 5200);
        EXPECT_EQ(ports_.http, 18080);
    }
    EXPECT_FALSE(ctl_.Command("NO-SUCH-COMMAND").ok);
}

TEST_F(RefServiceWin, SessionVerdictsAndPushReachAWindowsClient) {
    Conn c(ports_.session);
    ASSERT_TRUE(c.Open());
    const std::string report = VersionReportMessage("v1.0.2", "61.1.2.3", "广东省深圳市");
    ASSERT_TRUE(c.Send(report));
    // Replies have no framing, so each report is followed by its read before the next one is sent.
    // That keeps two replies from landing in one read.
    ServiceReply r = ReadServiceReply(MessageText(c.ReceiveOnce()));
    EXPECT_EQ(r.verdict, Verdict::Current);
    EXPECT_EQ(r.broadcastOpenFlag, "是");

    // The new verdict must apply to a connection that is already open.
    ASSERT_TRUE(ctl_.SetVerdictCurrent("否"));
    c.Send(report);
    EXPECT_EQ(ReadServiceReply(MessageText(c.ReceiveOnce())).broadcastOpenFlag, "否");

    ASSERT_TRUE(ctl_.SetVerdictUpdate(true, "v1.0.3", "修复", "http://dl.example.com/jc.exe"));
    c.Send(report);
    r = ReadServiceReply(MessageText(c.ReceiveOnce()));
    EXPECT_EQ(r.verdict, Verdict::ForcedUpdate);
    EXPECT_EQ(r.update.version, "v1.0.3");
    EXPECT_EQ(r.update.address, "http://dl.example.com/jc.exe");

    // Push returns how many clients it reached. It is 1 because the fixture waited until no other
    // client was connected.
    EXPECT_EQ(ctl_.Push("通知", "今晚有球赛", "http://n.example.com/"), 1);
    r = ReadServiceReply(MessageText(c.ReceiveOnce()));
    ASSERT_TRUE(r.hasAnnouncement);
    EXPECT_EQ(r.announcement.title, "通知");
    EXPECT_EQ(r.announcement.content, "今晚有球赛");

    c.Send(HeartbeatMessage());
    // A heartbeat has no reply to wait for, so the log itself is awaited. It holds the three
    // version reports and then the heartbeat; the push, sent by the service, is not in it.
    auto log = ctl_.WaitForSession("heartbeat");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].kind, "version");
    EXPECT_EQ(log[0].bytes, report);
    EXPECT_EQ(log[3].bytes, HeartbeatMessage());
    EXPECT_EQ(ctl_.Drop(), 1);
    // The connection must end without any further bytes.
    EXPECT_EQ(c.ReceiveUntilClosed(), "");
}

TEST_F(RefServiceWin, SubmissionIsAnsweredAndStored) {
    Conn c(ports_.submit);
    ASSERT_TRUE(c.Open());
    const std::string m = "节目申请sdsandfkjasd{新闻}<a@b.cn>《高清》ip(61.1.2.3)广东省地址";
    c.Send(m);
    EXPECT_EQ(c.ReceiveOnce(), "申请节目成功");
    auto all = ctl_.Submissions();
    // One record, although the service is shared: the reset in the fixture has to clear those of
    // earlier tests.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, "request");
    EXPECT_EQ(all[0].message, m);
}

TEST_F(RefServiceWin, HttpRequestIsRecordedExactlyAndTheLocationReplyReads) {
    ASSERT_TRUE(ctl_.SetIpLocation("61.1.2.3", "广东省深圳市"));
    const std::string at = RefServiceHost() + ":" + std::to_string(ports_.http);
    // Spelled out in full because the log is compared with it byte for byte, header order
    // included. "Connection: close" makes the service end the connection, which is how the read
    // below finds the end of the reply.
    const std::string request =
        "GET /cityjson?ie=gb2312 HTTP/1.1\r\nAccept: */*\r\nReferer: "
        "http://" + at + "/cityjson?ie=gb2312\r\n"
        "Accept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
        "Host: " + at + "\r\nConnection: close\r\n\r\n";
    Conn c(ports_.http);
    ASSERT_TRUE(c.Open());
    c.Send(request);
    std::string reply = c.ReceiveUntilClosed();
    // Skips the headers and the four bytes of the blank line that ends them.
    std::string body = reply.substr(reply.find("\r\n\r\n") + 4);
    std::string ipStart = std::string("cip") + kQuotePlaceholder + ": " + kQuotePlaceholder,
                ipEnd = kQuotePlaceholder;
    // The location ends at a quotation mark followed by a brace, so it has to be the last field of
    // the object, while the address ends at the next quotation mark.
    std::string locStart = std::string("cname") + kQuotePlaceholder + ": " + kQuotePlaceholder,
                locEnd = std::string(kQuotePlaceholder) + "}";
    EXPECT_EQ(FieldBetween(body, ipStart, ipEnd), "61.1.2.3");
    EXPECT_EQ(FieldBetween(body, locStart, locEnd), "广东省深圳市");
    auto log = ctl_.WaitForHttp(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], request);
}

}  // namespace
}  // namespace jc::test
