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

const char kIp[] = "198.51.100.23";
const char kLocation[] = "四川省成都市";
const std::string kTopMost = std::to_string(MB_TOPMOST | MB_TASKMODAL);

// Places in the settings window (its skinned caption bar is 25 pixels high): the two group
// boxes, and each control's centre inside its box.
constexpr int kCaption = 25;
constexpr POINT kFeedbackBox{0, 144 + kCaption}, kProgramBox{175, 144 + kCaption};
struct Place {
    POINT box;
    int left, top, width, height;
};
const Place kName{kFeedbackBox, 63, 32, 80, 20}, kMail{kFeedbackBox, 63, 64, 80, 20},
    kText{kFeedbackBox, 63, 96, 104, 112}, kFeedbackButton{kFeedbackBox, 78, 224, 80, 32};
const Place kProgram{kProgramBox, 63, 32, 80, 20}, kProgramMail{kProgramBox, 65, 56, 80, 20},
    kExtra{kProgramBox, 63, 88, 104, 112}, kErrorRadio{kProgramBox, 17, 208, 80, 24},
    kRequestRadio{kProgramBox, 89, 208, 80, 24}, kProgramButton{kProgramBox, 62, 235, 80, 32};

// The text of a control of the client (asked of the control itself: an edit box's typed
// text is not its window's stored caption).
std::string TextOf(HWND h) {
    wchar_t buf[1024] = {};
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &got))
        return "(no answer)";
    return Gbk(std::wstring(buf, got));
}

std::wstring ClassOf(HWND h) {
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    return cls;
}

void Key(WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
}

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

    // Starts the client and opens its settings window with a click on "系统设置".
    void Open(const test::ClientSettings& settings) {
        ASSERT_TRUE(run_.Start(settings));
        HWND main = run_.WaitMainWindowShown();
        ASSERT_NE(main, nullptr);
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // "系统设置" is bar 2's fifth button.
        window_ = run_.ClickForWindow(main, test::CategoryButtonCentre(main, 2, 5), L"系统设置");
        ASSERT_NE(window_, nullptr);
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // Ready for the pointer: the first edit box is what a click there reaches, and the
        // client's thread has handled everything the opening queued.
        DWORD_PTR r = 0;
        ASSERT_TRUE(PumpUntil([&] { return ClassOf(At(kName)) == L"Edit"; }, 10000));
        ASSERT_TRUE(SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &r));
    }

    POINT Centre(const Place& p) {
        RECT r{};
        GetWindowRect(window_, &r);
        return {r.left + p.box.x + p.left + p.width / 2, r.top + p.box.y + p.top + p.height / 2};
    }
    // The client's control under a place, as the pointer finds it.
    HWND At(const Place& p) { return WindowFromPoint(Centre(p)); }
    HWND FocusOfClient() {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info) ? info.hwndFocus : nullptr;
    }
    HWND ActiveOfClient() {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info) ? info.hwndActive : nullptr;
    }
    // Clicks into an edit box and types the text with real key presses, one character each.
    void Type(const Place& p, const std::string& gbk) {
        HWND edit = At(p);
        ASSERT_EQ(ClassOf(edit), L"Edit");
        ASSERT_TRUE(test::ClickAt(Centre(p)));
        ASSERT_TRUE(PumpUntil([&] { return FocusOfClient() == edit; }, 10000))
            << "the keyboard focus is on a \"" << Gbk(ClassOf(FocusOfClient())) << "\" window captioned \""
            << TextOf(FocusOfClient()) << "\"; the active window is captioned \"" << TextOf(ActiveOfClient()) << "\"";
        for (wchar_t ch : Wide(gbk)) {
            Key(0, ch, KEYEVENTF_UNICODE);
            Key(0, ch, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
        }
        ASSERT_TRUE(PumpUntil([&] { return TextOf(edit) == gbk; }, 20000)) << TextOf(edit);
    }
    void Click(const Place& p) { ASSERT_TRUE(test::ClickAt(Centre(p))); }
    bool WaitBoxes(size_t n, int ms = 30000) {
        return PumpUntil([&] { return run_.Records("box").size() >= n; }, ms);
    }
    bool WaitCaption(const Place& p, const std::string& caption, int ms = 20000) {
        HWND button = At(p);
        return PumpUntil([&] { return TextOf(button) == caption; }, ms);
    }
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
    HWND window_ = nullptr;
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
    EXPECT_EQ(TextOf(At(kProgramButton)), "确定");

    // A program request: its radio button chosen with the pointer.
    Type(kProgram, "新闻频道");
    Type(kProgramMail, "@");
    Type(kExtra, "请加上新闻频道");
    Click(kRequestRadio);
    test::MovePointer({0, 0});
    test::SaveScreenshot(window_, "submission_forms.png");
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
        EXPECT_TRUE(SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r));
        EXPECT_EQ(TextOf(At(kFeedbackButton)), "正在反馈.");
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
    EXPECT_EQ(TextOf(At(kFeedbackButton)), "确定");
    // Nothing listened where the submission went, and it went nowhere else: no second
    // connection to the session server, nothing of it on the session's own connection.
    EXPECT_TRUE(test::ConnectionRefused(host, 5200));
    EXPECT_EQ(session->Accepted(), 1);
    EXPECT_EQ(session->Received(0).find("节目"), std::string::npos) << session->Received(0);
    EXPECT_TRUE(run_.Running());
}

}  // namespace
}  // namespace jc
