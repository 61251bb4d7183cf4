// The main session over real loopback sockets: each verdict as the client's own reply reader
// sees it, refused addresses, heartbeats and acknowledgements recorded, announcements and raw
// bytes pushed to every connected client, dropped connections, and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "Harness.h"
#include "base/ServiceProtocol.h"

namespace jc::ref::test {
namespace {

std::string Report(const std::string& ip = "1.2.3.4") {
    // Built by the client's own function, so the service is tested against the real wording of the
    // report. The address is a parameter because the service also checks the one written here.
    return jc::VersionReportMessage("v1.0.2", ip, G("广东省深圳市"));
}

// The client's view of the reply to one version report.
jc::ServiceReply Ask(LocalService& s, const std::string& ip = "1.2.3.4") {
    // Each call opens its own connection, so a case cannot read a late reply meant for the one
    // before.
    Client c(s.P().session);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(c.Send(Report(ip)));
    return jc::ReadServiceReply(jc::MessageText(c.Receive()));
}

TEST(Session, AnswersEachVersionReportWithTheConfiguredVerdict) {
    LocalService s;
    // The texts default to empty, so a row names just what it expects to be filled, and the rest
    // is checked to be empty.
    struct Case {
        const char* name;
        std::string command;
        jc::Verdict verdict;
        std::string flag = "", version = "", notes = "", url = "";
    };
    const std::string v = Hex("v1.0.3"), notes = G("修复了播放"), url = "http://dl.example.com/jc.exe";
    // The rows run in order against one service, and each command replaces the verdict before it.
    // The start-up default has to be first, since it can be seen just before any VERDICT command.
    // In the last row the raw bytes hold the words of two verdicts, and the client must let the
    // ban win.
    const std::vector<Case> cases = {
        {"start-up default", "", jc::Verdict::Current, G("是")},
        {"current yes", "VERDICT current yes", jc::Verdict::Current, G("是")},
        {"current no", "VERDICT current no", jc::Verdict::Current, G("否")},
        {"current, flag as bytes", "VERDICT current " + Hex(G("否")), jc::Verdict::Current, G("否")},
        {"optional", "VERDICT optional " + v + " " + Hex(notes) + " " + Hex(url), jc::Verdict::OptionalUpdate,
         "", "v1.0.3", notes, url},
        {"forced", "VERDICT forced " + v + " " + Hex(notes) + " " + Hex(url), jc::Verdict::ForcedUpdate, "",
         "v1.0.3", notes, url},
        {"forced without version", "VERDICT forced - " + Hex(notes) + " " + Hex(url),
         jc::Verdict::ForcedUpdate, "", "", notes, url},
        {"ban", "VERDICT ban", jc::Verdict::Ban},
        {"raw: ban and current together", "VERDICT raw " + Hex(G("ip被封版本为最新版本")), jc::Verdict::Ban},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.command.empty()) s.Must(c.command);
        auto r = Ask(s);
        // All fields are compared for every row, so a text left over from an earlier verdict shows
        // up, for example a version still present after the change to ban.
        EXPECT_EQ(r.verdict, c.verdict);
        EXPECT_EQ(r.broadcastOpenFlag, c.flag);
        EXPECT_EQ(r.update.version, c.version);
        EXPECT_EQ(r.update.notes, c.notes);
        EXPECT_EQ(r.update.address, c.url);
    }
}

TEST(Session, VerdictNoneLeavesTheClientWaiting) {
    LocalService s;
    s.Must("VERDICT none");
    Client c(s.P().session);
    c.Send(Report());
    // Silence can be shown just by waiting for a while, so this step costs its full time whenever
    // the test passes.
    EXPECT_EQ(c.Receive(700), "");
    // The report was still taken in.
    auto log = s.WaitForData("SESSION-LOG", 1);
    ASSERT_EQ(log.size(), 1u);
    // The spaces on both sides make this match the whole kind field and not a part of some longer
    // word.
    EXPECT_NE(log[0].find(" version "), std::string::npos);
}

TEST(Session, VerdictChangesReachClientsAlreadyConnected) {
    LocalService s;
    Client c(s.P().session);
    c.Send(Report());
    // The first reply is read before the verdict changes. Otherwise the second read could return
    // the old answer.
    EXPECT_EQ(jc::ReadServiceReply(c.Receive()).verdict, jc::Verdict::Current);
    // The two dashes are empty notes and an empty address. The connection stays open across the
    // change, so the service has to look up the verdict for each report and not once per
    // connection.
    s.Must("VERDICT forced " + Hex("v2") + " - -");
    c.Send(Report());
    EXPECT_EQ(jc::ReadServiceReply(c.Receive()).verdict, jc::Verdict::ForcedUpdate);
}

TEST(Session, RefusedAddressesAreBanned) {
    LocalService s;
    s.Must("IP-REFUSE 9.9.9.9");
    EXPECT_EQ(Ask(s, "9.9.9.9").verdict, jc::Verdict::Ban) << "address the client reported";
    EXPECT_EQ(Ask(s, "8.8.8.8").verdict, jc::Verdict::Current);
    s.Must("IP-REFUSE 127.0.0.1");
    EXPECT_EQ(Ask(s, "8.8.8.8").verdict, jc::Verdict::Ban) << "address the connection came from";
    s.Must("IP-ALLOW 127.0.0.1");
    s.Must("IP-ALLOW 9.9.9.9");
    EXPECT_EQ(Ask(s, "9.9.9.9").verdict, jc::Verdict::Current);
}

TEST(Session, RecordsEveryMessageRawAndAnswersNoHeartbeat) {
    LocalService s;
    Client a(s.P().session), b(s.P().session);
    const std::string ack = jc::NoticeAcknowledgementMessage("1.2.3.4", G("北京市"));
    a.Send(Report());
    // Waiting for the answer makes sure that a's report was handled before b sends anything.
    // Between two connections there is no other guarantee of order, and the log is checked by
    // position.
    a.Receive();
    b.Send(jc::HeartbeatMessage());
    EXPECT_EQ(b.Receive(500), "") << "a heartbeat gets no answer";
    b.Send(ack);
    // The length is spelled out because of the zero byte, which must reach the log along with
    // 0xff.
    const std::string odd = std::string("\xff\x00zz", 4);
    b.Send(odd);
    auto log = s.WaitForData("SESSION-LOG", 4);
    ASSERT_EQ(log.size(), 4u);
    // "<connection> <kind> <hex bytes>", in arrival order; a and b are different connections.
    auto field = [](const std::string& line, int n) {
        // Skips n spaces and returns the text up to the next one. For "7 version AB" and n = 1, at
        // becomes 2 and the result is "version". For the last field find returns npos, and substr
        // cuts the oversized count at the end of the line.
        size_t at = 0;
        for (int i = 0; i < n; ++i) at = line.find(' ', at) + 1;
        return line.substr(at, line.find(' ', at) - at);
    };
    EXPECT_EQ(field(log[0], 1), "version");
    EXPECT_EQ(Unhex(field(log[0], 2)), Report());
    EXPECT_EQ(field(log[1], 1), "heartbeat");
    EXPECT_EQ(Unhex(field(log[1], 2)), jc::HeartbeatMessage());
    EXPECT_EQ(field(log[2], 1), "ack");
    EXPECT_EQ(Unhex(field(log[2], 2)), ack);
    EXPECT_EQ(field(log[3], 1), "other");
    EXPECT_EQ(Unhex(field(log[3], 2)), odd);
    // The first field tells connections apart: a and b differ, while b keeps the same value from
    // its heartbeat to its last message.
    EXPECT_NE(field(log[0], 0), field(log[1], 0));
    EXPECT_EQ(field(log[1], 0), field(log[3], 0));
    s.Must("SESSION-CLEAR");
    EXPECT_TRUE(s.Must("SESSION-LOG").empty());
}

TEST(Session, PushReachesEveryConnectedClient) {
    LocalService s;
    std::vector<Client> clients;
    for (int i = 0; i < 3; ++i) clients.emplace_back(s.P().session);
    // A connect can succeed before the service has accepted the connection, so a push sent at once
    // could miss a client. This polls the service's own count for up to 50 times 20 ms, about a
    // second.
    for (int i = 0; i < 50 && s.Ctl("CLIENTS").status != "3"; ++i) usleep(20000);
    auto r =
        s.Ctl("PUSH " + Hex(G("通知")) + " " + Hex(G("今晚有球赛")) + " " + Hex("http://n.example.com/"));
    ASSERT_TRUE(r.ok);
    // The status is the number of clients the push went to.
    EXPECT_EQ(r.status, "3");
    for (auto& c : clients) {
        auto reply = jc::ReadServiceReply(c.Receive());
        ASSERT_TRUE(reply.hasAnnouncement);
        EXPECT_EQ(reply.announcement.title, G("通知"));
        EXPECT_EQ(reply.announcement.content, G("今晚有球赛"));
        EXPECT_EQ(reply.announcement.link, "http://n.example.com/");
    }
}

TEST(Session, SendRawDeliversExactBytesAndDropClosesEveryConnection) {
    LocalService s;
    Client a(s.P().session), b(s.P().session);
    for (int i = 0; i < 50 && s.Ctl("CLIENTS").status != "2"; ++i) usleep(20000);
    // Zero and 0xff bytes show that nothing is treated as text. The total of 100010 bytes can
    // arrive in several reads, which is why the receiver asks for a minimum size.
    std::string bytes = std::string("\x00\xff", 2) + G("公告到来") + std::string(100000, 'x');
    EXPECT_EQ(s.Ctl("SEND-RAW " + Hex(bytes)).status, "2");
    EXPECT_EQ(a.ReceiveAtLeast(bytes.size()), bytes);
    EXPECT_EQ(b.ReceiveAtLeast(bytes.size()), bytes);
    EXPECT_EQ(s.Ctl("DROP").status, "2");
    std::string rest;
    EXPECT_TRUE(a.ReceiveUntilClosed(rest));
    EXPECT_TRUE(b.ReceiveUntilClosed(rest));
    // The count must be zero as soon as both closes were seen, so dropped connections may not
    // linger in the service's list.
    EXPECT_EQ(s.Ctl("CLIENTS").status, "0");
}

// A connection closed a set time after its verdict: the verdict arrives whole first, the
// close does not come early, and only a verdict that went out starts the count.
TEST(Session, DropAfterVerdictClosesOnlyAfterTheVerdictWentOut) {
    using Clock = std::chrono::steady_clock;
    LocalService s;
    // The exact bytes of the start-up verdict, with the open flag at yes. Comparing whole strings
    // also catches a second verdict or a cut one.
    const std::string current = G("版本为最新版本是否是开播");
    for (int delayMs : {0, 50, 400}) {
        SCOPED_TRACE("delay " + std::to_string(delayMs));
        s.Must("DROP-AFTER-VERDICT " + std::to_string(delayMs));
        Client c(s.P().session);
        // Taken before the send, so the measured time includes the way to the service and can just
        // be longer than the delay. That allows a strict lower bound without tolerance.
        const auto sent = Clock::now();
        ASSERT_TRUE(c.Send(Report()));
        std::string all;
        EXPECT_TRUE(c.ReceiveUntilClosed(all, 5000));
        const auto closedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        EXPECT_EQ(all, current);
        EXPECT_GE(closedAfter.count(), delayMs);
    }

    // No verdict (none) starts no count: the same connection is still served once the first
    // report was taken in, and it is the verdict to the second report that closes it.
    s.Must("SESSION-CLEAR");
    s.Must("VERDICT none");
    Client quiet(s.P().session);
    ASSERT_TRUE(quiet.Send(Report()));
    // The first report must be taken in while the verdict is still none. If the verdict changed
    // earlier, that report could be answered and start the count itself.
    ASSERT_EQ(s.WaitForData("SESSION-LOG", 1).size(), 1u);
    s.Must("VERDICT current yes");
    ASSERT_TRUE(quiet.Send(Report()));
    std::string all;
    EXPECT_TRUE(quiet.ReceiveUntilClosed(all, 5000));
    EXPECT_EQ(all, current);

    // "off" and RESET each end it: two reports on one connection get two verdicts.
    for (const char* stop : {"DROP-AFTER-VERDICT off", "RESET"}) {
        SCOPED_TRACE(stop);
        // Zero is the harshest setting: if the stop command had no effect, the connection would
        // close right after the first verdict and the second would never arrive.
        s.Must("DROP-AFTER-VERDICT 0");
        s.Must(stop);
        Client kept(s.P().session);
        ASSERT_TRUE(kept.Send(Report()));
        EXPECT_EQ(kept.ReceiveAtLeast(current.size()), current);
        ASSERT_TRUE(kept.Send(Report()));
        EXPECT_EQ(kept.ReceiveAtLeast(current.size()), current);
    }

    // In turn: no argument, a negative number, a word, a number above the accepted range and one
    // argument too many.
    for (const char* bad : {"DROP-AFTER-VERDICT", "DROP-AFTER-VERDICT -5", "DROP-AFTER-VERDICT ten",
                            "DROP-AFTER-VERDICT 600001", "DROP-AFTER-VERDICT 5 6"}) {
        SCOPED_TRACE(bad);
        auto r = s.Ctl(bad);
        EXPECT_FALSE(r.ok);
        // rfind with position 0 looks at the start of the string alone, so this tests for a
        // prefix. The error names either the command or its first argument.
        EXPECT_TRUE(r.status.rfind("DROP-AFTER-VERDICT ", 0) == 0 || r.status.rfind("argument 1 ", 0) == 0)
            << r.status;
    }
}

TEST(Session, SurvivesAMegabyteOfNoiseAndAbruptCloses) {
    LocalService s;
    {
        // Both clients live in this inner block and close at its end, one after a megabyte that is
        // no message, the other after seven bytes of a report.
        Client noisy(s.P().session);
        std::string noise;
        // 131 is odd, so the product runs through all 256 byte values before it repeats.
        for (int i = 0; noise.size() < (1u << 20); ++i) noise += static_cast<char>((i * 131) & 0xff);
        EXPECT_TRUE(noisy.Send(noise));
        Client half(s.P().session);
        half.Send(Report().substr(0, 7));
    }
    // Still serving, and the next client gets its answer.
    EXPECT_EQ(Ask(s).verdict, jc::Verdict::Current);
    EXPECT_EQ(s.Ctl("PING").status, "PONG");
}

}  // namespace
}  // namespace jc::ref::test

namespace jc::ref::test {
namespace {

TEST(Session, LogKeepsTheNewestRecordsUpToItsLimit) {
    Config config;
    config.logLimit = 3;
    LocalService s(std::string(), config);
    Client c(s.P().session);
    // Reads may join several sends, but the cut gives the same records: a digit ends where the
    // next heartbeat begins.
    for (int i = 0; i < 5; ++i) c.Send(jc::HeartbeatMessage() + std::to_string(i));
    // Each send is a heartbeat and a one-digit remainder: ten records, of which three stay.
    std::vector<std::string> log;
    // Waiting for three records is not enough, since the log is full long before the last send
    // arrives. The loop waits for the record of the final digit instead, for about three seconds
    // at most.
    for (int i = 0; i < 300; ++i, usleep(10000)) {
        log = s.Must("SESSION-LOG");
        if (!log.empty() && log.back().find(" other " + Hex("4")) != std::string::npos) break;
    }
    ASSERT_EQ(log.size(), 3u);
    // Of ten records the last three stay: the eighth is the digit 3, the ninth a heartbeat and the
    // tenth the digit 4. The oldest are the ones dropped.
    EXPECT_NE(log[0].find(" other " + Hex("3")), std::string::npos) << log[0];
    EXPECT_NE(log[1].find(" heartbeat "), std::string::npos) << log[1];
    EXPECT_NE(log[2].find(" other " + Hex("4")), std::string::npos) << log[2];
}

}  // namespace
}  // namespace jc::ref::test
