// The service's side of the protocol without sockets: its replies as the client's own reply
// reader sees them, how one read is cut into messages, when a submission is complete, and
// how HTTP requests are cut out of a byte stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "HttpRequestReader.h"
#include "Protocol.h"
#include "Text.h"
#include "base/ServiceProtocol.h"
#include "base/TextBetween.h"

namespace jc::ref::test {
namespace {

// ---------------------------------------------------------------- replies, read by the client

TEST(VerdictReply, IsReadByTheClientAsTheVerdictItWasMeantToBe) {
    // Each row pairs a setting of the service with the verdict the client must read from it. The
    // name goes into the failure trace, since the rows share one loop.
    struct Case {
        const char* name;
        VerdictSetting setting;
        jc::Verdict expected;
    };
    // Settings build on copies: forced takes all of optional's texts and changes just the kind,
    // and tricky takes forced and changes just the notes. A difference in outcome therefore points
    // at the one field that changed.
    VerdictSetting yes, no, optional, forced, ban, tricky;
    // The kind is left at its default here, and the first row expects Current for it, so this also
    // pins down what an untouched setting means.
    yes.openFlag = G("是");
    no.kind = Verdict::Current, no.openFlag = G("否");
    optional.kind = Verdict::Optional, optional.version = "v1.0.3", optional.notes = G("修复了播放");
    optional.url = "http://dl.example.com/jc.exe";
    forced = optional;
    forced.kind = Verdict::Forced;
    ban.kind = Verdict::Ban;
    // Notes that speak of a version and a number must not disturb the version field.
    tricky = forced;
    // The version stays "v1.0.3" from optional. A reader that took the 3 in these notes, or the
    // word for version, as part of the version field would fail the comparison further down.
    tricky.notes = G("新版本增加了第3号频道");
    const std::vector<Case> cases = {
        {"current yes", yes, jc::Verdict::Current},
        {"current no", no, jc::Verdict::Current},
        {"optional", optional, jc::Verdict::OptionalUpdate},
        {"forced", forced, jc::Verdict::ForcedUpdate},
        {"ban", ban, jc::Verdict::Ban},
        {"forced, tricky notes", tricky, jc::Verdict::ForcedUpdate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writer and reader are tested as a pair: the service builds the bytes and the client's
        // own parser takes them apart, so a change of wording on one side alone breaks this test.
        auto r = jc::ReadServiceReply(VerdictReply(c.setting));
        EXPECT_EQ(r.verdict, c.expected);
        EXPECT_FALSE(r.hasAnnouncement);
        // The open flag is compared for Current alone, because just those rows are about it. The
        // update texts are likewise compared for the two update kinds alone.
        if (c.expected == jc::Verdict::Current) {
            EXPECT_EQ(r.broadcastOpenFlag, c.setting.openFlag);
        }
        if (c.expected == jc::Verdict::OptionalUpdate || c.expected == jc::Verdict::ForcedUpdate) {
            EXPECT_EQ(r.update.version, c.setting.version);
            EXPECT_EQ(r.update.notes, c.setting.notes);
            EXPECT_EQ(r.update.address, c.setting.url);
        }
    }
}

TEST(VerdictReply, NoneSendsNothingAndRawSendsItsBytes) {
    VerdictSetting none, raw;
    none.kind = Verdict::None;
    raw.kind = Verdict::Raw;
    // The length is given because a string made from a bare literal ends at the first zero byte
    // and would hold just "a". With 3 the zero byte in the middle must survive the reply as well.
    raw.raw = std::string("a\0b", 3);
    EXPECT_EQ(VerdictReply(none), "");
    EXPECT_EQ(VerdictReply(raw), std::string("a\0b", 3));
}

TEST(NoticeMessage, CarriesItsThreeTextsToTheClient) {
    auto r = jc::ReadServiceReply(
        NoticeMessage(G("停播通知"), G("今晚维护，暂停两小时"), "http://n.example.com/a?b=1"));
    // A notice carries no verdict, and the client must not see one in it: announcements travel on
    // the same connection as verdicts and must not change the update state.
    EXPECT_EQ(r.verdict, jc::Verdict::None);
    ASSERT_TRUE(r.hasAnnouncement);
    EXPECT_EQ(r.announcement.title, G("停播通知"));
    EXPECT_EQ(r.announcement.content, G("今晚维护，暂停两小时"));
    EXPECT_EQ(r.announcement.link, "http://n.example.com/a?b=1");
    // Presence of an announcement is separate from its texts. With three empty fields the message
    // must still be recognised by its fixed wording, and the fields come back empty instead of
    // failing the parse.
    auto empty = jc::ReadServiceReply(NoticeMessage("", "", ""));
    ASSERT_TRUE(empty.hasAnnouncement);
    EXPECT_EQ(empty.announcement.title, "");
    EXPECT_EQ(empty.announcement.link, "");
}

// ---------------------------------------------------------------- cutting one read into messages

TEST(SplitSession, CutsAReadIntoTheClientsMessages) {
    // The samples come from the client's own message builders, so the splitter is held to what the
    // client really sends and not to a copy of the wording kept here.
    const std::string report = jc::VersionReportMessage("v1.0.2", "1.2.3.4", G("广东省深圳市"));
    const std::string beat = jc::HeartbeatMessage();
    const std::string ack = jc::NoticeAcknowledgementMessage("1.2.3.4", G("北京市"));
    using K = SessionKind;
    struct Case {
        const char* name;
        std::string data;
        std::vector<K> kinds;
    };
    // One read from a socket can hold several messages or part of one, because TCP keeps no
    // message boundaries. Unknown bytes form a part of kind Other up to the next known start. The
    // row with four bytes cut off shows that a report is recognised by its start and does not need
    // its end.
    const std::vector<Case> cases = {
        {"one report", report, {K::VersionReport}},
        {"report and heartbeat", report + beat, {K::VersionReport, K::Heartbeat}},
        {"heartbeats", beat + beat + beat, {K::Heartbeat, K::Heartbeat, K::Heartbeat}},
        {"ack between heartbeats", beat + ack + beat, {K::Heartbeat, K::NoticeAck, K::Heartbeat}},
        {"noise then report", "xyz" + report, {K::Other, K::VersionReport}},
        {"report without its end", report.substr(0, report.size() - 4), {K::VersionReport}},
        {"nothing known", G("你好") + "abc", {K::Other}},
        // 0xD0 0xC4 is "心"; here 0xD0 is the second byte of a character and must not start one.
        {"second byte is no start", std::string("\xB0\xD0\xC4\xCC\xF8", 5), {K::Other}},
        {"zero bytes", std::string("\0\0", 2) + beat, {K::Other, K::Heartbeat}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = SplitSession(c.data);
        // Kinds and bytes are gathered apart, so a failure tells a wrong label from a wrong cut.
        std::vector<K> kinds;
        std::string joined;
        for (const auto& p : parts) {
            kinds.push_back(p.kind);
            joined += p.bytes;
        }
        EXPECT_EQ(kinds, c.kinds);
        // Joining the parts must give back the input exactly: the splitter may not lose, repeat or
        // reorder a byte, whether it knows the message or not.
        EXPECT_EQ(joined, c.data);
    }
}

TEST(SplitSession, StaysLinearOnAMegabyteOfReports) {
    const std::string report = jc::VersionReportMessage("v1.0.2", "", "");
    std::string data;
    while (data.size() < (1u << 20)) data += report;
    auto parts = SplitSession(data);
    // The data consists of whole copies of one report, so the division has no remainder and gives
    // the exact number of parts. A report that was split in two or merged with its neighbour
    // changes the count.
    EXPECT_EQ(parts.size(), data.size() / report.size());
}

TEST(ReportedIp, IsTheAddressTheClientWroteIn) {
    // This is the address written inside the message, which may differ from the one the connection
    // comes from. A message with an empty address and one without an address field, such as the
    // heartbeat, both give an empty string.
    EXPECT_EQ(ReportedIp(jc::VersionReportMessage("v1.0.2", "10.9.8.7", G("北京市"))), "10.9.8.7");
    EXPECT_EQ(ReportedIp(jc::NoticeAcknowledgementMessage("10.9.8.7", "")), "10.9.8.7");
    EXPECT_EQ(ReportedIp(jc::VersionReportMessage("v1.0.2", "", "")), "");
    EXPECT_EQ(ReportedIp(jc::HeartbeatMessage()), "");
}

// ---------------------------------------------------------------- submissions

std::string Feedback(const std::string& content, const std::string& ip = "1.2.3.4") {
    // The content goes in unescaped, so a test can place the delimiters themselves inside it. The
    // address follows the content, and the closing word comes last.
    return G("内容发聩dsadsadasdsadazcx{张三}<a@b.cn>《") + content + G("》ip(") + ip + ")" + G("北京市地址");
}

TEST(Submission, IsCompleteOnlyWithItsLeadingAndClosingWords) {
    struct Case {
        const char* name;
        std::string message;
        SubmissionKind kind;
        bool complete;
    };
    // These two samples differ from feedback in their leading words, which decide the kind. The
    // error report has empty brackets after ip, so a missing address does not keep a submission
    // from being complete.
    const std::string request = G("节目申请sdsandfkjasd{新闻}<a@b>《高清》ip(1.2.3.4)北京市地址");
    const std::string error = G("节目报错sdsandfkjasd{新闻}<a@b>《卡顿》ip()地址");
    // "地址" is 0xB5D8 0xD6B7; after a lone lead byte its bytes would sit off the character grid.
    std::string offGrid = G("内容发聩dsadsadasdsadazcx{") + "\xB1" + G("地址");
    // The first half stops at 40 bytes: 39 bytes up to the closing angle bracket and one byte of
    // the two-byte 《. Its kind is already known although it is not complete. The last row has the
    // closing word without known leading words, and that is not enough.
    const std::vector<Case> cases = {
        {"feedback", Feedback(G("很好")), SubmissionKind::Feedback, true},
        {"request", request, SubmissionKind::ProgramRequest, true},
        {"error report", error, SubmissionKind::ProgramError, true},
        {"first half", Feedback(G("很好")).substr(0, 40), SubmissionKind::Feedback, false},
        {"closing word off the character grid", offGrid, SubmissionKind::Feedback, false},
        {"unknown", G("随便说说地址"), SubmissionKind::Other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifySubmission(c.message), c.kind);
        EXPECT_EQ(SubmissionComplete(c.message), c.complete);
    }
}

TEST(Submission, IpIsTheOneTheClientAppendedEvenWhenTheContentMimicsIt) {
    EXPECT_EQ(SubmittedIp(Feedback(G("看这里》ip(6.6.6.6)"), "1.2.3.4")), "1.2.3.4");
    EXPECT_EQ(SubmittedIp(Feedback("", "")), "");
    EXPECT_EQ(SubmittedIp(G("没有地址")), "");
}

// ---------------------------------------------------------------- HTTP requests from a stream

TEST(HttpRequestReader, CutsPipelinedRequestsFedInPieces) {
    // The three requests cover a head without a body, a body measured by Content-Length, and
    // HTTP/1.0, where the connection closes by default. They are 58, 53 and 19 bytes long, 130
    // together.
    const std::string a = "GET /cityjson?ie=gb2312 HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n";
    const std::string b = "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
    const std::string c = "GET /c HTTP/1.0\r\n\r\n";
    const std::string all = a + b + c;
    // Every split point, fed byte group by byte group, gives the same three requests.
    for (size_t cut = 0; cut <= all.size(); cut += 7) {
        // A new reader for each cut keeps leftovers of one round out of the next.
        HttpRequestReader reader;
        std::vector<HttpRequest> got;
        HttpRequest r;
        // With cut 63 the first feed holds request a and five bytes of b. The first loop takes a,
        // and the five bytes must wait inside the reader until the second feed completes them.
        reader.Feed(std::string_view(all).substr(0, cut));
        while (reader.Next(r) == HttpRequestReader::Result::Complete) got.push_back(r);
        reader.Feed(std::string_view(all).substr(cut));
        while (reader.Next(r) == HttpRequestReader::Result::Complete) got.push_back(r);
        // This has to stop the test on failure, because the lines below index the first three
        // elements.
        ASSERT_EQ(got.size(), 3u) << "cut at " << cut;
        EXPECT_EQ(got[0].raw, a);
        EXPECT_EQ(got[0].target, "/cityjson?ie=gb2312");
        EXPECT_TRUE(got[0].keepAlive);
        EXPECT_EQ(got[1].raw, b);
        EXPECT_EQ(got[1].body, "hello");
        EXPECT_EQ(got[2].raw, c);
        EXPECT_FALSE(got[2].keepAlive);
        // Nothing may be left over: a stray byte here would be taken as the start of the next
        // request on that connection.
        EXPECT_EQ(reader.Pending(), "");
    }
}

TEST(HttpRequestReader, RefusesWhatItCannotServe) {
    struct Case {
        const char* name;
        std::string data;
        int status;
    };
    // The reader itself picks the status. The huge body is refused from its header alone, with no
    // body byte sent, and the endless head is refused although its blank line never comes, so
    // neither makes the reader wait for more. A length such as 12x must not be read as 12.
    const std::vector<Case> cases = {
        {"no target", "GET\r\n\r\n", 400},
        {"header without colon", "GET / HTTP/1.1\r\nnonsense\r\n\r\n", 400},
        {"bad length", "POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", 400},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"huge body", "POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", 413},
        {"HTTP/2", "GET / HTTP/2\r\n\r\n", 505},
        {"endless head", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a'), 431},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequestReader reader;
        reader.Feed(c.data);
        HttpRequest r;
        ASSERT_EQ(reader.Next(r), HttpRequestReader::Result::Bad);
        EXPECT_EQ(r.errorStatus, c.status);
        // The refused bytes stay available in raw, so a caller can still record what was received.
        EXPECT_FALSE(r.raw.empty());
    }
}

TEST(Hex, RoundTripsEveryByteAndRejectsNonsense) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(HexDecode(HexEncode(all)), all);
    // A single dash stands for the empty string, which lets a space-separated command carry an
    // empty argument. The result holds a value, unlike the two failures below, which hold none: an
    // odd number of digits and letters outside the hex range.
    EXPECT_EQ(HexDecode("-"), std::string());
    EXPECT_EQ(HexDecode("CAC7"), G("是"));
    EXPECT_FALSE(HexDecode("abc").has_value());
    EXPECT_FALSE(HexDecode("zz").has_value());
}

}  // namespace
}  // namespace jc::ref::test
