#include "app/SubmissionForms.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "base/ServiceProtocol.h"
#include "settings/Deployment.h"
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

// The forms' controls on the settings window, each named here once as the design names it.
const char kFeedbackGroup[] = "分组框3";
const char kNameLabel[] = "标签_称呼";
const char kNameEdit[] = "编辑框_称呼";
const char kContactLabel[] = "标签_联系方式";
const char kContactEdit[] = "编辑框_联系方式";
const char kFeedbackLabel[] = "标签_反馈内容";
const char kFeedbackEdit[] = "编辑框_反馈内容";
const char kFeedbackButton[] = "按钮2";
const char kProgramGroup[] = "分组框4";
const char kProgramLabel[] = "标签_节目名称";
const char kProgramEdit[] = "编辑框_节目名称";
const char kMailLabel[] = "标签_邮箱";
const char kMailEdit[] = "编辑框_邮箱";
const char kExtraLabel[] = "标签_附加内容";
const char kExtraEdit[] = "编辑框_附加内容";
const char kErrorReportRadio[] = "单选框_节目报错";
const char kRequestRadio[] = "单选框_节目申请";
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
    {kNameEdit, false, "请输入您的称呼"},
    {kContactEdit, true, "请输入您的邮箱"},
    {kFeedbackEdit, false, "请输入反馈内容 谢谢!"},
};

const Check kProgramChecks[] = {
    {kProgramEdit, false, "请输入节目名称"},
    {kMailEdit, true, "请输入邮箱地址"},
    {kExtraEdit, false, "请输入附加信息"},
};

// Whether a GBK text holds the character "@". Looked for character by character: the second
// byte of a double-byte character may be 0x40 ("丂" is 0x81 0x40), and that is no "@".
bool HasAtSign(const std::string& gbk) {
    for (size_t i = 0; i < gbk.size(); ++i) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b == '@') return true;
        if (b >= 0x81 && b <= 0xFE && i + 1 < gbk.size()) ++i;  // a lead byte: skip its trail byte
    }
    return false;
}

template <size_t N>
std::string FirstFailure(Form& form, const Check (&checks)[N]) {
    for (const Check& c : checks) {
        const std::string text = form[c.field].Text();
        if (text.empty()) return c.whenEmpty;
        if (c.address && !HasAtSign(text)) return kNoAt;
    }
    return "";
}

}  // namespace

struct SubmissionForms::State {
    // Guards form and conns, and is held only for a look or a swap: never while connecting,
    // sending or waiting for the UI thread, which takes it too (to read the fields, when the
    // window goes).
    std::mutex m;
    Form* form = nullptr;
    // One connection per submission. A later submission must not close or reuse an earlier
    // one's connection before that one's message is out, or the message is lost without a word.
    struct Conn {
        std::shared_ptr<TcpClient> client;
        bool sent = false;  // its message has been handed to the socket
    };
    std::vector<Conn> conns;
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

    bool WindowGone() {
        std::lock_guard<std::mutex> lock(m);
        return !form;
    }

    // Keeps a connected client so that the answer on it is heard, unless the window went
    // while it connected (then it is closed at once).
    bool Keep(const std::shared_ptr<TcpClient>& client) {
        std::lock_guard<std::mutex> lock(m);
        if (!form) return false;
        conns.push_back({client, false});
        return true;
    }

    // After a message went out: it is marked sent, and earlier connections whose messages
    // are wholly with the socket are closed, as a new submission replaces the old one. One
    // whose message still waits in its queue stays until it is out.
    void Sent(const std::shared_ptr<TcpClient>& client) {
        std::vector<std::shared_ptr<TcpClient>> closing;
        {
            std::lock_guard<std::mutex> lock(m);
            auto self = std::find_if(conns.begin(), conns.end(), [&](const Conn& c) { return c.client == client; });
            if (self == conns.end()) return;
            self->sent = true;
            std::vector<Conn> kept;
            for (auto it = conns.begin(); it != conns.end(); ++it) {
                if (it < self && it->sent && it->client->QueuedBytes() == 0)
                    closing.push_back(it->client);
                else
                    kept.push_back(*it);
            }
            conns.swap(kept);
        }
        for (auto& c : closing) c->Close();
    }

    void Drop(const std::shared_ptr<TcpClient>& client) {
        {
            std::lock_guard<std::mutex> lock(m);
            conns.erase(std::remove_if(conns.begin(), conns.end(), [&](const Conn& c) { return c.client == client; }),
                        conns.end());
        }
        client->Close();
    }
};

namespace {

using StatePtr = std::shared_ptr<SubmissionForms::State>;

void TellFailure(SubmissionForms::State& s, const char* button) {
    Toolkit::MsgBox(kConnectFailed, kBoxTopMost);
    s.OnUi([button](Form& f) { f[button].SetText(kIdle); });
}

// Connects a client of the submission's own to the submission port, reads the form's fields
// on the UI thread and sends its message. Either the message is handed to the connection or
// the user is told the service could not be reached (and the button shows "确定" again);
// nothing when the window went meanwhile. The polling timer is left running either way: an
// answer may still come on an earlier connection.
void SendSubmission(const StatePtr& s, const char* button,
                    const std::function<std::string(Form&, const std::string& ip, const std::string& location)>& compose) {
    std::string location;
    const std::string ip = QueryPublicIpLocation(Deployment().ipLocationHost, location);
    if (s->WindowGone()) return;
    auto client = std::make_shared<TcpClient>();
    // The answer comes as an event on the UI thread. A weak hold: the state keeps the client.
    std::weak_ptr<SubmissionForms::State> weak = s;
    client->onDataArrival = [weak](const std::string& bytes) {
        if (StatePtr st = weak.lock()) st->answer = MessageText(bytes);
    };
    if (!client->Connect(Deployment().serviceHost, kSubmitPort)) {
        if (!s->WindowGone()) TellFailure(*s, button);
        return;
    }
    if (!s->Keep(client)) {
        client->Close();
        return;
    }
    std::string message;
    if (!s->OnUi([&](Form& f) { message = compose(f, ip, location); })) {
        s->Drop(client);
        return;
    }
    if (!client->Send(message)) {
        s->Drop(client);
        TellFailure(*s, button);
        return;
    }
    s->Sent(client);
}

void FeedbackSender(const StatePtr& s) {
    SendSubmission(s, kFeedbackButton, [](Form& f, const std::string& ip, const std::string& location) {
        return FeedbackMessage(f[kNameEdit].Text(), f[kContactEdit].Text(), f[kFeedbackEdit].Text(), ip,
                               location);
    });
}

void ProgramSender(const StatePtr& s) {
    SendSubmission(s, kProgramButton, [](Form& f, const std::string& ip, const std::string& location) {
        // Unless a request is asked for, the form reports an error on a program.
        const bool request = f[kRequestRadio].Checked();
        return ProgramMessage(request, f[kProgramEdit].Text(), f[kMailEdit].Text(), f[kExtraEdit].Text(),
                              ip, location);
    });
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
    const std::string fb = kFeedbackGroup, pg = kProgramGroup;
    return {
        {fb, K::GroupBox, "", 0, 144, 174, 272, "反馈建议"},
        {kNameLabel, K::TransparentLabel, fb, 1, 35, 62, 18, "您的称呼："},
        {kNameEdit, K::Edit, fb, 63, 32, 80, 20},
        {kContactLabel, K::TransparentLabel, fb, 1, 67, 62, 18, "联系邮箱："},
        {kContactEdit, K::Edit, fb, 63, 64, 80, 20},
        {kFeedbackLabel, K::TransparentLabel, fb, 1, 99, 62, 18, "反馈内容："},
        {kFeedbackEdit, K::Edit, fb, 63, 96, 104, 112},
        {kFeedbackButton, K::Button, fb, 78, 224, 80, 32, kIdle},

        {pg, K::GroupBox, "", 175, 144, 174, 272, "节目报错或节目申请"},
        {kProgramLabel, K::TransparentLabel, pg, 1, 35, 62, 18, "节目名称："},
        {kProgramEdit, K::Edit, pg, 63, 32, 80, 20},
        {kMailLabel, K::TransparentLabel, pg, 1, 59, 62, 18, "联系邮箱："},
        {kMailEdit, K::Edit, pg, 65, 56, 80, 20},
        {kExtraLabel, K::TransparentLabel, pg, 1, 91, 62, 18, "附加内容："},
        {kExtraEdit, K::Edit, pg, 63, 88, 104, 112},
        // It ends where the next radio starts: a sibling above the next one in the z-order, a
        // wider box would hide the start of that one's glyph (all of it above 150 %) and take
        // the presses meant for it.
        {kErrorReportRadio, K::RadioButton, pg, 17, 208, 72, 24, "节目报错", true, {}, true},
        {kRequestRadio, K::RadioButton, pg, 89, 208, 80, 24, "节目申请"},
        {kProgramButton, K::Button, pg, 62, 235, 80, 32, kIdle},

        {kPollTimer, K::Timer, "", 169, 200, 0, 0, "0"},
        // Part of the window's layout; each submission connects a client of its own (see
        // SendSubmission), so that two in a row cannot cut each other off.
        {kClient, K::TcpClient, "", 9, 248},
    };
}

SubmissionForms::SubmissionForms(Form& settings) : state_(std::make_shared<State>()) {
    state_->form = &settings;
    StatePtr s = state_;
    if (Control* c = settings.Find(kFeedbackButton)) c->onClick = [s] { SubmitFeedback(s); };
    if (Control* c = settings.Find(kFeedbackEdit))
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
}

SubmissionForms::~SubmissionForms() {
    std::vector<State::Conn> closing;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->form = nullptr;
        closing.swap(state_->conns);
    }
    for (auto& c : closing) c.client->Close();
}

std::string SubmissionForms::HeldAnswer() const { return state_->answer; }

}  // namespace jc
