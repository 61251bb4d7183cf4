// The feedback and program-request forms of the real client, as a viewer uses them: the
// settings window opened from the second category bar with the real pointer, the edit boxes
// filled with real key presses, the submit buttons and radio buttons clicked. What is sent
// must reach the reference service's store byte for byte, and its answers show their boxes
// and captions; a refused address and a submission port where nothing listens show theirs.
// A screenshot of the filled forms is saved beside this test program as submission_forms.png.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "SettingsForms.h"
#include "support/LoopbackServer.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "support/Screenshot.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::ClientRun;
using test::PumpUntil;
using namespace test::forms;

const char kIp[] = "198.51.100.23";
const char kLocation[] = "四川省成都市";
const std::string kTopMost = std::to_string(MB_TOPMOST | MB_TASKMODAL);

class SubmissionFormsOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ref_.Ping()) << "reference service: " << ref_.LastError();
        ASSERT_TRUE(ref_.Reset(true));
        ASSERT_TRUE(ref_.SetIpLocation(kIp, kLocation));
        ASSERT_TRUE(ref_.SetVerdictCurrent("否"));
        settings_ = test::RefServiceClientSettings(ref_.Ports().http);
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        ref_.Allow(kIp);
        ref_.Reset(true);
    }

    void Open(const test::ClientSettings& settings) { forms_.Open(settings); }
    void Type(const test::FormPlace& p, const std::string& gbk) { forms_.Type(p, gbk); }
    void Click(const test::FormPlace& p) { forms_.Click(p); }
    HWND At(const test::FormPlace& p) { return forms_.At(p); }
    bool WaitBoxes(size_t n, int ms = 30000) { return forms_.WaitBoxes(n, ms); }
    bool WaitCaption(const test::FormPlace& p, const std::string& caption) { return forms_.WaitCaption(p, caption); }

    static void ExpectBox(const test::SeamRecord& r, const std::string& text) {
        ASSERT_GE(r.fields.size(), 4u);
        EXPECT_EQ(r.fields[1], kTopMost);
        EXPECT_EQ(r.fields[2], "信息：");
        EXPECT_EQ(r.fields[3], text);
    }
    static std::string Message(const std::string& lead, const std::string& a, const std::string& b,
                               const std::string& c, const std::string& ip, const std::string& location) {
        return lead + "{" + a + "}<" + b + ">《" + c + "》ip(" + ip + ")" + location + "地址";
    }

    test::RefServiceControl ref_;
    test::ClientSettings settings_;
    ClientRun run_;
    test::SettingsForms forms_{run_};
};

TEST_F(SubmissionFormsOnScreen, FeedbackRequestAndErrorReportReachTheServiceAndAreAnswered) {
    Open(settings_);
    if (HasFatalFailure()) return;
    // Feedback.
    Type(kName, "王五");
    Type(kMail, "wang5@example.cn");
    Type(kText, "画面很清楚 谢谢");
    Click(kFeedbackButton);
    ASSERT_TRUE(WaitBoxes(1));
    ExpectBox(run_.Records("box")[0], "反馈成功  谢谢");
    EXPECT_TRUE(WaitCaption(kFeedbackButton, "确定."));
    EXPECT_EQ(test::ControlText(At(kProgramButton)), "确定");

    // A program request: its radio button chosen with the pointer.
    Type(kProgram, "新闻频道");
    Type(kProgramMail, "@");
    Type(kExtra, "请加上新闻频道");
    Click(kRequestRadio);
    test::MovePointer({0, 0});
    test::SaveScreenshot(forms_.Window(), "submission_forms.png");
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(At(kRequestRadio), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 10000));
    Click(kProgramButton);
    ASSERT_TRUE(WaitBoxes(2));
    ExpectBox(run_.Records("box")[1], "申请节目成功");
    EXPECT_TRUE(WaitCaption(kProgramButton, "确定."));

    // An error report on the same program, back on the other radio button.
    Click(kErrorRadio);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(At(kErrorRadio), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 10000));
    Click(kProgramButton);
    ASSERT_TRUE(WaitBoxes(3));
    ExpectBox(run_.Records("box")[2], "节目报错成功");
    EXPECT_TRUE(WaitCaption(kProgramButton, "确定."));

    const std::vector<test::RefSubmission> stored = ref_.Submissions();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].kind, "feedback");
    EXPECT_EQ(stored[0].message, Message("内容发聩dsadsadasdsadazcx", "王五", "wang5@example.cn", "画面很清楚 谢谢",
                                         kIp, kLocation));
    EXPECT_EQ(stored[0].answer, "内容反馈成功");
    EXPECT_EQ(stored[1].kind, "request");
    EXPECT_EQ(stored[1].message, Message("节目申请sdsandfkjasd", "新闻频道", "@", "请加上新闻频道", kIp, kLocation));
    EXPECT_EQ(stored[1].answer, "申请节目成功");
    EXPECT_EQ(stored[2].kind, "error");
    EXPECT_EQ(stored[2].message, Message("节目报错sdsandfkjasd", "新闻频道", "@", "请加上新闻频道", kIp, kLocation));
    EXPECT_EQ(stored[2].answer, "节目报错成功");
    EXPECT_EQ(run_.Records("box").size(), 3u);
    EXPECT_TRUE(run_.Running());
}

TEST_F(SubmissionFormsOnScreen, ARefusedAddressIsToldSoAndBothButtonsReadAnswered) {
    Open(settings_);
    if (HasFatalFailure()) return;
    // Refused only now: the session's own report went through.
    ASSERT_TRUE(ref_.Refuse(kIp));
    Type(kName, "a");
    Type(kMail, "a@b");
    Type(kText, "c");
    Click(kFeedbackButton);
    ASSERT_TRUE(WaitBoxes(1));
    ExpectBox(run_.Records("box")[0], "你的ip已被封");
    EXPECT_TRUE(WaitCaption(kFeedbackButton, "确定."));
    EXPECT_TRUE(WaitCaption(kProgramButton, "确定."));
    const std::vector<test::RefSubmission> stored = ref_.Submissions();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].answer, "ip禁止");
    EXPECT_TRUE(run_.Running());
}

// Answers the client does not know (bytes of no answer, a known answer with more behind it,
// zero bytes in front of one): no box, the button stays under way, the window answers, and a
// real answer afterwards is still taken.
TEST_F(SubmissionFormsOnScreen, AnswersItDoesNotKnowShowNothing) {
    Open(settings_);
    if (HasFatalFailure()) return;
    const std::vector<std::string> garbage = {
        std::string("\x81\xff\xfe garbage", 11),
        "内容反馈成功了吗",
        std::string("\0内容反馈成功", 13),
    };
    size_t stored = 0;
    for (const std::string& answer : garbage) {
        SCOPED_TRACE(test::RefServiceControl::Hex(answer));
        ASSERT_TRUE(ref_.Command("SUBMIT-ANSWER " + test::RefServiceControl::Hex(answer)).ok);
        if (stored == 0) {
            Type(kName, "a");
            Type(kMail, "a@b");
            Type(kText, "c");
        }
        Click(kFeedbackButton);
        ASSERT_TRUE(PumpUntil([&] { return ref_.Submissions().size() == stored + 1; }, 30000));
        ++stored;
        // The answer went out when the submission was stored; the client looks for an answer
        // once a second: three of its looks later nothing has come of it.
        DWORD_PTR r = 0;
        EXPECT_FALSE(WaitBoxes(1, 3500));
        EXPECT_TRUE(SendMessageTimeoutW(forms_.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r));
        EXPECT_EQ(test::ControlText(At(kFeedbackButton)), "正在反馈.");
        EXPECT_EQ(ref_.Submissions().back().answer, answer);
    }
    // The real answer is still recognised.
    ASSERT_TRUE(ref_.Command("SUBMIT-ANSWER off").ok);
    Click(kFeedbackButton);
    ASSERT_TRUE(WaitBoxes(1));
    ExpectBox(run_.Records("box")[0], "反馈成功  谢谢");
    EXPECT_TRUE(run_.Running());
}

// A session service of the test's own on an address where nothing listens on the submission
// port: the session starts as usual, the submission cannot connect.
TEST_F(SubmissionFormsOnScreen, ASubmissionPortWhereNothingListensShowsTheFailureAndTheIdleCaption) {
    std::unique_ptr<test::LoopbackServer> session;
    std::string host;
    for (int i = 1; i < 40 && !session; ++i) {
        host = "127.0.53." + std::to_string(i);
        auto s = std::make_unique<test::LoopbackServer>(test::ListenOn{host, 52000, true, false});
        if (s->Listening()) session = std::move(s);
    }
    ASSERT_TRUE(session);
    session->SetHandler([](test::LoopbackServer& s, int i, const std::string& got) {
        if (got.find("省份") != std::string::npos) s.Send(i, "版本为最新版本是否否开播");
        return test::LoopbackServer::After::KeepReading;
    });
    test::ClientSettings settings = settings_;
    settings.serviceHost = host;
    Open(settings);
    if (HasFatalFailure()) return;
    Type(kProgram, "频道");
    Type(kProgramMail, "x@y");
    Type(kExtra, "z");
    Click(kProgramButton);
    ASSERT_TRUE(WaitBoxes(1));
    ExpectBox(run_.Records("box")[0], "链接服务器失败 请稍候重试！");
    EXPECT_TRUE(WaitCaption(kProgramButton, "确定"));
    EXPECT_EQ(test::ControlText(At(kFeedbackButton)), "确定");
    // Nothing listened where the submission went, and it went nowhere else: no second
    // connection to the session server, nothing of it on the session's own connection.
    EXPECT_TRUE(test::ConnectionRefused(host, 5200));
    EXPECT_EQ(session->Accepted(), 1);
    EXPECT_EQ(session->Received(0).find("节目"), std::string::npos) << session->Received(0);
    EXPECT_TRUE(run_.Running());
}

}  // namespace
}  // namespace jc
