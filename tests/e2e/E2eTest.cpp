// The real client executable against the real reference service: the version report as the
// service received it, each verdict's outcome, the announcement and its acknowledgement, the
// heartbeat, the lost connection and the failed one. The client runs with its file seam
// (JC_TEST_SEAM): boxes are answered from a script and recorded, URL openings recorded.
//
// The service's listen address comes from JC_REFSERVICE_HOST (default 127.0.0.1), its control
// port from JC_REFSERVICE_CONTROL_PORT (default 52100).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "base/ServiceProtocol.h"
#include "e2e/ClientRun.h"
#include "settings/Registry.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::ClientRun;
using test::SeamRecord;

const char kIp[] = "203.0.113.7";
const char kLocation[] = "广东省深圳市";

std::string Style(unsigned style) { return std::to_string(style | MB_TASKMODAL); }

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GetFileAttributesW(test::ClientExecutable().c_str()), INVALID_FILE_ATTRIBUTES)
            << "build the client (jichuan.exe) beside this test program";
        ASSERT_TRUE(ref_.Ping()) << "reference service: " << ref_.LastError();
        ASSERT_TRUE(ref_.Reset(false));
        ASSERT_TRUE(ref_.SetIpLocation(kIp, kLocation));
        settings_.serviceHost = test::RefServiceHost();
        settings_.httpPort = ref_.Ports().http;
        ASSERT_NE(settings_.httpPort, 0);
    }
    void TearDown() override { ref_.Reset(false); }

    std::vector<test::RefSessionMessage> Messages(const std::string& kind) {
        std::vector<test::RefSessionMessage> out;
        for (auto& m : ref_.SessionLog())
            if (m.kind == kind) out.push_back(m);
        return out;
    }
    void WaitReport() {
        ref_.WaitForSession("version", 1, 20000);
        auto reports = Messages("version");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].bytes, VersionReportMessage("v1.0.2", kIp, kLocation));
    }
    bool WaitVisible(ClientRun& run, int timeoutMs = 15000) {
        return test::PumpUntil([&] {
            HWND w = run.MainWindow();
            return w && IsWindowVisible(w);
        }, timeoutMs);
    }
    static void ExpectBox(const SeamRecord& r, const std::string& text, const std::string& caption, unsigned style) {
        ASSERT_GE(r.fields.size(), 4u);
        EXPECT_EQ(r.fields[1], Style(style));
        EXPECT_EQ(r.fields[2], caption);
        EXPECT_EQ(r.fields[3], text);
    }

    test::RefServiceControl ref_;
    test::ClientSettings settings_;
};

// The machine type in a program file's PE header, 0 when it cannot be read.
unsigned MachineOf(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 0;
    unsigned char head[4096] = {};
    DWORD got = 0;
    ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    if (got < 0x40 || head[0] != 'M' || head[1] != 'Z') return 0;
    const DWORD pe = head[0x3C] | head[0x3D] << 8 | head[0x3E] << 16 | static_cast<DWORD>(head[0x3F]) << 24;
    if (pe + 6 > got || std::string(reinterpret_cast<char*>(head + pe), 4) != std::string("PE\0\0", 4)) return 0;
    return head[pe + 4] | head[pe + 5] << 8;
}

// These tests start the client built beside them: in build/win32 that is the shipped program.
TEST_F(EndToEnd, StartsTheClientOfItsOwnBuild) {
    wchar_t self[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    const unsigned client = MachineOf(test::ClientExecutable());
    EXPECT_EQ(client, MachineOf(std::wstring(self, n)));
#if defined(__i386__)
    EXPECT_EQ(client, static_cast<unsigned>(IMAGE_FILE_MACHINE_I386));
#else
    EXPECT_EQ(client, static_cast<unsigned>(IMAGE_FILE_MACHINE_AMD64));
#endif
    std::printf("client under test: %s (machine 0x%04x)\n", Gbk(test::ClientExecutable()).c_str(), client);
}

// Before its first pane the client asks for Internet Explorer 11's document mode under its own
// executable's name (in the test prefix's registry), and leaves a value that was already there.
TEST_F(EndToEnd, PanesAskForTheCurrentDocumentModeUnderTheirOwnNameOnly) {
    const std::string key = kBrowserEmulationKey;
    auto values = [&key] {
        std::vector<std::pair<std::string, long long>> out;
        HKEY k = OpenRegistryKey(key);
        for (DWORD i = 0; k; ++i) {
            wchar_t name[256];
            DWORD n = 256, type = 0, data = 0, size = sizeof data;
            if (RegEnumValueW(k, i, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
                break;
            out.emplace_back(Gbk(std::wstring(name, n)), type == REG_DWORD ? static_cast<long long>(data) : -1);
        }
        if (k) RegCloseKey(k);
        return out;
    };
    auto put = [&key](const char* name, DWORD value) {
        HKEY k = OpenRegistryKey(key, true);
        ASSERT_NE(k, nullptr);
        RegSetValueExW(k, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(k);
    };
    auto drop = [&key](const char* name) {
        if (HKEY k = OpenRegistryKey(key)) {
            RegDeleteValueW(k, Wide(name).c_str());
            RegCloseKey(k);
        }
    };
    drop("jichuan.exe");
    put("jc-other-program.exe", 7000);
    auto before = values();
    ASSERT_TRUE(ref_.SetVerdictNone());
    {
        ClientRun run;
        ASSERT_TRUE(run.Start(settings_));
        WaitReport();  // the report is sent after the main window, with its panes, was made
        auto after = values();
        before.emplace_back("jichuan.exe", kInternetExplorer11Mode);
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
    }
    ASSERT_TRUE(ref_.Reset(false));  // a fresh session log for the second run's report
    ASSERT_TRUE(ref_.SetIpLocation(kIp, kLocation));
    ASSERT_TRUE(ref_.SetVerdictNone());
    put("jichuan.exe", 8000);
    {
        ClientRun run;
        ASSERT_TRUE(run.Start(settings_));
        WaitReport();
        const auto now = values();
        EXPECT_NE(std::find(now.begin(), now.end(), std::make_pair(std::string("jichuan.exe"), 8000LL)), now.end());
    }
    drop("jichuan.exe");
    drop("jc-other-program.exe");
}

TEST_F(EndToEnd, VersionReportAndTheCurrentVerdictShowTheMainWindow) {
    ASSERT_TRUE(ref_.SetVerdictNone());
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_));
    WaitReport();
    // The lookup went to the IP-location service.
    bool asked = false;
    for (const auto& r : ref_.HttpLog()) asked |= r.rfind("GET /cityjson?ie=gb2312 HTTP/1.1\r\n", 0) == 0;
    EXPECT_TRUE(asked);
    // No verdict: the main window exists but stays hidden. An announcement pushed now is
    // handled on the same way a verdict would be: its acknowledgement shows that the client has
    // read and handled what the service sent after the report, and still the window is hidden.
    ASSERT_TRUE(test::PumpUntil([&] { return run.MainWindow() != nullptr; }, 10000));
    ASSERT_EQ(ref_.Push("通知", "无", "http://n.example.com/"), 1);
    ref_.WaitForSession("ack", 1, 15000);
    ASSERT_EQ(Messages("ack").size(), 1u);
    EXPECT_FALSE(IsWindowVisible(run.MainWindow()));
    EXPECT_TRUE(run.Running());

    // A current verdict that arrives now shows it.
    ASSERT_EQ(ref_.SendRaw("版本为最新版本是否是开播"), 1);
    EXPECT_TRUE(WaitVisible(run));
    EXPECT_TRUE(run.NoBoxShown());
    EXPECT_TRUE(run.Running());
}

struct VerdictCase {
    const char* name;
    // What the service answers to the report.
    enum { Current, Ban, Forced, Optional } kind;
    std::string flag;
    std::vector<std::string> answers;
    std::vector<test::ShownBox> boxes;
    std::vector<std::string> urls;
    bool ends;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

std::vector<VerdictCase> VerdictCases() {
    const test::ShownBox forced1{"发现最新版本：v1.0.9\r\n\r\n修复了播放", "温馨提示", 64};
    const test::ShownBox forced2{"即将打开最新版本下载地址", "温馨提示", 64};
    const test::ShownBox optional{"发现最新版本 ：v1.0.9是否前往更新\r\n\r\n修复了播放", "温馨提示", 262212};
    return {
        {"current_yes", VerdictCase::Current, "是", {}, {}, {}, false},
        {"current_no", VerdictCase::Current, "否", {}, {}, {}, false},
        {"ban", VerdictCase::Ban, "", {}, {{"您的ip已被封", "错误", 262160}}, {}, true},
        {"forced_update", VerdictCase::Forced, "", {}, {forced1, forced2}, {"http://dl.example.com/jc.exe"}, true},
        {"optional_accepted", VerdictCase::Optional, "", {"yes"}, {optional}, {"http://dl.example.com/jc.exe"}, true},
        {"optional_declined", VerdictCase::Optional, "", {"no"}, {optional}, {}, false},
    };
}

class Verdicts : public EndToEnd, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdicts, Outcome) {
    const VerdictCase& c = GetParam();
    switch (c.kind) {
        case VerdictCase::Current: ASSERT_TRUE(ref_.SetVerdictCurrent(c.flag)); break;
        case VerdictCase::Ban: ASSERT_TRUE(ref_.SetVerdictBan()); break;
        case VerdictCase::Forced:
        case VerdictCase::Optional:
            ASSERT_TRUE(ref_.SetVerdictUpdate(c.kind == VerdictCase::Forced, "v1.0.9", "修复了播放",
                                              "http://dl.example.com/jc.exe"));
            break;
    }
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_, c.answers));
    WaitReport();
    if (c.ends) {
        EXPECT_EQ(run.WaitExit(), 0);
        HWND w = run.MainWindow();
        EXPECT_TRUE(!w || !IsWindowVisible(w));
        auto exits = run.Records("exit");
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].fields.at(1), "0");
    } else {
        EXPECT_TRUE(WaitVisible(run));
        // The bars are filled last after a verdict that keeps the program: once every button
        // is drawn, whatever the verdict would show has been shown.
        HWND main = run.MainWindow();
        EXPECT_TRUE(main && test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 30000));
        EXPECT_TRUE(run.Running());
    }
    if (c.boxes.empty()) EXPECT_TRUE(run.NoBoxShown());
    auto boxes = run.Records("box");
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) ExpectBox(boxes[i], c.boxes[i].text, c.boxes[i].caption, c.boxes[i].style);
    std::vector<std::string> urls;
    for (auto& r : run.Records("url")) urls.push_back(r.fields.at(1));
    EXPECT_EQ(urls, c.urls);
}

INSTANTIATE_TEST_SUITE_P(Service, Verdicts, ::testing::ValuesIn(VerdictCases()),
                         [](const ::testing::TestParamInfo<VerdictCase>& i) { return std::string(i.param.name); });

TEST_F(EndToEnd, AnnouncementIsShownAndAcknowledged) {
    ASSERT_TRUE(ref_.SetVerdictCurrent("是"));
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_));
    WaitReport();
    ASSERT_TRUE(WaitVisible(run));
    ASSERT_EQ(ref_.Push("停播通知", "今晚十点起维护一小时。", "http://n.example.com/notice"), 1);
    ref_.WaitForSession("ack", 1, 15000);
    auto acks = Messages("ack");
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].bytes, NoticeAcknowledgementMessage(kIp, kLocation));

    ASSERT_TRUE(test::PumpUntil([&] { return run.NoticeWindows().size() == 1; }, 10000));
    HWND notice = run.NoticeWindows()[0];
    RECT r;
    GetWindowRect(notice, &r);
    ScreenPoint p = NoticeWindowPlace(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y);
    std::vector<std::wstring> texts = ClientRun::ChildTexts(notice);
    auto has = [&](const char* t) { return std::find(texts.begin(), texts.end(), Wide(t)) != texts.end(); };
    EXPECT_TRUE(has("停播通知"));
    EXPECT_TRUE(has("今晚十点起维护一小时。"));
    EXPECT_TRUE(has("查看全文"));
    EXPECT_TRUE(has("×"));
    EXPECT_TRUE(run.Running());
}

TEST_F(EndToEnd, HeartbeatWithinThirtyOneSeconds) {
    ASSERT_TRUE(ref_.SetVerdictCurrent("否"));
    DWORD start = GetTickCount();
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_));
    WaitReport();
    // The heartbeat timer starts with the main window, which exists before the report goes out:
    // the first beat comes at most 30 s after the report, however slowly the process started
    // (under emulation a start takes seconds), and not before 30 s after the process started.
    //
    // The test sees the messages only when it asks for the log, and under emulation each asking
    // takes a while; so the times compared are bounds that the asking cannot stretch. The
    // report arrived before reportSeen; the beat arrived after the last asking that did not find
    // it had started (notThere).
    const DWORD reportSeen = GetTickCount();
    DWORD notThere = reportSeen;
    std::vector<test::RefSessionMessage> beats;
    test::PumpUntil([&] {
        const DWORD asked = GetTickCount();
        beats = Messages("heartbeat");
        if (beats.empty()) {
            notThere = asked;
            return false;
        }
        return true;
    }, 45000);
    ASSERT_GE(beats.size(), 1u);
    EXPECT_EQ(beats[0].bytes, "心跳");
    // At most 30 s (and the client's timer a little late) after the report...
    EXPECT_LE(notThere - reportSeen, 31000u);
    // ...and not before 30 s after the process started (a timer tick may come a little early).
    EXPECT_GE(notThere - start, 29000u);
}

TEST_F(EndToEnd, LostConnectionEndsTheProgramWithItsMessage) {
    ASSERT_TRUE(ref_.SetVerdictCurrent("是"));
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_));
    WaitReport();
    ASSERT_TRUE(WaitVisible(run));
    ASSERT_EQ(ref_.Drop(), 1);
    EXPECT_EQ(run.WaitExit(), 0);
    auto boxes = run.Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    ExpectBox(boxes[0], "与服务器连接断开", "错误", 16);
    EXPECT_EQ(run.Records("exit").size(), 1u);
}

// The service closes the connection 50 ms after its current verdict, while the client is still
// setting up its main window. The "错误" box is then shown for real (the seam's "show") and
// driven as a user would: it must be the window under the pointer at its own centre and the
// foreground window for as long as it is up, and the Return key must answer it and end the
// program.
TEST_F(EndToEnd, ConnectionLostRightAfterTheVerdictLeavesTheBoxOnTopAndReturnEndsTheProgram) {
    ASSERT_TRUE(ref_.SetVerdictCurrent("是"));
    const test::RefReply drop = ref_.Command("DROP-AFTER-VERDICT 50");
    ASSERT_TRUE(drop.ok) << drop.status;
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_, {"show"}));
    HWND box = nullptr;
    ASSERT_TRUE(test::PumpUntil([&] { return (box = run.VisibleWindowCaptioned(Wide("错误"))) != nullptr; }, 30000))
        << "no box came";
    RECT r{};
    ASSERT_TRUE(GetWindowRect(box, &r));
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_TRUE(test::MovePointer(centre));
    // The set-up that the verdict started may still be changing the main window when the box
    // first shows: the box has to stay on top and keep the keyboard through it, so the check
    // must hold without a break for two seconds (sampled as the test pumps).
    DWORD heldSince = 0;
    HWND lastUnder = nullptr, lastForeground = nullptr;
    const bool held = test::PumpUntil([&] {
        lastUnder = WindowFromPoint(centre);
        lastUnder = lastUnder ? GetAncestor(lastUnder, GA_ROOT) : nullptr;
        lastForeground = GetForegroundWindow();
        if (lastUnder != box || lastForeground != box) {
            heldSince = 0;
            return false;
        }
        if (!heldSince) heldSince = GetTickCount();
        return GetTickCount() - heldSince >= 2000;
    }, 20000);
    EXPECT_TRUE(held) << "under the pointer: " << lastUnder << " (main window " << run.MainWindow()
                      << "), foreground: " << lastForeground << ", box: " << box;

    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = VK_RETURN;
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(2, key, sizeof(INPUT)), 2u);
    EXPECT_EQ(run.WaitExit(15000), 0) << "Return did not answer the box";
    auto boxes = run.Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    ExpectBox(boxes[0], "与服务器连接断开", "错误", 16);
    EXPECT_EQ(boxes[0].fields.at(4), std::to_string(IDOK));
    EXPECT_EQ(run.Records("exit").size(), 1u);
}

TEST_F(EndToEnd, FailedConnectionEndsTheProgramWithItsMessage) {
    // Nothing listens on this loopback address.
    settings_.serviceHost = "127.0.0.61";
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_));
    EXPECT_EQ(run.WaitExit(20000), 0);
    auto boxes = run.Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    ExpectBox(boxes[0], "服务器连接失败 请稍候重试！", "信息：", 0);
    EXPECT_EQ(run.Records("exit").size(), 1u);
    // The box answers a connection the address really refused: the session port there is closed.
    EXPECT_TRUE(test::ConnectionRefused(settings_.serviceHost, 52000));
}

}  // namespace
}  // namespace jc
