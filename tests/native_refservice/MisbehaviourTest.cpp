// The operator's ways of making the service misbehave towards its clients: a connection cut in
// the middle of an announcement, a mebibyte holding no word of the protocol, a burst of
// announcements, session connections that stop being read and then read again, and a
// submission answered with the operator's bytes. Each is seen here from a real socket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "base/ServiceProtocol.h"

namespace jc::ref::test {
namespace {

std::string Report() { return jc::VersionReportMessage("v1.0.2", "1.2.3.4", G("广东省深圳市")); }

// Polls CLIENTS until it says n.
bool WaitClients(LocalService& s, size_t n) {
    for (int i = 0; i < 250; ++i) {
        if (s.Ctl("CLIENTS").status == std::to_string(n)) return true;
        usleep(20000);
    }
    return false;
}

TEST(Misbehaviour, DropMidSendsTheFirstPartOfAnAnnouncementAndCloses) {
    LocalService s;
    Client a(s.P().session), b(s.P().session);
    ASSERT_TRUE(WaitClients(s, 2));
    EXPECT_EQ(s.Ctl("DROP-MID").status, "2");
    for (Client* c : {&a, &b}) {
        std::string all;
        ASSERT_TRUE(c->ReceiveUntilClosed(all));
        // A real announcement's start: its leading word and the title's opening marker, cut
        // before the link's closing marker.
        EXPECT_EQ(all.rfind(G("公告到来标sdasds"), 0), 0u) << Hex(all);
        EXPECT_GT(all.size(), G("公告到来标sdasds").size());
        EXPECT_EQ(all.find(G("接ewewaa")), std::string::npos);
        EXPECT_EQ(jc::ReadServiceReply(jc::MessageText(all)).announcement.link, "");
    }
    EXPECT_TRUE(WaitClients(s, 0));
}

TEST(Misbehaviour, SendJunkSendsBytesWithoutAnyWordOfTheProtocol) {
    LocalService s;
    Client c(s.P().session);
    ASSERT_TRUE(WaitClients(s, 1));
    const size_t size = 1024 * 1024;
    EXPECT_EQ(s.Ctl("SEND-JUNK " + std::to_string(size)).status, "1");
    const std::string junk = c.ReceiveAtLeast(size, 10000);
    ASSERT_EQ(junk.size(), size);
    for (unsigned char ch : junk) ASSERT_TRUE(ch >= 0x20 && ch < 0x7f) << "byte " << int(ch);
    const jc::ServiceReply reply = jc::ReadServiceReply(jc::MessageText(junk));
    EXPECT_EQ(reply.verdict, jc::Verdict::None);
    EXPECT_FALSE(reply.hasAnnouncement);
    // The connection is served as before.
    ASSERT_TRUE(c.Send(Report()));
    EXPECT_EQ(jc::ReadServiceReply(c.Receive()).verdict, jc::Verdict::Current);
}

TEST(Misbehaviour, PushBurstSendsTheSameAnnouncementCountTimes) {
    LocalService s;
    Client c(s.P().session);
    ASSERT_TRUE(WaitClients(s, 1));
    const std::string args = Hex(G("通知")) + " " + Hex(G("今晚有球赛")) + " " + Hex("http://n.example.com/");
    ASSERT_EQ(s.Ctl("PUSH " + args).status, "1");
    const std::string one = c.Receive();
    ASSERT_TRUE(jc::ReadServiceReply(one).hasAnnouncement);
    for (size_t count : {1u, 1000u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(s.Ctl("PUSH-BURST " + std::to_string(count) + " " + args).status, "1");
        std::string expected;
        for (size_t i = 0; i < count; ++i) expected += one;
        EXPECT_EQ(c.ReceiveAtLeast(expected.size(), 10000), expected);
    }
}

// Stalled, the service reads nothing: a report gets no verdict and a writer's bytes back up
// until its socket takes no more. Resumed (or reset), everything waiting is read and answered.
TEST(Misbehaviour, StalledSessionsAreNotReadUntilResumed) {
    LocalService s;
    for (const char* resume : {"RESUME", "RESET"}) {
        SCOPED_TRACE(resume);
        // The last round's clients gone and everything they sent handled.
        ASSERT_TRUE(WaitClients(s, 0));
        s.Must("SESSION-CLEAR");
        Client reporter(s.P().session), writer(s.P().session);
        ASSERT_TRUE(WaitClients(s, 2));
        EXPECT_EQ(s.Ctl("STALL").status, "2");
        // The read under way when the stall came takes in what arrives, but handles none of it.
        ASSERT_TRUE(reporter.Send(Report()));
        EXPECT_EQ(reporter.Receive(700), "");
        const size_t cap = 256u * 1024 * 1024;
        const size_t taken = writer.FillSendBuffer(cap);
        EXPECT_LT(taken, cap) << "the writer's bytes never backed up";
        EXPECT_EQ(s.Must("SESSION-LOG").size(), 0u) << "nothing is handled while stalled";

        EXPECT_TRUE(s.Ctl(resume).ok);
        EXPECT_EQ(jc::ReadServiceReply(reporter.Receive(5000)).verdict, jc::Verdict::Current);
        // Read again: the writer's socket takes as much again, where stalled it took next to nothing.
        size_t more = 0;
        for (int i = 0; i < 500 && more < taken; ++i)
            if (writer.WaitWritable(20)) more += writer.FillSendBuffer(taken - more);
        EXPECT_EQ(more, taken) << "the service did not read again";
    }
}

TEST(Misbehaviour, SubmitAnswerReplacesTheAnswerUntilOffOrReset) {
    LocalService s;
    const std::string submission = G("内容发聩dsadsadasdsadazcx{张三}<a@b.cn>《好》ip(1.2.3.4)北京市地址");
    const std::string garbage = std::string("\x00\xff\xfe", 3) + G("乱码") + "garbage";
    struct Step {
        std::string command, answer;
    };
    const std::vector<Step> steps = {
        {"SUBMIT-ANSWER " + Hex(garbage), garbage},
        {"SUBMIT-ANSWER off", G("内容反馈成功")},
        {"SUBMIT-ANSWER " + Hex("x"), "x"},
        {"RESET", G("内容反馈成功")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        s.Must(step.command);
        Client c(s.P().submit);
        ASSERT_TRUE(c.Send(submission));
        EXPECT_EQ(c.ReceiveAtLeast(step.answer.size()), step.answer);
        // Stored as usual, with the answer that went out.
        auto stored = s.Must("SUBMISSIONS");
        ASSERT_FALSE(stored.empty());
        std::istringstream line(stored.back());
        std::string id, kind, peer, answer;
        line >> id >> kind >> peer >> answer;
        EXPECT_EQ(kind, "feedback");
        EXPECT_EQ(Unhex(answer), step.answer);
    }
}

}  // namespace
}  // namespace jc::ref::test
