// The session of the main window's 客户1 against a real listener on loopback: the version
// report as the server received it, the reply chain with its tests in their order, the
// announcement beside any verdict, the heartbeat, the lost connection and the failed one,
// and the bad input of a service (split replies, zero bytes, 1 MiB, bursts, bytes that are
// not GBK).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/ServiceProtocol.h"
#include "service/ServiceSession.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/TcpClient.h"
#include "shell/Toolkit.h"
#include "support/RecordingSeam.h"
#include "service/SessionServer.h"

namespace jc {
namespace {

constexpr unsigned kTaskModal = MB_TASKMODAL;
const char kIp[] = "203.0.113.9";
const char kLocation[] = "广东省深圳市";

// The controls of the main window that the session uses, as its layout gives them.
FormLayout SessionFormLayout() {
    FormLayout f;
    f.name = "SessionTestWindow";
    f.caption = "session test";
    f.left = 50, f.top = 50, f.width = 300, f.height = 200;
    f.visible = false;
    f.bordered = false;
    ControlRow timer;
    timer.name = "时钟3", timer.kind = ControlKind::Timer, timer.left = 952, timer.top = 144, timer.text = "30000";
    ControlRow client;
    client.name = "客户1", client.kind = ControlKind::TcpClient, client.left = 832, client.top = 176;
    ControlRow version;
    version.name = "标签_版本号", version.kind = ControlKind::Label, version.left = 312, version.top = 19;
    version.width = 80, version.height = 24, version.text = "v1.0.2", version.visible = false;
    f.controls = {timer, client, version};
    return f;
}

std::string Report(const std::string& ip = kIp, const std::string& location = kLocation) {
    return VersionReportMessage("v1.0.2", ip, location);
}
std::string Ack() { return NoticeAcknowledgementMessage(kIp, kLocation); }

size_t Count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) ++n;
    return n;
}

// The fixture is the session's hooks: it keeps the flag and the announcements as the program
// does, and counts the lookups and the showings.
class Session : public ::testing::Test, public SessionHooks {
protected:
    // The lost connection's outcome: its one box, shown with always-on-top already off (a box
    // that is not top-most would come up under a top-most main window), the program ended with 0.
    void ExpectEndedAsALostConnection() {
        EXPECT_EQ(onTopAtBox_, 0) << "the box came up while the main window was top-most";
        EXPECT_EQ(seam_.Exits(), std::vector<int>{0});
        std::vector<test::ShownBox> boxes = seam_.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "与服务器连接断开");
        EXPECT_EQ(boxes[0].caption, "错误");
        EXPECT_EQ(boxes[0].style, 16 | kTaskModal);
        EXPECT_FALSE(form_->AlwaysOnTop());
    }
    void SetUp() override {
        DeploymentSettings d;
        d.serviceHost = test::kSessionTestHost;
        SetDeployment(d);
        SetSessionHooks(this);
        form_ = std::make_unique<Form>(SessionFormLayout());
        ASSERT_TRUE(form_->Create());
        seam_.onBox = [this](const test::ShownBox&) { onTopAtBox_ = form_->AlwaysOnTop() ? 1 : 0; };
    }
    void TearDown() override {
        form_->Destroy();
        form_.reset();
        server_.reset();
        SetSessionHooks(nullptr);
        test::PumpUntil([] { return false; }, 50);
    }

    std::string LookUpIpLocation(std::string& location) override {
        // The real lookup lets waiting events run between its reads; so does this one.
        int depth = ++lookupDepth_;
        if (depth > maxLookupDepth_) maxLookupDepth_ = depth;
        ++lookups_;
        DWORD start = GetTickCount();
        do {
            Toolkit::ProcessEvents();
            Sleep(1);
        } while (GetTickCount() - start < 15);
        --lookupDepth_;
        location = lookupLocation_;
        return lookupIp_;
    }
    // The session's own BuildCategoryBars makes the window visible and then calls this.
    void MainWindowShown(Form& w) override {
        shownVisible_ = w.Visible();
        shownThread_ = GetCurrentThreadId();
        ++shown_;
    }
    void StoreBroadcastOpenFlag(const std::string& flag) override {
        flag_ = flag;
        ++flagStores_;
    }
    void StoreAnnouncement(const Announcement& notice) override { notices_.push_back(notice); }
    // What the session asked to show, each after it was stored.
    void ShowAnnouncement(const Announcement& notice) override {
        EXPECT_EQ(notices_.size(), shownNotices_.size() + 1) << "shown before it was stored";
        shownNotices_.push_back(notice);
    }

    // Starts the session against a listening server and waits for the version report.
    void Connect() {
        server_ = std::make_unique<test::SessionServer>();
        ASSERT_TRUE(server_->Listening());
        StartServiceSession(*form_);
        std::string report = Report(lookupIp_, lookupLocation_);
        ASSERT_TRUE(WaitServer([&](const std::string& r) { return r.size() >= report.size(); }));
        ASSERT_EQ(server_->Received().substr(0, report.size()), report);
    }
    template <class Pred>
    bool WaitServer(Pred pred, int timeoutMs = 5000) {
        // The UI thread must keep running (acknowledgements are sent from it).
        return test::PumpUntil([&] { return pred(server_->Received()); }, timeoutMs);
    }
    // Pumps for a while so that anything that was going to happen has happened.
    static void Settle(int ms = 300) { test::PumpUntil([] { return false; }, ms); }

    test::RecordingSeam seam_;
    int onTopAtBox_ = -1;  // the main window's always-on-top when the last box came up, -1 before one
    std::unique_ptr<test::SessionServer> server_;
    std::unique_ptr<Form> form_;
    std::string lookupIp_ = kIp, lookupLocation_ = kLocation;
    std::atomic<int> shown_{0};
    std::atomic<bool> shownVisible_{false};
    std::atomic<DWORD> shownThread_{0};
    int lookups_ = 0, lookupDepth_ = 0, maxLookupDepth_ = 0;
    // Stored on the UI thread.
    std::string flag_;
    int flagStores_ = 0;  // one a current verdict, as its read is handled
    std::vector<std::string> reads_;  // what the client read, one entry a read
    std::vector<Announcement> notices_;
    std::vector<Announcement> shownNotices_;
};

TEST_F(Session, VersionReportAsTheServerReceivedIt) {
    Connect();
    EXPECT_EQ(server_->Received(), "版本验证版v1.0.2本取ip203.0.113.9外网取归属地广东省深圳市省份");
    // Until a verdict arrives, the main window stays hidden.
    Settle();
    EXPECT_FALSE(form_->Visible());
    EXPECT_EQ(shown_, 0);
}

TEST_F(Session, VersionComesFromTheLabelAndAFailedLookupSendsEmptyFields) {
    (*form_)["标签_版本号"].SetText("v7.7.7");
    lookupIp_.clear();
    lookupLocation_.clear();
    server_ = std::make_unique<test::SessionServer>();
    StartServiceSession(*form_);
    const std::string expected = "版本验证版v7.7.7本取ip外网取归属地省份";
    ASSERT_TRUE(WaitServer([&](const std::string& r) { return r.size() >= expected.size(); }));
    EXPECT_EQ(server_->Received(), expected);
}

struct ChainCase {
    const char* name;
    std::string reply;
    std::vector<int> answers;  // as Windows answers
    std::vector<test::ShownBox> boxes;
    std::vector<std::string> urls;
    bool exits;
    bool shown;
    std::string flagBefore, flagAfter;
    std::string noticeTitle;  // empty: no announcement window
};

const char kForced[] = "强制更新内容修复了播放更新发布http://dl.example.com/jc.exe地址版本v1.0.3号";
const char kOptional[] = "是否更新内容新界面更新发布https://dl.example.com/jc2.exe地址版本v2号";
const char kNotice[] = "公告到来新eia今晚有球赛告sds标sdasds通知题dsadas连sadsaahttp://n.example.com/a接ewewaa";

std::vector<ChainCase> ChainCases() {
    const test::ShownBox ban{"您的ip已被封", "错误", 262160 | kTaskModal};
    const test::ShownBox forced1{"发现最新版本：v1.0.3\r\n\r\n修复了播放", "温馨提示", 64 | kTaskModal};
    const test::ShownBox forced2{"即将打开最新版本下载地址", "温馨提示", 64 | kTaskModal};
    const test::ShownBox optional{"发现最新版本 ：v2是否前往更新\r\n\r\n新界面", "温馨提示", 262212 | kTaskModal};
    return {
        {"ban", "ip被封", {}, {ban}, {}, true, false, "", "", ""},
        {"ban_before_current", "版本为最新版本是否是开播ip被封", {}, {ban}, {}, true, false, "", "", ""},
        {"ban_with_announcement_ends_first", std::string("ip被封") + kNotice, {}, {ban}, {}, true, false, "", "", ""},
        {"current_yes", "版本为最新版本是否是开播", {}, {}, {}, false, true, "", "是", ""},
        {"current_no", "版本为最新版本是否否开播", {}, {}, {}, false, true, "", "否", ""},
        {"current_before_optional", "版本为最新版本是否否开播是否更新内容a更新", {}, {}, {}, false, true, "", "否", ""},
        {"current_with_announcement", std::string("版本为最新版本是否是开播") + kNotice, {}, {}, {}, false, true, "",
         "是", "通知"},
        {"forced", kForced, {}, {forced1, forced2}, {"http://dl.example.com/jc.exe"}, true, false, "", "", ""},
        {"forced_before_optional", std::string("是否更新") + kForced, {}, {forced1, forced2},
         {"http://dl.example.com/jc.exe"}, true, false, "", "", ""},
        {"forced_without_version", "强制更新内容修复了播放更新发布http://dl.example.com/jc.exe地址",
         {},
         {{"发现最新版本：\r\n\r\n修复了播放", "温馨提示", 64 | kTaskModal}, forced2},
         {"http://dl.example.com/jc.exe"},
         true, false, "", "", ""},
        // Addresses that are not web URLs are not handed to the shell; the program still ends.
        {"forced_program_address", "强制更新内容x更新发布C:\\Windows\\system32\\calc.exe地址版本v3号",
         {},
         {{"发现最新版本：v3\r\n\r\nx", "温馨提示", 64 | kTaskModal}, forced2},
         {},
         true, false, "", "", ""},
        {"forced_without_address", "强制更新内容x更新版本v3号",
         {},
         {{"发现最新版本：v3\r\n\r\nx", "温馨提示", 64 | kTaskModal}, forced2},
         {},
         true, false, "", "", ""},
        {"optional_accepted", kOptional, {IDYES}, {optional}, {"https://dl.example.com/jc2.exe"}, true, false, "", "",
         ""},
        {"optional_accepted_file_url", "是否更新内容新界面更新发布file:///C:/evil.exe地址版本v2号", {IDYES},
         {optional}, {}, true, false, "", "", ""},
        // Declining starts the bars as the current verdict does, without touching the flag.
        {"optional_declined", kOptional, {IDNO}, {optional}, {}, false, true, "", "", ""},
        {"optional_declined_keeps_flag", kOptional, {IDNO}, {optional}, {}, false, true, "是", "是", ""},
        {"optional_declined_with_announcement", std::string(kOptional) + kNotice, {IDNO}, {optional}, {}, false, true,
         "", "", "通知"},
        {"announcement_alone", kNotice, {}, {}, {}, false, false, "否", "否", "通知"},
        {"no_keyword", "你好", {}, {}, {}, false, false, "", "", ""},
        {"zero_byte_hides_the_ban", std::string("版本为最新版本是否是开播\0ip被封", 31), {}, {}, {}, false, true, "", "是",
         ""},
        {"leading_zero_byte", std::string("\0ip被封", 7), {}, {}, {}, false, false, "", "", ""},
        {"invalid_gbk_around_current", "\xff\xfe\x80\x81版本为最新版本是否是开播\xff", {}, {}, {}, false, true, "", "是",
         ""},
    };
}

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ReplyChainTest : public Session, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ReplyChainTest, VerdictThenAnnouncement) {
    const ChainCase& c = GetParam();
    Connect();
    flag_ = c.flagBefore;
    for (int a : c.answers) seam_.Answer(a);

    HandleServiceData(*form_, c.reply);

    std::vector<test::ShownBox> boxes = seam_.Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, c.boxes[i].text) << i;
        EXPECT_EQ(boxes[i].caption, c.boxes[i].caption) << i;
        EXPECT_EQ(boxes[i].style, c.boxes[i].style) << i;
    }
    EXPECT_EQ(seam_.Urls(), c.urls);
    EXPECT_EQ(seam_.Exits(), c.exits ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(flag_, c.flagAfter);
    if (c.shown) {
        ASSERT_TRUE(test::PumpUntil([&] { return shown_ > 0; }));
        EXPECT_TRUE(shownVisible_);
        EXPECT_TRUE(form_->Visible());
    }
    Settle();
    EXPECT_EQ(shown_, c.shown ? 1 : 0);
    EXPECT_EQ(form_->Visible(), c.shown);

    if (c.noticeTitle.empty()) {
        EXPECT_TRUE(shownNotices_.empty());
        EXPECT_TRUE(notices_.empty());
        EXPECT_EQ(server_->Received(), Report());
    } else {
        ASSERT_EQ(shownNotices_.size(), 1u);
        EXPECT_EQ(shownNotices_[0].title, c.noticeTitle);
        // The announcement was handed to the program, and the one shown is the same.
        ASSERT_EQ(notices_.size(), 1u);
        EXPECT_EQ(notices_[0].title, c.noticeTitle);
        EXPECT_EQ(notices_[0].link, "http://n.example.com/a");
        EXPECT_EQ(shownNotices_[0].link, "http://n.example.com/a");
        ASSERT_TRUE(WaitServer([](const std::string& r) { return r.size() >= Report().size() + Ack().size(); }));
        EXPECT_EQ(server_->Received(), Report() + Ack());
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyChainTest, ::testing::ValuesIn(ChainCases()),
                         [](const ::testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.name); });

// A stray lead byte right before a keyword, as the service's bytes arrive on the socket: the
// keyword is still found and its verdict acted on. (The byte after an update keyword puts the
// fields back on the character grid, so that the boxes show them.)
struct StrayCase {
    const char* name;
    std::string keywordMessage;
    std::vector<int> answers;
    std::vector<std::string> boxTexts;
    bool exits, shown, notice;
};

void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.name; }

class StrayLeadByteOverTheSocket : public Session, public ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayLeadByteOverTheSocket, KeywordIsActedOn) {
    const StrayCase& c = GetParam();
    Connect();
    for (int a : c.answers) seam_.Answer(a);
    ASSERT_TRUE(server_->Send(std::string("\xb1") + c.keywordMessage));
    ASSERT_TRUE(test::PumpUntil([&] {
        return seam_.Boxes().size() >= c.boxTexts.size() && (!c.exits || !seam_.Exits().empty()) &&
               (!c.shown || shown_ > 0) && (!c.notice || !shownNotices_.empty());
    }));
    Settle();
    std::vector<std::string> texts;
    for (const test::ShownBox& b : seam_.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, c.boxTexts);
    EXPECT_EQ(seam_.Exits(), c.exits ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(shown_, c.shown ? 1 : 0);
    EXPECT_EQ(!shownNotices_.empty(), c.notice);
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, StrayLeadByteOverTheSocket,
    ::testing::Values(StrayCase{"ban", "ip被封", {}, {"您的ip已被封"}, true, false, false},
                      StrayCase{"current", "版本为最新版本", {}, {}, false, true, false},
                      StrayCase{"forced", "强制更新.内容x更新", {}, {"发现最新版本：\r\n\r\nx", "即将打开最新版本下载地址"}, true,
                                false, false},
                      StrayCase{"optional_declined", "是否更新.内容x更新", {IDNO}, {"发现最新版本 ：是否前往更新\r\n\r\nx"},
                                false, true, false},
                      StrayCase{"announcement", "公告到来", {}, {}, false, false, true}),
    [](const ::testing::TestParamInfo<StrayCase>& i) { return std::string(i.param.name); });

TEST_F(Session, CurrentVerdictOverTheSocketShowsTheWindow) {
    Connect();
    EXPECT_FALSE(form_->Visible());
    ASSERT_TRUE(server_->Send("版本为最新版本是否是开播"));
    ASSERT_TRUE(test::PumpUntil([&] { return shown_ > 0; }));
    EXPECT_TRUE(form_->Visible());
    EXPECT_EQ(flag_, "是");
    // Every arrival runs through the same tests: a verdict that comes again acts again.
    ASSERT_TRUE(server_->Send("版本为最新版本是否否开播"));
    ASSERT_TRUE(test::PumpUntil([&] { return shown_ > 1; }));
    EXPECT_EQ(flag_, "否");
}

// Without framing, each read is a message: a verdict cut in two is two messages. Each piece is
// sent only once the one before has been read and handled, however slowly the client reads.
TEST_F(Session, ReplySplitOverTwoReadsIsTwoMessages) {
    Connect();
    TcpClient* client = (*form_)["客户1"].AsTcpClient();
    ASSERT_NE(client, nullptr);
    std::vector<std::string>& reads = reads_;
    client->onDataArrival = [this, handle = client->onDataArrival](const std::string& bytes) {
        handle(bytes);
        reads_.push_back(bytes);
    };
    const auto sendAndAwaitRead = [&](const std::string& piece) {
        const size_t count = reads.size();
        ASSERT_TRUE(server_->Send(piece));
        ASSERT_TRUE(test::PumpUntil([&] { return reads.size() > count; }, 10000)) << piece;
    };

    ASSERT_NO_FATAL_FAILURE(sendAndAwaitRead("ip被"));
    ASSERT_NO_FATAL_FAILURE(sendAndAwaitRead("封"));
    EXPECT_EQ(reads, (std::vector<std::string>{"ip被", "封"}));
    EXPECT_TRUE(seam_.Boxes().empty());
    EXPECT_TRUE(seam_.Exits().empty());

    // The flag's end marker came with the second read: the first read is a current verdict
    // with an empty flag, the second read alone is no verdict.
    ASSERT_NO_FATAL_FAILURE(sendAndAwaitRead("版本为最新版本是否是"));
    ASSERT_TRUE(test::PumpUntil([&] { return shown_ > 0; }));
    ASSERT_NO_FATAL_FAILURE(sendAndAwaitRead("开播"));
    EXPECT_EQ(reads.size(), 4u);
    EXPECT_EQ(flagStores_, 1) << "the second read was taken for a verdict";
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(flag_, "");
}

TEST_F(Session, OneMebibyteOfDataKeepsTheWindowsRunning) {
    Connect();
    std::string junk(1 << 20, 'a');
    for (size_t i = 0; i < junk.size(); i += 5) junk[i] = static_cast<char>(0xB0 + i % 11);
    ASSERT_TRUE(server_->Send(junk));
    // While it is read, the UI thread still answers other threads.
    std::atomic<bool> answered{false};
    std::thread other([&] { Toolkit::RunOnUi([&] { answered = true; }); });
    EXPECT_TRUE(test::PumpUntil([&] { return answered.load(); }, 10000));
    other.join();
    Settle(500);
    EXPECT_TRUE(seam_.Boxes().empty());
    EXPECT_FALSE(form_->Visible());
    ASSERT_TRUE(server_->Send("版本为最新版本是否是开播"));
    EXPECT_TRUE(test::PumpUntil([&] { return shown_ > 0; }, 10000));
}

// A burst of announcements while the acknowledgement's lookup lets events run: each arrival
// is acknowledged, no lookup runs inside another, and the newest announcement is the one shown.
TEST_F(Session, BurstOfAnnouncements) {
    Connect();
    const int kBurst = 60;
    // Sent from another thread while the UI thread runs, so that they arrive as many reads,
    // some of them during an acknowledgement's lookup.
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        for (int i = 0; i < kBurst; ++i) {
            std::string n = "公告到来新eia内容" + std::to_string(i) + "告sds标sdasds标题" + std::to_string(i) +
                            "题dsadas连sadsaahttp://n.example.com/" + std::to_string(i) + "接ewewaa";
            server_->Send(n);
            Sleep(3);
        }
        sent = true;
    });
    test::PumpUntil([&] { return sent.load(); }, 20000);
    sender.join();
    Settle(500);
    ASSERT_TRUE(server_->Send("公告到来新eia最后的内容告sds标sdasds最后题dsadas连sadsaa接ewewaa"));
    ASSERT_TRUE(test::PumpUntil([&] {
        return !shownNotices_.empty() && shownNotices_.back().title == "最后";
    }, 10000));
    ASSERT_TRUE(WaitServer([&](const std::string& r) { return Count(r, Ack()) == static_cast<size_t>(lookups_ - 1); }));
    Settle(300);
    std::string received = server_->Received();
    size_t acks = Count(received, Ack());
    EXPECT_GE(acks, 2u);
    EXPECT_LE(acks, static_cast<size_t>(kBurst + 1));
    // The report and the acknowledgements, nothing else and nothing torn.
    EXPECT_EQ(received.size(), Report().size() + acks * Ack().size());
    EXPECT_EQ(maxLookupDepth_, 1);
    ASSERT_FALSE(notices_.empty());
    EXPECT_EQ(notices_.back().content, "最后的内容");
    EXPECT_EQ(notices_.back().link, "");
}

TEST_F(Session, AnnouncementWithBytesThatAreNotGbk) {
    Connect();
    ASSERT_TRUE(server_->Send("公告到来新eia\xff\xff\x80告sds标sdasds\x81\x7f\xfe\xff题dsadas连sadsaa\xfe\xfe接ewewaa"));
    ASSERT_TRUE(test::PumpUntil([&] { return !shownNotices_.empty(); }));
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, "\x81\x7f\xfe\xff");
    EXPECT_EQ(notices_[0].link, "\xfe\xfe");
    ASSERT_TRUE(WaitServer([](const std::string& r) { return r == Report() + Ack(); }));
    EXPECT_TRUE(seam_.Urls().empty());
}

TEST_F(Session, HeartbeatOnEveryTickOfTimer3) {
    EXPECT_EQ((*form_)["时钟3"].Period(), 30000);
    Connect();
    (*form_)["时钟3"].SetPeriod(100);
    ASSERT_TRUE(WaitServer([](const std::string& r) { return Count(r, "心跳") >= 3; }));
    (*form_)["时钟3"].SetPeriod(0);
    Settle(200);
    std::string after = server_->Received().substr(Report().size());
    EXPECT_EQ(after.size(), Count(after, "心跳") * std::string("心跳").size());
}

TEST_F(Session, LostConnectionEndsTheProgramWithItsMessage) {
    Connect();
    form_->SetAlwaysOnTop(true);
    server_->Close();
    ASSERT_TRUE(test::PumpUntil([&] { return !seam_.Exits().empty(); }));
    ExpectEndedAsALostConnection();
}

// A service that stops reading while announcements keep coming, each acknowledged with a long
// location: the window keeps answering another thread's messages (the UI thread never waits
// for the peer), and the session ends as on a lost connection.
TEST_F(Session, StalledServiceKeepsTheWindowAnsweringAndEndsAsALostConnection) {
    struct StallLimit {
        StallLimit() { TcpClient::SetStallLimit(3000); }
        ~StallLimit() { TcpClient::SetStallLimit(TcpClient::kDefaultStallLimitMs); }
    } limit;
    Connect();
    form_->SetAlwaysOnTop(true);
    server_->SetReading(false);
    lookupLocation_ = std::string(2 << 20, 'x');

    const HWND window = form_->Handle();
    std::atomic<bool> stop{false}, stopped{false};
    std::atomic<int> asked{0}, unanswered{0};
    std::atomic<DWORD> slowest{0};
    std::thread prober([&] {
        while (!stop) {
            const DWORD t0 = GetTickCount();
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) ++unanswered;
            const DWORD took = GetTickCount() - t0;
            if (took > slowest) slowest = took;
            ++asked;
            Sleep(50);
        }
        stopped = true;
    });
    const DWORD start = GetTickCount();
    while (seam_.Exits().empty() && unanswered == 0 && GetTickCount() - start < 90000) {
        server_->Send(kNotice);
        test::PumpUntil([&] { return !seam_.Exits().empty(); }, 200);
    }
    // The prober's last question is answered before it is waited for.
    stop = true;
    test::PumpUntil([&] { return stopped.load(); }, 10000);
    prober.join();

    ExpectEndedAsALostConnection();
    EXPECT_GT(asked, 0);
    EXPECT_EQ(unanswered, 0);
    EXPECT_LT(slowest, 3000u);
    server_->SetReading(true);
}

TEST_F(Session, FailedConnectionEndsTheProgramWithItsMessage) {
    // Nothing listens on the session port of this address.
    StartServiceSession(*form_);
    ASSERT_TRUE(test::PumpUntil([&] { return !seam_.Exits().empty(); }, 10000));
    std::vector<test::ShownBox> boxes = seam_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "服务器连接失败 请稍候重试！");
    EXPECT_EQ(boxes[0].caption, "信息：");
    EXPECT_EQ(boxes[0].style, kTaskModal);
    EXPECT_EQ(lookups_, 0);
    EXPECT_FALSE(form_->Visible());
}

// No thread for the version report: the session is not opened and ends as a failed
// connection does, with its message, not with the fatal-error box.
TEST_F(Session, VersionReportWithoutAThreadIsAFailedConnection) {
    server_ = std::make_unique<test::SessionServer>();
    ASSERT_TRUE(server_->Listening());
    Toolkit::FailNextThreadStarts(1);
    StartServiceSession(*form_);
    std::vector<test::ShownBox> boxes = seam_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "服务器连接失败 请稍候重试！");
    EXPECT_EQ(boxes[0].style, kTaskModal);
    EXPECT_EQ(seam_.Exits(), std::vector<int>{0});
    EXPECT_FALSE(server_->WaitAccepted(1, 1000));
    EXPECT_EQ(lookups_, 0);
}

// No thread for the window's building after the current verdict: it is built on the UI thread
// once the reply handler has returned, and the window is shown all the same.
TEST_F(Session, CurrentVerdictWithoutAThreadStillShowsTheWindow) {
    Connect();
    Toolkit::FailNextThreadStarts(1);
    HandleServiceData(*form_, "版本为最新版本是否是开播");
    EXPECT_EQ(shown_, 0);
    ASSERT_TRUE(test::PumpUntil([&] { return shown_ > 0; }));
    EXPECT_EQ(shownThread_, GetCurrentThreadId());
    EXPECT_TRUE(form_->Visible());
    EXPECT_TRUE(seam_.Boxes().empty());
    EXPECT_TRUE(seam_.Exits().empty());
    // Over the socket as well, for a declined optional update.
    Toolkit::FailNextThreadStarts(1);
    seam_.Answer(IDNO);
    ASSERT_TRUE(server_->Send("是否更新内容x更新"));
    ASSERT_TRUE(test::PumpUntil([&] { return shown_ > 1; }));
    EXPECT_EQ(shownThread_, GetCurrentThreadId());
    EXPECT_EQ(seam_.Boxes().size(), 1u);
    EXPECT_TRUE(seam_.Exits().empty());
}

TEST(OpenWebAddress, OnlyWebUrlsReachTheShell) {
    test::RecordingSeam seam;
    EXPECT_TRUE(OpenWebAddress("http://a.example.com/"));
    EXPECT_FALSE(OpenWebAddress(""));
    EXPECT_FALSE(OpenWebAddress("cmd.exe /c calc"));
    EXPECT_FALSE(OpenWebAddress("file:///C:/Windows/notepad.exe"));
    EXPECT_EQ(seam.Urls(), std::vector<std::string>{"http://a.example.com/"});
}

}  // namespace
}  // namespace jc
