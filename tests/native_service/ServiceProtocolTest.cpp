// The session's messages without windows: the client's messages byte for byte, the order in
// which a reply's verdicts are tested, its fields, the announcement beside any verdict, and
// the bad input a service may send (no keyword, missing markers, zero bytes, 1 MiB, bursts,
// bytes that are not GBK, a reply cut in two).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/ServiceProtocol.h"
#include "base/TextBetween.h"
#include "support/GbkLiteral.h"

namespace jc {
namespace {

using test::G;

TEST(ClientMessages, AreTheConcatenatedPartsByteForByte) {
    EXPECT_EQ(VersionReportMessage("v1.0.2", "1.2.3.4", G("广东省深圳市")),
              G("版本验证版v1.0.2本取ip1.2.3.4外网取归属地广东省深圳市省份"));
    EXPECT_EQ(VersionReportMessage("v1.0.2", "", ""), G("版本验证版v1.0.2本取ip外网取归属地省份"));
    EXPECT_EQ(HeartbeatMessage(), G("心跳"));
    EXPECT_EQ(NoticeAcknowledgementMessage("10.0.0.7", G("北京市")), G("公告已接收取ip10.0.0.7外网取归属地北京市省份"));
    EXPECT_EQ(NoticeAcknowledgementMessage("", ""), G("公告已接收取ip外网取归属地省份"));
}

TEST(ClientMessages, SubmissionsCarryTheirFieldsTheAddressAndTheLocation) {
    EXPECT_EQ(FeedbackMessage(G("王五"), "a@b.cn", G("很好"), "61.1.2.3", G("广东省")),
              G("内容发聩dsadsadasdsadazcx{王五}<a@b.cn>《很好》ip(61.1.2.3)广东省地址"));
    EXPECT_EQ(ProgramMessage(true, G("新闻"), "@", " ", "1.2.3.4", ""),
              G("节目申请sdsandfkjasd{新闻}<@>《 》ip(1.2.3.4)地址"));
    EXPECT_EQ(ProgramMessage(false, "", "", "", "", ""), G("节目报错sdsandfkjasd{}<>《》ip()地址"));
}

TEST(MessageText, StopsAtTheFirstZeroByte) {
    EXPECT_EQ(MessageText(std::string("abc\0def", 7)), "abc");
    EXPECT_EQ(MessageText(std::string("\0abc", 4)), "");
    EXPECT_EQ(MessageText("abc"), "abc");
    EXPECT_EQ(MessageText(""), "");
}

struct ReplyCase {
    const char* name;
    std::string text;
    Verdict verdict;
    std::string flag;
    UpdateOffer update;
    bool announcement;
    Announcement notice;
};

std::vector<ReplyCase> ReplyCases() {
    const std::string forcedMsg = G("强制更新内容修复了播放更新发布http://dl.example.com/jc.exe地址版本v1.0.3号");
    const UpdateOffer offer{G("修复了播放"), "http://dl.example.com/jc.exe", "v1.0.3"};
    const std::string notice = G("公告到来新eia今晚有球赛告sds标sdasds通知题dsadas连sadsaahttp://n.example.com/a接ewewaa");
    const Announcement noticeFields{G("今晚有球赛"), G("通知"), "http://n.example.com/a"};
    return {
        {"ban", G("ip被封"), Verdict::Ban, "", {}, false, {}},
        {"ban_wins_over_current", G("版本为最新版本是否是开播ip被封"), Verdict::Ban, "", {}, false, {}},
        {"current_with_yes", G("版本为最新版本是否是开播"), Verdict::Current, G("是"), {}, false, {}},
        {"current_with_no", G("版本为最新版本是否否开播"), Verdict::Current, G("否"), {}, false, {}},
        {"current_without_flag_markers", G("版本为最新版本"), Verdict::Current, "", {}, false, {}},
        {"current_wins_over_optional", G("版本为最新版本是否是开播") + G("是否更新内容x更新"), Verdict::Current, G("是"),
         {}, false, {}},
        {"forced_update", forcedMsg, Verdict::ForcedUpdate, "", offer, false, {}},
        {"forced_wins_over_optional", G("是否更新") + forcedMsg, Verdict::ForcedUpdate, "", offer, false, {}},
        {"forced_update_without_fields", G("强制更新"), Verdict::ForcedUpdate, "", {}, false, {}},
        {"optional_update", G("是否更新内容新界面更新发布https://d.example.com/x地址版本v2号"), Verdict::OptionalUpdate,
         "", {G("新界面"), "https://d.example.com/x", "v2"}, false, {}},
        {"no_keyword", G("你好，服务器"), Verdict::None, "", {}, false, {}},
        {"empty", "", Verdict::None, "", {}, false, {}},
        {"keyword_case_differs", G("IP被封"), Verdict::None, "", {}, false, {}},
        {"announcement_alone", notice, Verdict::None, "", {}, true, noticeFields},
        {"announcement_with_current", G("版本为最新版本是否是开播") + notice, Verdict::Current, G("是"), {}, true,
         noticeFields},
        {"announcement_with_ban", G("ip被封") + notice, Verdict::Ban, "", {}, true, noticeFields},
        {"announcement_without_markers", G("公告到来"), Verdict::None, "", {}, true, {}},
        {"announcement_without_link", G("公告到来新eia内容告sds标sdasds标题题dsadas"), Verdict::None, "", {}, true,
         {G("内容"), G("标题"), ""}},
        // Field markers follow TextBetween's defaults: ASCII letters compare without case.
        {"announcement_markers_any_case", G("公告到来新EIA甲告SDS标SDASDS乙题DSADAS连SADSAAhttp://x/接EWEWAA"),
         Verdict::None, "", {}, true, {G("甲"), G("乙"), "http://x/"}},
        // A burst of announcements in one read is one message: the first set of fields wins.
        {"announcement_burst_in_one_read",
         notice + G("公告到来新eia第二条告sds标sdasds二题dsadas连sadsaahttp://two/接ewewaa"), Verdict::None, "", {},
         true, noticeFields},
        // A keyword is a byte sequence, found even where a stray lead byte has shifted the
        // character grid so that it no longer begins a character.
        {"keyword_after_a_stray_lead_byte", std::string("\xb1") + G("ip被封"), Verdict::Ban, "", {}, false, {}},
        // Bytes that are not valid GBK around a keyword change nothing.
        {"invalid_gbk_around_current", std::string("\xff\xfe\x80") + "\x81" + G("版本为最新版本是否是开播") + "\xff",
         Verdict::Current, G("是"), {}, false, {}},
        {"lone_lead_byte_at_end", G("ip被封") + "\xd0", Verdict::Ban, "", {}, false, {}},
    };
}

class ReplyTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTable, VerdictFieldsAndAnnouncement) {
    const ReplyCase& c = GetParam();
    ServiceReply r = ReadServiceReply(c.text);
    EXPECT_EQ(r.verdict, c.verdict);
    EXPECT_EQ(r.broadcastOpenFlag, c.flag);
    EXPECT_EQ(r.update.notes, c.update.notes);
    EXPECT_EQ(r.update.address, c.update.address);
    EXPECT_EQ(r.update.version, c.update.version);
    EXPECT_EQ(r.hasAnnouncement, c.announcement);
    EXPECT_EQ(r.announcement.content, c.notice.content);
    EXPECT_EQ(r.announcement.title, c.notice.title);
    EXPECT_EQ(r.announcement.link, c.notice.link);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyTable, ::testing::ValuesIn(ReplyCases()),
                         [](const ::testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

// Each keyword of the reply chain behind bytes that leave it off the character grid: one
// stray lead byte, three of them, a whole character followed by a lone lead byte, a lead byte
// after ASCII. The verdict (or the announcement) is the one the keyword names.
TEST(StrayLeadBytes, EveryKeywordIsStillRecognised) {
    struct Keyword {
        const char* name;
        std::string text;
        Verdict verdict;
        bool announcement;
    } keywords[] = {
        {"ban", G("ip被封"), Verdict::Ban, false},
        {"current", G("版本为最新版本"), Verdict::Current, false},
        {"forced", G("强制更新"), Verdict::ForcedUpdate, false},
        {"optional", G("是否更新"), Verdict::OptionalUpdate, false},
        {"announcement", G("公告到来"), Verdict::None, true},
    };
    const std::string prefixes[] = {"\x81", "\xb1", "\xfe", "\xb0\xb0\xb0", G("你") + "\xd6", "abc\xc8"};
    for (const Keyword& k : keywords) {
        for (const std::string& prefix : prefixes) {
            SCOPED_TRACE(std::string(k.name) + " after " + std::to_string(prefix.size()) + " bytes");
            // The grid really is shifted: stepping by characters does not land on the keyword.
            ASSERT_EQ(FindAtCharacter(prefix + k.text, k.text, 0, true), std::string::npos);
            for (const std::string& tail : {std::string(), std::string("\xd0"), G("，谢谢")}) {
                ServiceReply r = ReadServiceReply(prefix + k.text + tail);
                EXPECT_EQ(r.verdict, k.verdict);
                EXPECT_EQ(r.hasAnnouncement, k.announcement);
            }
        }
    }
    // The order of the chain still decides when a shifted ban follows a current verdict.
    EXPECT_EQ(ReadServiceReply(G("版本为最新版本") + "\xb1" + G("ip被封")).verdict, Verdict::Ban);
    // A shifted announcement beside a verdict is read as well.
    ServiceReply both = ReadServiceReply(G("强制更新") + "\xb1" + G("公告到来"));
    EXPECT_EQ(both.verdict, Verdict::ForcedUpdate);
    EXPECT_TRUE(both.hasAnnouncement);
}

TEST(BadInput, ZeroByteHidesWhatFollows) {
    std::string bytes = G("版本为最新版本是否是开播") + std::string(1, '\0') + G("ip被封");
    EXPECT_EQ(ReadServiceReply(MessageText(bytes)).verdict, Verdict::Current);
    std::string leading = std::string(1, '\0') + G("ip被封");
    EXPECT_EQ(ReadServiceReply(MessageText(leading)).verdict, Verdict::None);
}

TEST(BadInput, OneMebibyteIsReadWholeAndQuickly) {
    std::string filler(1 << 20, 'a');
    for (size_t i = 0; i < filler.size(); i += 7) filler[i] = static_cast<char>(0xB0 + i % 7);  // lead bytes too
    std::string text = filler + G("公告到来新eia尾告sds标sdasds题题dsadas") + G("强制更新");
    auto t0 = std::chrono::steady_clock::now();
    ServiceReply r = ReadServiceReply(text);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.verdict, Verdict::ForcedUpdate);
    EXPECT_TRUE(r.hasAnnouncement);
    EXPECT_EQ(r.announcement.title, G("题"));
    // Linear work: a quadratic search over 1 MiB would take minutes, not this.
    EXPECT_LT(ms, 5000);
}

TEST(BadInput, OneMebibyteWithoutKeywordIsIgnored) {
    std::string text(1 << 20, '\xB0');
    ServiceReply r = ReadServiceReply(text);
    EXPECT_EQ(r.verdict, Verdict::None);
    EXPECT_FALSE(r.hasAnnouncement);
}

// Without framing, each read is a message: a reply cut in two is two messages, and neither
// half carries the verdict that the whole would have carried.
TEST(SplitReply, EachHalfIsReadOnItsOwn) {
    const std::string keyword = G("版本为最新版本");
    const std::string whole = keyword + G("是否是开播");
    for (size_t cut = 2; cut < whole.size(); cut += 2) {
        SCOPED_TRACE(cut);
        ServiceReply first = ReadServiceReply(whole.substr(0, cut));
        ServiceReply second = ReadServiceReply(whole.substr(cut));
        // The first half is a verdict only when the whole keyword came with it, and then
        // without its flag, whose end marker came later.
        EXPECT_EQ(first.verdict, cut >= keyword.size() ? Verdict::Current : Verdict::None);
        EXPECT_EQ(first.broadcastOpenFlag, "");
        EXPECT_EQ(second.verdict, Verdict::None);
    }
}

TEST(UpdateTexts, ForcedAndOptional) {
    UpdateOffer o{G("修复"), "http://x/", "v9"};
    EXPECT_EQ(ForcedUpdateText(o), G("发现最新版本：v9\r\n\r\n修复"));
    EXPECT_EQ(OptionalUpdateText(o), G("发现最新版本 ：v9是否前往更新\r\n\r\n修复"));
    // A missing version puts the two line breaks right after the colon.
    EXPECT_EQ(ForcedUpdateText({G("修复"), "", ""}), G("发现最新版本：\r\n\r\n修复"));
    EXPECT_EQ(ForcedUpdateText(ReadServiceReply(G("强制更新内容修复更新")).update), G("发现最新版本：\r\n\r\n修复"));
}

TEST(WebUrls, OnlyHttpAndHttpsWithAHostAreOpened) {
    struct {
        std::string url;
        bool ok;
    } cases[] = {
        {"http://dl.example.com/jc.exe", true},
        {"https://dl.example.com/a?b=c#d", true},
        {"HTTP://EXAMPLE.COM", true},
        {"http://127.0.0.1:18080/x", true},
        {"http://example.com/" + G("更新"), true},
        {"", false},
        {"http://", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"http:example.com", false},
        {"ftp://example.com/", false},
        {"file:///C:/Windows/system32/calc.exe", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"calc.exe", false},
        {"\\\\server\\share\\x.exe", false},
        {"javascript:alert(1)", false},
        {" http://example.com", false},
        {"http://example.com/a b", false},
        {"http://example.com/\" --flag \"", false},
        {"http://example.com/\r\nx", false},
        {"mailto:a@b.c", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebUrl(c.url), c.ok) << c.url;
}

TEST(NoticePlace, LowerRightCornerWithThirtyPixelsFree) {
    ScreenPoint p = NoticeWindowPlace(1024, 768);
    EXPECT_EQ(p.x, 724);
    EXPECT_EQ(p.y, 535);
    p = NoticeWindowPlace(1920, 1080);
    EXPECT_EQ(p.x, 1620);
    EXPECT_EQ(p.y, 847);
}

}  // namespace
}  // namespace jc
