// The submission port: each kind answered with its own text, refused addresses answered
// "ip禁止", submissions in pieces or followed at once by a close, and every submission still
// there after a restart of the service, also after it was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace jc::ref::test {
namespace {

// Drives the service's submission port over TCP and checks both the answer a client gets and the
// record the service keeps. A test builds the submission's bytes, sends them through a client,
// reads the answer, and then lists what was stored with the control command SUBMISSIONS, whose hex
// fields are decoded before they are compared. Most tests run on a service object of their own,
// while the last one starts the service as a separate process because it has to be killed.
std::string Message(const std::string& lead, const std::string& content, const std::string& ip = "1.2.3.4") {
    return G(lead) + G("{张三}<a@b.cn>《") + content + G("》ip(") + ip + ")" + G("北京市地址");
}
const char* kFeedback = "内容发聩dsadsadasdsadazcx";
const char* kRequest = "节目申请sdsandfkjasd";
const char* kError = "节目报错sdsandfkjasd";

struct Stored {
    std::string id, kind, peer, answer, message;
};
// Splits each listed line at white space into five fields. Peer, answer and message arrive as hex,
// so a message holding spaces, line breaks or zero bytes is still one field.
std::vector<Stored> Submissions(LocalService& s) {
    std::vector<Stored> out;
    for (const auto& line : s.Must("SUBMISSIONS")) {
        Stored st;
        std::istringstream in(line);
        std::string peer, answer, message;
        in >> st.id >> st.kind >> peer >> answer >> message;
        st.peer = Unhex(peer), st.answer = Unhex(answer), st.message = Unhex(message);
        out.push_back(st);
    }
    return out;
}

TEST(Submit, AnswersEachKindAndStoresItAsReceived) {
    LocalService s;
    struct Case {
        const char* lead;
        std::string kind, answer;
    };
    const std::vector<Case> cases = {
        {kFeedback, "feedback", G("内容反馈成功")},
        {kRequest, "request", G("申请节目成功")},
        {kError, "error", G("节目报错成功")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Client cl(s.P().submit);
        std::string m = Message(c.lead, G("第") + c.kind);
        cl.Send(m);
        EXPECT_EQ(cl.Receive(), c.answer);
        // The list is read after the answer has arrived, so the record must be there by then. One
        // service handles all three cases and its list grows, which is why the newest entry is the
        // one checked.
        auto all = Submissions(s);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back().kind, c.kind);
        EXPECT_EQ(all.back().peer, "127.0.0.1");
        EXPECT_EQ(all.back().answer, c.answer);
        EXPECT_EQ(all.back().message, m);
    }
}

TEST(Submit, RefusedAddressesGetIpForbidden) {
    LocalService s;
    s.Must("IP-REFUSE 6.6.6.6");
    struct Case {
        const char* name;
        std::string refuse, ip, answer;
    };
    const std::vector<Case> cases = {
        {"reported address refused", "", "6.6.6.6", G("ip禁止")},
        {"other address", "", "7.7.7.7", G("申请节目成功")},
        {"connection's address refused", "127.0.0.1", "7.7.7.7", G("ip禁止")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.refuse.empty()) s.Must("IP-REFUSE " + c.refuse);
        Client cl(s.P().submit);
        cl.Send(Message(kRequest, G("新闻"), c.ip));
        EXPECT_EQ(cl.Receive(), c.answer);
    }
    // Refused submissions are kept too, with the answer they got.
    auto all = Submissions(s);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].answer, G("ip禁止"));
}

TEST(Submit, TakesASubmissionInPiecesOrFollowedByAClose) {
    LocalService s;
    const std::string m = Message(kFeedback, std::string(200000, 'x'));
    {
        Client cl(s.P().submit);
        cl.Send(m.substr(0, 1000));
        // The pause of 100 ms lets the first 1000 bytes arrive by themselves. The cut falls inside
        // the run of x, before the closing markers, so the service must wait for the rest.
        usleep(100000);
        cl.Send(m.substr(1000));
        EXPECT_EQ(cl.Receive(), G("内容反馈成功"));
    }
    {
        Client cl(s.P().submit);
        cl.Send(m);
        // Closes the sending direction alone; the answer must still come back over the other one.
        cl.ShutdownWrite();
        std::string answer;
        EXPECT_TRUE(cl.ReceiveUntilClosed(answer));
        EXPECT_EQ(answer, G("内容反馈成功"));
    }
    auto all = Submissions(s);
    // Two records for two submissions: the pieces were joined, not stored one by one.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].message, m);
    EXPECT_EQ(all[1].message, m);
}

TEST(Submit, UnknownTextIsKeptButNotAnswered) {
    LocalService s;
    Client cl(s.P().submit);
    // The explicit length 2 keeps the zero byte, at which a plain C string would end.
    cl.Send(G("你好") + std::string("\0\x01", 2));
    EXPECT_EQ(cl.Receive(1200), "");
    auto all = Submissions(s);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].kind, "other");
    EXPECT_EQ(all[0].message, G("你好") + std::string("\0\x01", 2));
}

TEST(Submit, SubmissionsSurviveARestart) {
    TempDir dir;
    const std::string data = dir.Path() + "/data";
    const std::string m = Message(kError, G("卡顿"));
    {
        // The inner scope ends the first service before the second one opens the same data
        // directory.
        LocalService s(data);
        Client cl(s.P().submit);
        cl.Send(m);
        EXPECT_EQ(cl.Receive(), G("节目报错成功"));
    }
    LocalService again(data);
    auto all = Submissions(again);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].message, m);
    EXPECT_EQ(all[0].kind, "error");
}

TEST(Submit, AnAnsweredSubmissionSurvivesTheServiceBeingKilled) {
    TempDir dir;
    // Port 0 lets the system choose a free port, so the real numbers are read from the process
    // once it is ready, and again after the second start.
    std::vector<std::string> args = {"--data",         dir.Path() + "/data",
                                     "--session-port", "0",
                                     "--submit-port",  "0",
                                     "--http-port",    "0",
                                     "--control-port", "0"};
    const std::string m = Message(kFeedback, G("杀不掉"));
    {
        ServiceProcess p(args);
        ASSERT_TRUE(p.WaitReady()) << p.Stderr();
        Client cl(p.P().submit);
        cl.Send(m);
        ASSERT_EQ(cl.Receive(), G("内容反馈成功"));
        // SIGKILL cannot be caught, so no shutdown code runs and the record must have left the
        // process before the answer was sent. Waiting for the exit keeps two processes from using
        // the directory at once.
        p.Signal(SIGKILL);
        p.WaitExit();
    }
    ServiceProcess p(args);
    ASSERT_TRUE(p.WaitReady()) << p.Stderr();
    ControlClient ctl;
    std::string error;
    ASSERT_TRUE(ctl.Connect("127.0.0.1", p.P().control, error)) << error;
    auto r = ctl.Command("SUBMISSIONS");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.data.size(), 1u);
    // This reply is not decoded, so the message is looked for in its hex form.
    EXPECT_NE(r.data[0].find(Hex(m)), std::string::npos);
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(), 0);
}

}  // namespace
}  // namespace jc::ref::test
