// The real client against a service that misbehaves: an announcement cut off by the end of the
// connection, a mebibyte without any word of the protocol, invalid GBK and zero bytes, a burst
// of a thousand announcements, a service that stops reading. The client keeps to its session's
// rules (a lost connection is told and ends the program, what it does not recognise changes
// nothing), its main window keeps answering, and what it holds does not grow: the process's
// private bytes, handles, GDI and USER objects and windows, read from outside before and after.
//
// The client reads whatever has arrived at once, so when the service's bytes have all been
// handled is seen by a marker: an announcement with a title of its own, pushed until the
// announcement window shows that title (pushed alone, after the rest was read, it is the only
// announcement in what the client reads).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/ServiceProtocol.h"
#include "e2e/ClientRun.h"
#include "support/ProcessFigures.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::ClientRun;
using test::ProcessFigures;

const char kIp[] = "203.0.113.9";
const char kLocation[] = "浙江省杭州市";
constexpr uint64_t kPrivateGrowthLimit = 8u * 1024 * 1024;
constexpr int kAnswerMs = 5000;

class MisbehavingService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GetFileAttributesW(test::ClientExecutable().c_str()), INVALID_FILE_ATTRIBUTES);
        ASSERT_TRUE(ref_.Ping()) << "reference service: " << ref_.LastError();
        ASSERT_TRUE(ref_.Reset(false));
        ASSERT_TRUE(ref_.SetIpLocation(kIp, kLocation));
        ASSERT_TRUE(ref_.SetVerdictCurrent("是"));
        settings_.serviceHost = test::RefServiceHost();
        settings_.httpPort = ref_.Ports().http;
    }
    void TearDown() override { ref_.Reset(false); }

    // The client started, its main window shown with both bars drawn and the live page asked
    // for (the request makes the pane's document window, which the window counts include).
    HWND StartShown() {
        if (!run_.Start(settings_)) return nullptr;
        HWND main = run_.WaitMainWindowShown();
        if (!main || !test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 30000)) return nullptr;
        const bool asked = test::PumpUntil([&] {
            for (const std::string& r : ref_.HttpLog())
                if (r.rfind("GET /tv/?s ", 0) == 0) return true;
            return false;
        }, 30000);
        return asked ? main : nullptr;
    }

    // Whether the announcement window shows this title as its only announcement window.
    bool NoticeShows(const std::string& title) {
        auto notices = run_.NoticeWindows();
        if (notices.size() != 1) return false;
        auto texts = ClientRun::ChildTexts(notices[0]);
        return std::find(texts.begin(), texts.end(), Wide(title)) != texts.end();
    }
    // Pushes the marker until the client shows it: everything sent before has been handled.
    bool Marker(const std::string& title) {
        const DWORD end = GetTickCount() + 60000;
        while (GetTickCount() < end && run_.Running()) {
            if (ref_.Push(title, "标记", "http://m.example.com/") != 1) return false;
            if (test::PumpUntil([&] { return NoticeShows(title); }, 3000)) return true;
        }
        return false;
    }
    size_t Acks() {
        size_t n = 0;
        for (const auto& m : ref_.SessionLog()) {
            if (m.kind != "ack") continue;
            ++n;
            EXPECT_EQ(m.bytes, NoticeAcknowledgementMessage(kIp, kLocation));
        }
        return n;
    }
    ProcessFigures Figures(const char* when) {
        ProcessFigures f = test::FiguresOf(run_.Process(), run_.MainWindow());
        std::printf("client %s: %s\n", when, f.Text().c_str());
        return f;
    }
    // Nothing the client holds grew by more than noise; its windows are the same ones in number.
    static void ExpectBounded(const ProcessFigures& before, const ProcessFigures& after) {
        EXPECT_NE(after.privateBytes, 0u) << "private bytes not readable";
        EXPECT_LT(after.privateBytes, before.privateBytes + kPrivateGrowthLimit)
            << "before: " << before.Text() << "\nafter: " << after.Text();
        EXPECT_EQ(after.windows, before.windows) << "before: " << before.Text() << "\nafter: " << after.Text();
        // Handles and GDI objects are always told (by the client where the system does not).
        EXPECT_NE(before.gdiObjects, 0u) << "GDI objects not counted";
        EXPECT_LE(after.gdiObjects, before.gdiObjects + 16) << "before: " << before.Text() << "\nafter: " << after.Text();
        EXPECT_NE(before.handles, 0u) << "handles not counted";
        EXPECT_LE(after.handles, before.handles + 16) << "before: " << before.Text() << "\nafter: " << after.Text();
        // Where the system counts them.
        if (before.userObjects) {
            EXPECT_LE(after.userObjects, before.userObjects + 16);
        }
    }

    test::RefServiceControl ref_;
    test::ClientSettings settings_;
    ClientRun run_;
};

// The first half of a real announcement, then the end of the connection: whatever the client
// makes of the half, the connection is lost as for any close, told once, and the program ends.
TEST_F(MisbehavingService, AnnouncementCutByTheEndOfTheConnectionEndsTheProgramWithItsMessage) {
    HWND main = StartShown();
    ASSERT_NE(main, nullptr);
    const test::RefReply cut = ref_.Command("DROP-MID");
    ASSERT_TRUE(cut.ok) << cut.status;
    EXPECT_EQ(cut.status, "1");
    EXPECT_EQ(run_.WaitExit(), 0);
    auto boxes = run_.Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_GE(boxes[0].fields.size(), 4u);
    EXPECT_EQ(boxes[0].fields[2], "错误");
    EXPECT_EQ(boxes[0].fields[3], "与服务器连接断开");
    EXPECT_EQ(run_.Records("exit").size(), 1u);
}

// Bytes the client does not recognise: no box, no window, no acknowledgement, the main window
// answering throughout, and the memory they took given back. One client takes every case.
TEST_F(MisbehavingService, UnrecognisedBytesChangeNothing) {
    struct Case {
        const char* name;
        std::string command;
    };
    const std::string gbkAndZeros = std::string("\x81\x20\xff\xfe\x80", 5) + std::string(3, '\0') + "\xb9" +
                                    std::string("\x00\x00", 2) + "\xa1";
    // After a zero byte the client reads nothing more of what came: a whole announcement there
    // is not one.
    const std::string announcementAfterZero =
        std::string(1, '\0') + "公告到来标sdasds不该显示题dsadas新eia无告sds连sadsaahttp://x.example.com/接ewewaa";
    const std::vector<Case> cases = {
        {"a mebibyte without a word of the protocol", "SEND-JUNK 1048576"},
        {"invalid GBK and zero bytes", "SEND-RAW " + test::RefServiceControl::Hex(gbkAndZeros)},
        {"an announcement behind a zero byte", "SEND-RAW " + test::RefServiceControl::Hex(announcementAfterZero)},
        {"sixteen mebibytes without a word of the protocol", "SEND-JUNK 16777216"},
    };
    HWND main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Marker("起点"));
    ASSERT_TRUE(ref_.ClearSessionLog());
    const ProcessFigures start = Figures("before");
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::RefReply sent = ref_.Command(c.command);
        ASSERT_TRUE(sent.ok) << sent.status;
        EXPECT_TRUE(test::AnswersWithin(main, kAnswerMs)) << "while the bytes arrive";
        const std::string marker = "标记" + std::to_string(++round);
        ASSERT_TRUE(Marker(marker));
        EXPECT_TRUE(test::AnswersWithin(main, kAnswerMs));
        EXPECT_TRUE(run_.NoBoxShown());
        EXPECT_TRUE(run_.Running());
        // The marker can show a moment before the flood's storage is given back (seen: up to
        // tens of milliseconds); storage that is kept never comes under the bound.
        test::PumpUntil([&] {
            return test::FiguresOf(run_.Process()).privateBytes < start.privateBytes + kPrivateGrowthLimit;
        }, 10000);
        ExpectBounded(start, Figures(c.name));
    }
    // The markers were acknowledged (each after its address lookup, so after it showed).
    ref_.WaitForSession("ack", cases.size(), 15000);
    EXPECT_GE(Acks(), cases.size());
    EXPECT_TRUE(IsWindowVisible(main));
}

// A thousand announcements as fast as the connection takes them: one announcement window,
// acknowledgements that are all well-formed, the main window answering, nothing piled up.
TEST_F(MisbehavingService, ABurstOfAThousandAnnouncementsLeavesOneWindowAndNothingGrown) {
    HWND main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Marker("起点"));
    ASSERT_TRUE(ref_.ClearSessionLog());
    const ProcessFigures before = Figures("before the burst");
    for (int burst = 1; burst <= 2; ++burst) {
        SCOPED_TRACE("burst " + std::to_string(burst));
        const std::string args = test::RefServiceControl::Hex("通知") + " " +
                                 test::RefServiceControl::Hex("今晚有球赛") + " " +
                                 test::RefServiceControl::Hex("http://n.example.com/");
        const test::RefReply sent = ref_.Command("PUSH-BURST 1000 " + args);
        ASSERT_TRUE(sent.ok) << sent.status;
        EXPECT_TRUE(test::AnswersWithin(main, kAnswerMs)) << "during the burst";
        ASSERT_TRUE(Marker("最后一条" + std::to_string(burst)));
        EXPECT_TRUE(test::AnswersWithin(main, kAnswerMs));
        EXPECT_EQ(run_.NoticeWindows().size(), 1u);
        EXPECT_TRUE(run_.NoBoxShown());
        ExpectBounded(before, Figures("after the burst"));
    }
    // At least one for each burst and one for each marker, each sent after its address lookup
    // (so after the announcement showed); every one of them well-formed.
    ref_.WaitForSession("ack", 4, 15000);
    EXPECT_GE(Acks(), 4u);
    EXPECT_TRUE(run_.Running());
}

// While the service reads nothing the client goes on: announcements still shown, the window
// answering, no box. Its acknowledgements wait, and arrive once the service reads again.
TEST_F(MisbehavingService, AServiceThatStopsReadingGetsTheAcknowledgementsWhenItResumes) {
    HWND main = StartShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Marker("起点"));
    ref_.WaitForSession("ack", 1, 15000);
    ASSERT_TRUE(ref_.ClearSessionLog());
    const ProcessFigures before = Figures("before the stall");

    const test::RefReply stall = ref_.Command("STALL");
    ASSERT_TRUE(stall.ok) << stall.status;
    EXPECT_EQ(stall.status, "1");
    const std::string args = test::RefServiceControl::Hex("通知") + " " + test::RefServiceControl::Hex("无") + " " +
                             test::RefServiceControl::Hex("http://n.example.com/");
    ASSERT_TRUE(ref_.Command("PUSH-BURST 1000 " + args).ok);
    ASSERT_TRUE(Marker("停顿中"));
    EXPECT_TRUE(test::AnswersWithin(main, kAnswerMs));
    EXPECT_TRUE(run_.NoBoxShown());
    EXPECT_TRUE(run_.Running());
    // The client has acknowledged the marker; the service has not read it.
    EXPECT_EQ(Acks(), 0u);
    ExpectBounded(before, Figures("during the stall"));

    ASSERT_TRUE(ref_.Command("RESUME").ok);
    ref_.WaitForSession("ack", 2, 15000);
    EXPECT_GE(Acks(), 2u);
    EXPECT_TRUE(test::AnswersWithin(main, kAnswerMs));
    EXPECT_TRUE(run_.NoBoxShown());
    EXPECT_TRUE(run_.Running());
}

}  // namespace
}  // namespace jc
