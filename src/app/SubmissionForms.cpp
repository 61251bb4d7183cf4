#include "app/SubmissionForms.h"

#include <windows.h>

#include <functional>
#include <mutex>

#include "base/ServiceProtocol.h"
#include "shell/Deployment.h"
#include "shell/Form.h"
#include "shell/MessageBoxStyles.h"
#include "shell/TcpClient.h"
#include "shell/Toolkit.h"
#include "web/IpLocation.h"

namespace jc {

namespace {

constexpr int kSubmitPort = 5200;
constexpr int kPollMs = 1000;
// The key code that submits a form from its text box or its button (Enter does not).
constexpr int kSubmitKey = 30;

const char kIdle[] = "确定";
const char kAnswered[] = "确定.";
const char kFeedbackUnderWay[] = "正在反馈.";
const char kProgramUnderWay[] = "正在提交.";
const char kWaiting[] = "等待信息";
const char kConnectFailed[] = "链接服务器失败 请稍候重试！";

const char kFeedbackButton[] = "按钮2";
const char kProgramButton[] = "按钮_节目报错";
const char kPollTimer[] = "时钟2";
const char kClient[] = "客户1";

// The first check a form fails, as the message its box shows; "" when every check passes.
// Empty means exactly empty (blanks are text), and an address needs nothing but an "@".
struct Check {
    const char* field;
    bool address;  // also needs an "@"
    const char* whenEmpty;
};

const char kNoAt[] = "请输入正确邮箱地址";

const Check kFeedbackChecks[] = {
    {"编辑框_称呼", false, "请输入您的称呼"},
    {"编辑框_联系方式", true, "请输入您的邮箱"},
    {"编辑框_反馈内容", false, "请输入反馈内容 谢谢!"},
};

const Check kProgramChecks[] = {
    {"编辑框_节目名称", false, "请输入节目名称"},
    {"编辑框_邮箱", true, "请输入邮箱地址"},
    {"编辑框_附加内容", false, "请输入附加信息"},
};

template <size_t N>
std::string FirstFailure(Form& form, const Check (&checks)[N]) {
    for (const Check& c : checks) {
        const std::string text = form[c.field].Text();
        if (text.empty()) return c.whenEmpty;
        if (c.address && text.find('@') == std::string::npos) return kNoAt;
    }
    return "";
}

}  // namespace

struct SubmissionForms::State {
    // Guards form and the window's client while a sender connects or sends on it; the window
    // clears form under it before its controls go. Never held while waiting for the UI thread.
    std::mutex m;
    Form* form = nullptr;
    // The service's answer (UI thread only).
    std::string answer;

    // Runs fn on the UI thread with the window, if it is still there; false when it is gone.
    bool OnUi(const std::function<void(Form&)>& fn) {
        bool alive = false;
        Toolkit::RunOnUi([&] {
            Form* f = nullptr;
            {
                std::lock_guard<std::mutex> lock(m);
                f = form;
            }
            if (!f) return;
            alive = true;
            fn(*f);
        });
        return alive;
    }

    TcpClient* ClientLocked() {
        Control* c = form ? form->Find(kClient) : nullptr;
        return c ? c->AsTcpClient() : nullptr;
    }

    // Connects the window's client to the submission port, closing an earlier connection
    // first. False when the window is gone or the service cannot be reached.
    enum class Reached { Yes, No, WindowGone };
    Reached Connect() {
        std::lock_guard<std::mutex> lock(m);
        TcpClient* client = ClientLocked();
        if (!form) return Reached::WindowGone;
        if (!client) return Reached::No;
        client->Close();
        return client->Connect(Deployment().serviceHost, kSubmitPort) ? Reached::Yes : Reached::No;
    }

    void Send(const std::string& message) {
        std::lock_guard<std::mutex> lock(m);
        if (TcpClient* client = ClientLocked()) client->Send(message);
    }
};

namespace {

using StatePtr = std::shared_ptr<SubmissionForms::State>;

// Connects; on failure tells the user and gives the form's button its idle caption back.
// The polling timer is left running: an answer may still come on an earlier connection.
bool ConnectOrTell(SubmissionForms::State& s, const char* button) {
    switch (s.Connect()) {
        case SubmissionForms::State::Reached::Yes:
            return true;
        case SubmissionForms::State::Reached::WindowGone:
            return false;
        case SubmissionForms::State::Reached::No:
            break;
    }
    Toolkit::MsgBox(kConnectFailed, kBoxTopMost);
    s.OnUi([button](Form& f) { f[button].SetText(kIdle); });
    return false;
}

void FeedbackSender(const StatePtr& s) {
    std::string location;
    const std::string ip = QueryPublicIpLocation(location);
    if (!ConnectOrTell(*s, kFeedbackButton)) return;
    std::string message;
    if (!s->OnUi([&](Form& f) {
            message = FeedbackMessage(f["编辑框_称呼"].Text(), f["编辑框_联系方式"].Text(),
                                      f["编辑框_反馈内容"].Text(), ip, location);
        }))
        return;
    s->Send(message);
}

void ProgramSender(const StatePtr& s) {
    std::string location;
    const std::string ip = QueryPublicIpLocation(location);
    if (!ConnectOrTell(*s, kProgramButton)) return;
    std::string message;
    if (!s->OnUi([&](Form& f) {
            // Unless a request is asked for, the form reports an error on a program.
            const bool request = f["单选框_节目申请"].Checked();
            message = ProgramMessage(request, f["编辑框_节目名称"].Text(), f["编辑框_邮箱"].Text(),
                                     f["编辑框_附加内容"].Text(), ip, location);
        }))
        return;
    s->Send(message);
}

// Checks a form and, when it passes, shows it under way and starts its sender.
template <size_t N>
void Submit(const StatePtr& s, const Check (&checks)[N], const char* button, const char* underWay,
            void (*sender)(const StatePtr&)) {
    Form* f = s->form;
    if (!f) return;
    const std::string failure = FirstFailure(*f, checks);
    if (!failure.empty()) {
        Toolkit::MsgBox(failure, kBoxTopMostError, "错误");
        return;
    }
    // The caption and the timer first: a sender that fails at once puts its button back
    // after this, never before.
    (*f)[button].SetText(underWay);
    (*f)[kPollTimer].SetPeriod(kPollMs);
    StatePtr keep = s;
    if (!Toolkit::StartThread([keep, sender] { sender(keep); })) {
        Toolkit::MsgBox(kConnectFailed, kBoxTopMost);
        (*f)[button].SetText(kIdle);
    }
}

void SubmitFeedback(const StatePtr& s) { Submit(s, kFeedbackChecks, kFeedbackButton, kFeedbackUnderWay, FeedbackSender); }
void SubmitProgram(const StatePtr& s) { Submit(s, kProgramChecks, kProgramButton, kProgramUnderWay, ProgramSender); }

struct AnswerRow {
    const char* answer;  // the whole text the service sent
    const char* box;
    bool feedbackButton, programButton;  // which buttons then read "确定."
};

const AnswerRow kAnswers[] = {
    {"内容反馈成功", "反馈成功  谢谢", true, false},
    {"申请节目成功", "申请节目成功", false, true},
    {"节目报错成功", "节目报错成功", false, true},
    {"ip禁止", "你的ip已被封", true, true},
};

void Poll(SubmissionForms::State& s) {
    Form* f = s.form;
    if (!f) return;
    for (const AnswerRow& row : kAnswers) {
        if (s.answer != row.answer) continue;
        (*f)[kPollTimer].SetPeriod(0);
        // Taken before the box: an answer that arrives while the box is up is kept for later.
        s.answer = kWaiting;
        Toolkit::MsgBox(row.box, kBoxTopMost);
        if (!s.form) return;  // the window went while the box was up
        if (row.feedbackButton) (*f)[kFeedbackButton].SetText(kAnswered);
        if (row.programButton) (*f)[kProgramButton].SetText(kAnswered);
        return;
    }
}

}  // namespace

std::vector<ControlRow> SubmissionFormRows() {
    using K = ControlKind;
    const std::string fb = "分组框3", pg = "分组框4";
    return {
        {fb, K::GroupBox, "", 0, 144, 174, 272, "反馈建议"},
        {"标签_称呼", K::TransparentLabel, fb, 1, 35, 62, 18, "您的称呼："},
        {"编辑框_称呼", K::Edit, fb, 63, 32, 80, 20},
        {"标签_联系方式", K::TransparentLabel, fb, 1, 67, 62, 18, "联系邮箱："},
        {"编辑框_联系方式", K::Edit, fb, 63, 64, 80, 20},
        {"标签_反馈内容", K::TransparentLabel, fb, 1, 99, 62, 18, "反馈内容："},
        {"编辑框_反馈内容", K::Edit, fb, 63, 96, 104, 112},
        {kFeedbackButton, K::Button, fb, 78, 224, 80, 32, kIdle},

        {pg, K::GroupBox, "", 175, 144, 174, 272, "节目报错或节目申请"},
        {"标签_节目名称", K::TransparentLabel, pg, 1, 35, 62, 18, "节目名称："},
        {"编辑框_节目名称", K::Edit, pg, 63, 32, 80, 20},
        {"标签_邮箱", K::TransparentLabel, pg, 1, 59, 62, 18, "联系邮箱："},
        {"编辑框_邮箱", K::Edit, pg, 65, 56, 80, 20},
        {"标签_附加内容", K::TransparentLabel, pg, 1, 91, 62, 18, "附加内容："},
        {"编辑框_附加内容", K::Edit, pg, 63, 88, 104, 112},
        {"单选框_节目报错", K::RadioButton, pg, 17, 208, 80, 24, "节目报错", true, {}, true},
        {"单选框_节目申请", K::RadioButton, pg, 89, 208, 80, 24, "节目申请"},
        {kProgramButton, K::Button, pg, 62, 235, 80, 32, kIdle},

        {kPollTimer, K::Timer, "", 169, 200, 0, 0, "0"},
        {kClient, K::TcpClient, "", 9, 248},
    };
}

SubmissionForms::SubmissionForms(Form& settings) : state_(std::make_shared<State>()) {
    state_->form = &settings;
    StatePtr s = state_;
    if (Control* c = settings.Find(kFeedbackButton)) c->onClick = [s] { SubmitFeedback(s); };
    if (Control* c = settings.Find("编辑框_反馈内容"))
        c->onKeyPress = [s](int key) {
            if (key == kSubmitKey) SubmitFeedback(s);
        };
    if (Control* c = settings.Find(kProgramButton)) {
        c->onClick = [s] { SubmitProgram(s); };
        c->onKeyPress = [s](int key) {
            if (key == kSubmitKey) SubmitProgram(s);
        };
    }
    if (Control* c = settings.Find(kPollTimer)) c->onTick = [s] { Poll(*s); };
    if (Control* c = settings.Find(kClient))
        if (TcpClient* client = c->AsTcpClient())
            client->onDataArrival = [s](const std::string& bytes) { s->answer = MessageText(bytes); };
}

SubmissionForms::~SubmissionForms() {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->form = nullptr;
}

std::string SubmissionForms::HeldAnswer() const { return state_->answer; }

}  // namespace jc
