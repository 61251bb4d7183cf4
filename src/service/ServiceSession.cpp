#include "service/ServiceSession.h"

#include <atomic>
#include <functional>

#include "base/ServiceProtocol.h"
#include "service/EnvironmentSeam.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/MessageBoxStyles.h"
#include "shell/SystemOps.h"
#include "shell/TcpClient.h"
#include "shell/Toolkit.h"
#include "web/IpLocation.h"

namespace jc {

namespace {

constexpr int kSessionPort = 52000;

std::atomic<bool> g_sessionEnabled{true};
SessionHooks g_defaultHooks;
std::atomic<SessionHooks*> g_hooks{&g_defaultHooks};

SessionHooks& Hooks() { return *g_hooks.load(); }

// Acknowledgements (UI thread only). The lookup lets waiting events run, so another
// announcement can arrive while one is being acknowledged: it is counted and acknowledged by
// the loop already running instead of nesting a lookup inside a lookup.
int g_pendingAcks = 0;
bool g_ackLoopRunning = false;

std::string LookUp(std::string& location) {
    location.clear();
    return Hooks().LookUpIpLocation(location);
}

TcpClient* SessionClient(Form& mainWindow) {
    Control* c = mainWindow.Find(kSessionClientControl);
    return c ? c->AsTcpClient() : nullptr;
}

void StartCategoryBars(Form& mainWindow) {
    Form* w = &mainWindow;
    Hooks().CategoryBarsComing();
    std::function<void()> build = [w] { Hooks().BuildCategoryBars(*w); };
    // Without a thread of its own the window is still built: on the UI thread, after the
    // current event, so that the reply handler is not entered again from inside itself.
    if (!Toolkit::StartThread(build)) Toolkit::PostToUi(build);
}

void ConnectionFailed() {
    Toolkit::MsgBox("服务器连接失败 请稍候重试！", kBoxOk);
    Toolkit::EndProgram(0);
}

void VersionReportRoutine(Form* mainWindow) {
    TcpClient* client = SessionClient(*mainWindow);
    if (!client || !client->Connect(Deployment().serviceHost, kSessionPort)) {
        ConnectionFailed();
        return;
    }
    std::string location;
    std::string ip = LookUp(location);
    std::string version = (*mainWindow)[kSessionVersionLabel].Text();
    client->Send(VersionReportMessage(version, ip, location));
}

void Acknowledge(Form& mainWindow) {
    ++g_pendingAcks;
    if (g_ackLoopRunning) return;
    g_ackLoopRunning = true;
    while (g_pendingAcks > 0) {
        --g_pendingAcks;
        std::string location;
        std::string ip = LookUp(location);
        if (TcpClient* client = SessionClient(mainWindow)) client->Send(NoticeAcknowledgementMessage(ip, location));
    }
    g_pendingAcks = 0;
    g_ackLoopRunning = false;
}

}  // namespace

bool OpenWebAddress(const std::string& url) { return IsWebUrl(url) && OpenUrl(url); }

void SessionHooks::StoreBroadcastOpenFlag(const std::string&) {}
void SessionHooks::StoreAnnouncement(const Announcement&) {}
void SessionHooks::ShowAnnouncement(const Announcement&) {}

void SessionHooks::BuildCategoryBars(Form& mainWindow) {
    mainWindow.SetVisible(true);
    MainWindowShown(mainWindow);
}

void SessionHooks::CategoryBarsComing() {}
void SessionHooks::MainWindowShown(Form&) {}
void SessionHooks::ConnectionLost() {}

std::string SessionHooks::LookUpIpLocation(std::string& location) {
    return QueryPublicIpLocation(Deployment().ipLocationHost, location);
}

void SetSessionHooks(SessionHooks* hooks) { g_hooks.store(hooks ? hooks : &g_defaultHooks); }

void HandleServiceData(Form& mainWindow, const std::string& bytes) {
    const ServiceReply reply = ReadServiceReply(MessageText(bytes));
    switch (reply.verdict) {
        case Verdict::Ban:
            Toolkit::MsgBox("您的ip已被封", kBoxTopMostError, "错误");
            Toolkit::EndProgram(0);
            return;
        case Verdict::Current:
            Hooks().StoreBroadcastOpenFlag(reply.broadcastOpenFlag);
            StartCategoryBars(mainWindow);
            break;
        case Verdict::ForcedUpdate:
            Toolkit::MsgBox(ForcedUpdateText(reply.update), kBoxInformation, "温馨提示");
            Toolkit::MsgBox("即将打开最新版本下载地址", kBoxInformation, "温馨提示");
            OpenWebAddress(reply.update.address);
            Toolkit::EndProgram(0);
            return;
        case Verdict::OptionalUpdate:
            if (Toolkit::MsgBox(OptionalUpdateText(reply.update), kBoxTopMostInformationYesNo, "温馨提示") ==
                kMbYes) {
                OpenWebAddress(reply.update.address);
                Toolkit::EndProgram(0);
                return;
            }
            StartCategoryBars(mainWindow);
            break;
        case Verdict::None:
            break;
    }
    if (!reply.hasAnnouncement) return;
    Hooks().StoreAnnouncement(reply.announcement);
    Hooks().ShowAnnouncement(reply.announcement);
    Acknowledge(mainWindow);
}

void HandleServiceDisconnect(Form& mainWindow) {
    Hooks().ConnectionLost();
    // Off before the box, which is not top-most: under a top-most main window it would come up
    // hidden, and the program would wait for an answer nobody can give.
    mainWindow.SetAlwaysOnTop(false);
    Toolkit::MsgBox("与服务器连接断开", kBoxError, "错误");
    Toolkit::EndProgram(0);
}

void EnableServiceSession(bool enabled) { g_sessionEnabled = enabled; }

void StartServiceSession(Form& mainWindow) {
    if (!g_sessionEnabled) return;
    Form* w = &mainWindow;
    if (TcpClient* client = SessionClient(mainWindow)) {
        client->onDataArrival = [w](const std::string& bytes) { HandleServiceData(*w, bytes); };
        client->onDisconnect = [w] { HandleServiceDisconnect(*w); };
    }
    if (Control* timer = mainWindow.Find(kSessionHeartbeatTimer)) {
        timer->onTick = [w] {
            if (TcpClient* client = SessionClient(*w)) client->Send(HeartbeatMessage());
        };
    }
    // No thread for the version report: the session cannot be opened, as when the connection fails.
    if (!Toolkit::StartThread([w] { VersionReportRoutine(w); })) ConnectionFailed();
}

}  // namespace jc
