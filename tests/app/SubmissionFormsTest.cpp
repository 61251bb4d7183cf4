// The feedback and program-request forms on a real window built from their rows: the checks
// in their order, the submit buttons clicked with the real pointer, the key that submits, the
// bytes a loopback peer on the submission port receives, the answers the service gives, an
// answer surviving a clock that rewrites the window's label every tick, the failed connection,
// and a sender that outlives its window.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/SubmissionForms.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackServer.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"

namespace jc {
namespace {

using test::PumpUntil;

constexpr int kSubmitPort = 5200;
constexpr unsigned kErrorBox = MB_TOPMOST | MB_ICONERROR | MB_TASKMODAL;  // 262160, task-modal
constexpr unsigned kPlainBox = MB_TOPMOST | MB_TASKMODAL;                 // 262144, task-modal
const char kIp[] = "203.0.113.9";
const char kLocation[] = "广东省深圳市";

// The settings window as far as the forms need it: their rows, and the clock's label 标签1
// with a clock that rewrites it far more often than the window's own once a second.
class FormsWindow : public Form {
public:
    FormsWindow() : Form(Layout()) {}
    static FormLayout Layout() {
        FormLayout f;
        f.name = "表单测试窗口";
        f.caption = "系统设置";
        f.left = 60;
        f.top = 60;
        f.width = 364;
        f.height = 487;
        f.visible = true;
        f.controls = SubmissionFormRows();
        f.controls.push_back({"标签1", ControlKind::Label, "", 22, 8, 104, 24, "", false});
        f.controls.push_back({"时钟1", ControlKind::Timer, "", 0, 0, 0, 0, "0"});
        return f;
    }
    void OnCreated() override {
        forms = std::make_unique<SubmissionForms>(*this);
        (*this)["时钟1"].onTick = [this] {
            ++clockTicks;
            (*this)["标签1"].SetText(std::to_string(clockTicks % 60) + std::to_string(clockTicks % 7));
        };
    }
    void OnWillDestroy() override { forms.reset(); }

    std::unique_ptr<SubmissionForms> forms;
    int clockTicks = 0;
};

// The threads of this process, by id.
std::set<DWORD> ThreadsOfThisProcess() {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    for (BOOL more = Thread32First(snapshot, &t); more; more = Thread32Next(snapshot, &t))
        if (t.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(t.th32ThreadID);
    CloseHandle(snapshot);
    return ids;
}

POINT CentreOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The whole message as the service reads it, spelled out here from its parts.
std::string Expected(const std::string& lead, const std::string& a, const std::string& b, const std::string& c) {
    return lead + "{" + a + "}<" + b + ">《" + c + "》ip(" + kIp + ")" + kLocation + "地址";
}
const char kFeedbackLead[] = "内容发聩dsadsadasdsadazcx";
const char kRequestLead[] = "节目申请sdsandfkjasd";
const char kErrorLead[] = "节目报错sdsandfkjasd";

bool Complete(const std::string& got) {
    const std::string end = "地址";
    return got.size() >= end.size() && got.compare(got.size() - end.size(), end.size(), end) == 0;
}

class SubmissionFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Deployment();
        ASSERT_TRUE(http_.Listening());
        const std::string body = std::string("var returnCitySN = {\"cip\": \"") + kIp +
                                 "\", \"cid\": \"440300\", \"cname\": \"" + kLocation + "\"};";
        http_.ReplyWith(test::OkReply(body));
        DeploymentSettings d = saved_;
        d.ipLocationHost = "127.0.0.1:" + std::to_string(http_.Port());
        // A loopback address of this test's own, so that the fixed submission port is free there.
        for (int i = 1; i < 40 && !peer_; ++i) {
            host_ = "127.0.52." + std::to_string(i);
            auto p = std::make_unique<test::LoopbackServer>(test::ListenOn{host_, kSubmitPort, true, false});
            if (p->Listening()) peer_ = std::move(p);
        }
        ASSERT_TRUE(peer_) << "no loopback address with the submission port free";
        d.serviceHost = host_;
        SetDeployment(d);
        window_ = std::make_unique<FormsWindow>();
        ASSERT_TRUE(window_->Create());
        SetForegroundWindow(window_->Handle());
        PumpUntil([&] { return IsWindowVisible(window_->Handle()) != FALSE; }, 5000);
    }
    void TearDown() override {
        window_.reset();
        peer_.reset();
        SetDeployment(saved_);
    }

    Control& C(const char* name) { return (*window_)[name]; }
    SubmissionForms& Forms() { return *window_->forms; }
    // A click with the real pointer; the button goes up only once the control has taken the
    // press (a press lost on its way is pressed again).
    void Click(const char* name) {
        HWND h = C(name).Handle();
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(test::MovePointer(CentreOf(h))) << name;
            Press(MOUSEEVENTF_LEFTDOWN);
            const bool taken = PumpUntil(
                [&] { return GetCapture() == h || (SendMessageW(h, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }, 3000);
            Press(MOUSEEVENTF_LEFTUP);
            PumpUntil([] { return false; }, 30);
            if (taken) return;
        }
        FAIL() << name << " never took the pointer's press";
    }
    static void Press(DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        SendInput(1, &in, sizeof(INPUT));
    }
    // Answers every complete submission whose message starts with lead.
    void AnswerWith(const std::string& lead, const std::string& answer) {
        peer_->SetHandler([lead, answer](test::LoopbackServer& s, int i, const std::string& got) {
            if (Complete(got) && got.compare(0, lead.size(), lead) == 0) s.Send(i, answer);
            return test::LoopbackServer::After::KeepReading;
        });
    }
    void Fill(const char* a, const std::string& va, const char* b, const std::string& vb, const char* c,
              const std::string& vc) {
        C(a).SetText(va);
        C(b).SetText(vb);
        C(c).SetText(vc);
    }
    void FillFeedback(const std::string& name, const std::string& mail, const std::string& text) {
        Fill("编辑框_称呼", name, "编辑框_联系方式", mail, "编辑框_反馈内容", text);
    }
    void FillProgram(const std::string& name, const std::string& mail, const std::string& text) {
        Fill("编辑框_节目名称", name, "编辑框_邮箱", mail, "编辑框_附加内容", text);
    }
    // Waits, handling this (the UI) thread's messages meanwhile, as the sender needs them,
    // until connection i of the peer brought a whole message.
    bool Arrived(int i) {
        return PumpUntil([&] { return Complete(peer_->Received(i)); }, 20000);
    }
    bool WaitBoxes(size_t n, int ms = 20000) {
        return seam_.WaitFor([&] { return seam_.Boxes().size() >= n; }, ms);
    }

    test::RecordingSeam seam_;
    DeploymentSettings saved_;
    test::LoopbackHttpServer http_;
    std::string host_;
    std::unique_ptr<test::LoopbackServer> peer_;
    std::unique_ptr<FormsWindow> window_;
};

struct CheckCase {
    bool program;
    const char* name;
    const char* mail;
    const char* text;
    const char* box;  // nullptr: every check passes and the form is sent
};

TEST_F(SubmissionFormsTest, ChecksRunInOrderAndTheFirstFailingOneIsShown) {
    const CheckCase cases[] = {
        {false, "", "", "", "请输入您的称呼"},
        {false, "", "a@b", "内容", "请输入您的称呼"},
        {false, " ", "", "", "请输入您的邮箱"},
        {false, "张三", "abc", "", "请输入正确邮箱地址"},
        {false, "张三", " ", "内容", "请输入正确邮箱地址"},
        {false, "张三", "@", "", "请输入反馈内容 谢谢!"},
        // "丂" is 0x81 0x40 in GBK: its second byte is the byte of "@", but no "@" is typed.
        {false, "张三", "丂", "内容", "请输入正确邮箱地址"},
        {false, "张三", "a丂b.cn", "内容", "请输入正确邮箱地址"},
        {false, " ", "@", " ", nullptr},
        {true, "", "", "", "请输入节目名称"},
        {true, "", "x@y", "附加", "请输入节目名称"},
        {true, " ", "", "", "请输入邮箱地址"},
        {true, "节目", "xy.com", "", "请输入正确邮箱地址"},
        {true, "节目", "@", "", "请输入附加信息"},
        {true, "节目", "丂丂", "附加", "请输入正确邮箱地址"},
        {true, " ", "@", " ", nullptr},
    };
    int sent = 0;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(std::string(c.program ? "program: " : "feedback: ") + "[" + c.name + "][" + c.mail + "][" +
                     c.text + "]");
        const char* button = c.program ? "按钮_节目报错" : "按钮2";
        C("按钮2").SetText("确定");
        C("按钮_节目报错").SetText("确定");
        C("时钟2").SetPeriod(0);
        if (c.program)
            FillProgram(c.name, c.mail, c.text);
        else
            FillFeedback(c.name, c.mail, c.text);
        const size_t before = seam_.Boxes().size();
        Click(button);
        if (c.box) {
            ASSERT_TRUE(WaitBoxes(before + 1));
            const test::ShownBox box = seam_.Boxes().back();
            EXPECT_EQ(box.text, c.box);
            EXPECT_EQ(box.caption, "错误");
            EXPECT_EQ(box.style, kErrorBox);
            EXPECT_EQ(C(button).Text(), "确定");
            EXPECT_EQ(C("时钟2").Period(), 0);
            continue;
        }
        // Sent: the button shows the form under way, the poll runs, the peer gets the message.
        const std::string underWay = c.program ? "正在提交." : "正在反馈.";
        ASSERT_TRUE(PumpUntil([&] { return C(button).Text() == underWay; }, 10000)) << C(button).Text();
        EXPECT_EQ(C("时钟2").Period(), 1000);
        ++sent;
                ASSERT_TRUE(Arrived(sent - 1));
        EXPECT_EQ(peer_->Received(sent - 1), Expected(c.program ? kErrorLead : kFeedbackLead, c.name, c.mail, c.text));
        EXPECT_EQ(seam_.Boxes().size(), before);
    }
    EXPECT_EQ(sent, 2);
    // Nothing failing a check was sent.
    EXPECT_EQ(peer_->Accepted(), 2);
}

// The submit key (code 30) in the feedback text and on the program button submits; Enter does not.
TEST_F(SubmissionFormsTest, KeyThirtySubmitsFromTheFeedbackTextAndTheProgramButton) {
    struct KeyCase {
        const char* target;
        WORD key;
        const char* box;  // nullptr: no submission
    } cases[] = {
        {"编辑框_反馈内容", VK_RETURN, nullptr},
        {"编辑框_反馈内容", 30, "请输入您的称呼"},
        {"按钮_节目报错", VK_RETURN, nullptr},
        {"按钮_节目报错", 30, "请输入节目名称"},
    };
    std::atomic<int> keys{0};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " key " + std::to_string(c.key));
        // Watch the key arrive, then pass it to the forms' own handler.
        auto handler = C(c.target).onKeyPress;
        C(c.target).onKeyPress = [&keys, handler, c](int key) {
            if (key == c.key) ++keys;
            if (handler) handler(key);
        };
        // A click on the program button would submit it: give it the focus as Tab would.
        if (std::string(c.target) == "按钮_节目报错") {
            SetFocus(C(c.target).Handle());
        } else {
            Click(c.target);
        }
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == C(c.target).Handle(); }, 5000));
        const size_t before = seam_.Boxes().size();
        const int seen = keys;
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = c.key;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
        ASSERT_TRUE(PumpUntil([&] { return keys > seen; }, 5000)) << "the key never reached the control";
        PumpUntil([] { return false; }, 100);
        if (c.box) {
            ASSERT_TRUE(WaitBoxes(before + 1));
            EXPECT_EQ(seam_.Boxes().back().text, c.box);
        } else {
            EXPECT_EQ(seam_.Boxes().size(), before);
        }
        C(c.target).onKeyPress = handler;
    }
    EXPECT_EQ(peer_->Accepted(), 0);
}

struct AnswerCase {
    const char* title;
    bool feedback, request, program;  // which forms are sent; request: 节目申请 chosen
    const char* answer;               // what the service answers the last form sent
    const char* box;                  // nullptr: not recognised
    const char* feedbackButton;
    const char* programButton;
};

TEST_F(SubmissionFormsTest, AnswersArePolledByTheirWholeText) {
    const AnswerCase cases[] = {
        {"feedback", true, false, false, "内容反馈成功", "反馈成功  谢谢", "确定.", "确定"},
        {"request", false, true, true, "申请节目成功", "申请节目成功", "确定", "确定."},
        {"error report", false, false, true, "节目报错成功", "节目报错成功", "确定", "确定."},
        {"refused", true, false, true, "ip禁止", "你的ip已被封", "确定.", "确定."},
        {"text around", true, false, false, "感谢内容反馈成功了", nullptr, "正在反馈.", "确定"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.title);
        window_ = std::make_unique<FormsWindow>();
        ASSERT_TRUE(window_->Create());
        peer_->SetHandler(nullptr);
        const int accepted = peer_->Accepted();
        const size_t boxes = seam_.Boxes().size();
        int sent = 0;
        if (c.feedback) {
            FillFeedback("李四", "li@example.cn", "画面卡顿");
            if (!c.program) AnswerWith(kFeedbackLead, c.answer);
            Click("按钮2");
            ++sent;
            ASSERT_TRUE(Arrived(accepted));
            EXPECT_EQ(peer_->Received(accepted), Expected(kFeedbackLead, "李四", "li@example.cn", "画面卡顿"));
        }
        if (c.program) {
            FillProgram("新闻联播", "wang@example.cn", c.request ? "请加上" : "没有声音");
            if (c.request) Click("单选框_节目申请");
            const char* lead = c.request ? kRequestLead : kErrorLead;
            AnswerWith(lead, c.answer);
            Click("按钮_节目报错");
            ++sent;
            ASSERT_TRUE(Arrived(accepted + sent - 1));
            EXPECT_EQ(peer_->Received(accepted + sent - 1),
                      Expected(lead, "新闻联播", "wang@example.cn", c.request ? "请加上" : "没有声音"));
        }
        // The answer is held once it arrived; count the polls from then on.
        ASSERT_TRUE(PumpUntil([&] { return Forms().HeldAnswer() == c.answer; }, 20000));
        std::atomic<int> polls{0};
        auto poll = C("时钟2").onTick;
        C("时钟2").onTick = [&polls, poll] {
            ++polls;
            poll();
        };
        if (c.box) {
            ASSERT_TRUE(WaitBoxes(boxes + 1));
            const test::ShownBox box = seam_.Boxes().back();
            EXPECT_EQ(box.text, c.box);
            EXPECT_EQ(box.caption, "信息：");
            EXPECT_EQ(box.style, kPlainBox);
            EXPECT_EQ(C("时钟2").Period(), 0);
            EXPECT_EQ(Forms().HeldAnswer(), "等待信息");
        } else {
            ASSERT_TRUE(PumpUntil([&] { return polls >= 2; }, 20000));
            EXPECT_EQ(seam_.Boxes().size(), boxes);
            EXPECT_EQ(C("时钟2").Period(), 1000);
            EXPECT_EQ(Forms().HeldAnswer(), c.answer);
        }
        EXPECT_EQ(C("按钮2").Text(), c.feedbackButton);
        EXPECT_EQ(C("按钮_节目报错").Text(), c.programButton);
        EXPECT_EQ(seam_.Boxes().size(), boxes + (c.box ? 1 : 0));
    }
}

TEST_F(SubmissionFormsTest, AnAnswerSurvivesAClockThatRewritesTheLabelEveryTick) {
    C("时钟1").SetPeriod(20);
    AnswerWith(kFeedbackLead, "内容反馈成功");
    FillFeedback("赵六", "@", "好");
    Click("按钮2");
    ASSERT_TRUE(PumpUntil([&] { return Forms().HeldAnswer() == "内容反馈成功"; }, 20000));
    const int ticksAtArrival = window_->clockTicks;
    ASSERT_TRUE(WaitBoxes(1));
    EXPECT_EQ(seam_.Boxes()[0].text, "反馈成功  谢谢");
    EXPECT_GT(window_->clockTicks, ticksAtArrival) << "the clock never ticked between the answer and the poll";
    EXPECT_EQ(C("按钮2").Text(), "确定.");
    // The clock's label is the clock's: no answer and no "等待信息" written there.
    EXPECT_NE(C("标签1").Text(), "内容反馈成功");
    EXPECT_NE(C("标签1").Text(), "等待信息");
}

TEST_F(SubmissionFormsTest, AFailedConnectionShowsItsBoxAndPutsTheButtonBack) {
    for (bool program : {false, true}) {
        SCOPED_TRACE(program ? "program" : "feedback");
        window_ = std::make_unique<FormsWindow>();
        ASSERT_TRUE(window_->Create());
        peer_.reset();  // nothing listens on the submission port any more
        const size_t boxes = seam_.Boxes().size();
        if (program) {
            FillProgram("节目", "a@b", "x");
            Click("按钮_节目报错");
        } else {
            FillFeedback("名", "a@b", "x");
            Click("按钮2");
        }
        const char* button = program ? "按钮_节目报错" : "按钮2";
        ASSERT_TRUE(WaitBoxes(boxes + 1));
        const test::ShownBox box = seam_.Boxes().back();
        EXPECT_EQ(box.text, "链接服务器失败 请稍候重试！");
        EXPECT_EQ(box.caption, "信息：");
        EXPECT_EQ(box.style, kPlainBox);
        ASSERT_TRUE(PumpUntil([&] { return C(button).Text() == "确定"; }, 10000)) << C(button).Text();
        // The poll goes on: an answer may still come.
        EXPECT_EQ(C("时钟2").Period(), 1000);
    }
}

// A second submission closes the first connection before it opens its own.
TEST_F(SubmissionFormsTest, ASecondSubmissionClosesTheEarlierConnection) {
    FillFeedback("甲", "a@b", "一");
    Click("按钮2");
    ASSERT_TRUE(Arrived(0));
    FillProgram("乙", "c@d", "二");
    Click("按钮_节目报错");
    ASSERT_TRUE(Arrived(1));
    EXPECT_TRUE(PumpUntil([&] { return peer_->WaitPeerClosed(0, 0); }, 10000));
    EXPECT_EQ(peer_->Received(1), Expected(kErrorLead, "乙", "c@d", "二"));
}

// Two submissions in a row, the second connecting while the first has yet to send: each
// message reaches the service whole on a connection of its own, and no box is shown.
TEST_F(SubmissionFormsTest, TwoSubmissionsInARowBothReachTheService) {
    // Both senders are held at the address lookup until both have asked for it.
    std::atomic<int> lookups{0};
    const std::string body = std::string("var returnCitySN = {\"cip\": \"") + kIp + "\", \"cname\": \"" + kLocation + "\"};";
    http_.SetScript([&lookups, body](test::HttpConnection& conn, const std::string&) {
        ++lookups;
        const DWORD until = GetTickCount() + 20000;
        while (lookups < 2 && static_cast<int>(until - GetTickCount()) > 0) Sleep(5);
        conn.Send(test::OkReply(body));
    });
    FillFeedback("甲", "a@b", "一");
    FillProgram("乙", "c@d", "二");
    Click("按钮2");
    Click("按钮_节目报错");
    ASSERT_TRUE(PumpUntil([&] { return lookups >= 2; }, 20000));
    // This (the UI) thread handles no messages now: a sender that has connected waits for it
    // to read the form's fields, so both connect before either sends.
    const DWORD until = GetTickCount() + 20000;
    while (peer_->Accepted() < 2 && static_cast<int>(until - GetTickCount()) > 0) Sleep(10);
    ASSERT_EQ(peer_->Accepted(), 2);
    ASSERT_TRUE(PumpUntil([&] { return Complete(peer_->Received(0)) && Complete(peer_->Received(1)); }, 20000))
        << "[" << peer_->Received(0) << "] [" << peer_->Received(1) << "]";
    const std::vector<std::string> want = {Expected(kFeedbackLead, "甲", "a@b", "一"),
                                           Expected(kErrorLead, "乙", "c@d", "二")};
    std::vector<std::string> got = {peer_->Received(0), peer_->Received(1)};
    if (got[0] != want[0]) std::swap(got[0], got[1]);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(seam_.Boxes().empty());
    EXPECT_EQ(C("按钮2").Text(), "正在反馈.");
    EXPECT_EQ(C("按钮_节目报错").Text(), "正在提交.");
}

// A listener whose queue of connections is full: the kernel drops further connection requests,
// so a client's connect waits (retrying) until Open() starts taking the queue.
class StalledListener {
public:
    StalledListener(const std::string& host, int port) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<u_short>(port));
        a.sin_addr.s_addr = inet_addr(host.c_str());
        BOOL on = TRUE;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 0) != 0) return;
        // Fill the queue: with a backlog of 0 it holds one connection.
        filler_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ready_ = connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        taker_ = std::thread([this] {
            while (!open_ && !stop_) Sleep(10);
            if (stop_) return;
            for (;;) {
                SOCKET c = accept(listener_, nullptr, nullptr);
                if (c == INVALID_SOCKET) return;
                ++accepted_;
                // Read until the client closes, on this thread: one connection at a time is enough.
                char buf[256];
                while (recv(c, buf, sizeof buf, 0) > 0) {
                }
                closesocket(c);
                ++ended_;
            }
        });
    }
    ~StalledListener() {
        stop_ = true;
        closesocket(listener_);
        if (filler_ != INVALID_SOCKET) closesocket(filler_);
        if (taker_.joinable()) taker_.join();
    }
    bool Ready() const { return ready_; }
    // Takes the queue from now on; the filler is closed so that its reading ends.
    void Open() {
        if (open_.exchange(true)) return;
        closesocket(filler_);
        filler_ = INVALID_SOCKET;
    }
    int Accepted() const { return accepted_; }
    int Ended() const { return ended_; }

private:
    SOCKET listener_ = INVALID_SOCKET, filler_ = INVALID_SOCKET;
    bool ready_ = false;
    std::atomic<bool> open_{false}, stop_{false};
    std::atomic<int> accepted_{0}, ended_{0};
    std::thread taker_;
};

// The window closes while a sender waits in its connect: closing takes no wait for the connect,
// and the sender, once connected, finds the window gone and leaves without a word.
TEST_F(SubmissionFormsTest, ClosingTheWindowWhileASenderConnectsDoesNotWait) {
    peer_.reset();
    StalledListener stalled(host_, kSubmitPort);
    ASSERT_TRUE(stalled.Ready());
    std::atomic<bool> answered{false};
    const std::string body = std::string("var returnCitySN = {\"cip\": \"") + kIp + "\", \"cname\": \"x\"};";
    http_.SetScript([&answered, body](test::HttpConnection& conn, const std::string&) {
        conn.Send(test::OkReply(body));
        answered = true;
    });
    FillFeedback("丁", "a@b", "四");
    Click("按钮2");
    ASSERT_TRUE(PumpUntil([&] { return answered.load(); }, 20000));
    // From the lookup's answer to the connect is a moment's work; the connect then waits a
    // second or more for the kernel's first retry.
    PumpUntil([] { return false; }, 300);
    // Should closing wait for the connect, the queue is taken after a while so that the test
    // ends (the connect then succeeds on a retry).
    std::atomic<bool> closed{false};
    std::thread watchdog([&] {
        const DWORD until = GetTickCount() + 6000;
        while (!closed && static_cast<int>(until - GetTickCount()) > 0) Sleep(10);
        stalled.Open();
    });
    const DWORD t0 = GetTickCount();
    window_.reset();
    const DWORD took = GetTickCount() - t0;
    closed = true;
    watchdog.join();
    EXPECT_LT(took, 2500u) << "closing the window waited for the sender's connect";
    // The sender was indeed connecting: its connection comes once the queue is taken, and it
    // closes it again itself, showing nothing.
    EXPECT_TRUE(PumpUntil([&] { return stalled.Accepted() >= 2 && stalled.Ended() >= 2; }, 30000))
        << stalled.Accepted() << " accepted, " << stalled.Ended() << " ended";
    EXPECT_TRUE(seam_.Boxes().empty());
}

// The window goes while the sender still waits for the address lookup: the sender finds it
// gone and neither connects nor shows anything.
TEST_F(SubmissionFormsTest, ASenderOutlivingItsWindowLeavesItAlone) {
    std::atomic<bool> release{false}, answered{false};
    std::atomic<int> lookups{0};
    const std::string body = std::string("var returnCitySN = {\"cip\": \"") + kIp + "\", \"cname\": \"x\"};";
    http_.SetScript([&, body](test::HttpConnection& conn, const std::string&) {
        ++lookups;
        while (!release) Sleep(10);
        conn.Send(test::OkReply(body));
        answered = true;
    });
    const std::set<DWORD> earlier = ThreadsOfThisProcess();
    FillFeedback("丙", "a@b", "三");
    Click("按钮2");
    ASSERT_TRUE(PumpUntil([&] { return lookups > 0; }, 20000));
    // The threads started since the click, the sender among them, waiting for the lookup.
    std::vector<HANDLE> started;
    for (DWORD id : ThreadsOfThisProcess())
        if (!earlier.count(id))
            if (HANDLE h = OpenThread(SYNCHRONIZE, FALSE, id)) started.push_back(h);
    ASSERT_FALSE(started.empty()) << "no sender thread";
    window_.reset();
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return answered.load(); }, 10000));
    // The sender has gone as far as it goes once every thread started since the click has ended.
    EXPECT_TRUE(PumpUntil([&] {
        return std::all_of(started.begin(), started.end(),
                           [](HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; });
    }, 20000)) << "the sender did not end";
    for (HANDLE h : started) CloseHandle(h);
    EXPECT_EQ(peer_->Accepted(), 0);
    EXPECT_TRUE(seam_.Boxes().empty());
}

}  // namespace
}  // namespace jc
