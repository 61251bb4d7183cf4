// The viewer's screen from outside: the real client against the reference service, its
// category buttons clicked with the real pointer at their places on the screen, and the page
// requests the reference service receives for each click.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"

namespace jc {
namespace {

using test::ClientRun;

// The page paths of the requests in the reference service's log (the IP-location lookup left out).
std::vector<std::string> PageRequests(const std::vector<std::string>& log) {
    std::vector<std::string> paths;
    for (const std::string& r : log) {
        const size_t sp = r.find(' '), end = r.find(" HTTP/");
        if (sp == std::string::npos || end == std::string::npos) continue;
        const std::string path = r.substr(sp + 1, end - sp - 1);
        if (path.rfind("/cityjson", 0) != 0) paths.push_back(path);
    }
    return paths;
}

class CategoryBars : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ref_.Ping()) << "reference service: " << ref_.LastError();
        ASSERT_TRUE(ref_.Reset(false));
        settings_ = test::RefServiceClientSettings(ref_.Ports().http);
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        ref_.Reset(false);
    }

    // Starts the client with the open flag and waits until its main window shows with the
    // live page requested.
    HWND Start(ClientRun& run, const std::string& flag) {
        EXPECT_TRUE(ref_.SetVerdictCurrent(flag));
        EXPECT_TRUE(run.Start(settings_));
        HWND main = run.WaitMainWindowShown();
        EXPECT_NE(main, nullptr);
        EXPECT_TRUE(test::PumpUntil([&] { return !PageRequests(ref_.HttpLog()).empty(); }, 20000));
        if (main) SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // The bars are filled after the live page is asked for: wait until every button shows
        // its picture, or a click could land on a bar not yet there.
        EXPECT_TRUE(main && test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 30000));
        return main;
    }
    // Clicks a button and waits for count more page requests; returns them (sorted: two panes
    // load at once and may ask in either order). A click that must ask for no page names the
    // sign that it has done its work (done); only after that sign does a short wait show that
    // no request comes late.
    std::vector<std::string> Click(HWND main, int bar, int index, size_t count,
                                   const std::function<bool()>& done = nullptr) {
        const size_t before = PageRequests(ref_.HttpLog()).size();
        EXPECT_TRUE(test::ClickAt(test::CategoryButtonCentre(main, bar, index)));
        std::vector<std::string> now;
        if (count == 0) {
            EXPECT_TRUE(done && test::PumpUntil(done, 10000)) << "the click's own effect never came";
            test::PumpUntil([] { return false; }, 1000);
        } else {
            test::PumpUntil([&] {
                now = PageRequests(ref_.HttpLog());
                return now.size() >= before + count;
            }, 20000);
        }
        now = PageRequests(ref_.HttpLog());
        std::vector<std::string> added(now.begin() + std::min(before, now.size()), now.end());
        std::sort(added.begin(), added.end());
        return added;
    }

    test::RefServiceControl ref_;
    test::ClientSettings settings_;
};

using Paths = std::vector<std::string>;

// The sound the browser control plays on every page load (of the test prefix's user).
const wchar_t kNavigatingKey[] = L"AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current";

std::wstring NavigatingSound() {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kNavigatingKey, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"(none)";
    return value;
}

TEST_F(CategoryBars, EveryButtonLoadsItsPageIntoItsPaneAndParksThePaneLeft) {
    // The panes are silenced for the client's process only: the user's sound scheme is left
    // as it was.
    const std::wstring soundBefore = NavigatingSound();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kNavigatingKey, &key), ERROR_SUCCESS);
    const wchar_t start[] = L"C:\\Windows\\Media\\start.wav";
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(start), sizeof start);
    RegCloseKey(key);

    ClientRun run;
    HWND main = Start(run, "是");
    ASSERT_NE(main, nullptr);
    // The live page is the first page the client asks for.
    EXPECT_EQ(PageRequests(ref_.HttpLog()), Paths{"/tv/?s"});

    const struct Step {
        int bar, index;
        Paths requests;  // sorted
    } steps[] = {
        {1, 1, {"/tv/?s"}},                  // already on the live tab: the live page loads again
        {1, 2, {"/cmp.swf", "/cs.htm"}},     // player tab: the live pane is parked
        {1, 3, {"/dy/cmp.swf"}},             // the player is replaced, the tab stays
        {1, 4, {"/yy/cmp.swf"}},
        {1, 5, {"/zy/cmp.swf"}},
        {2, 1, {"/56/cmp.swf"}},
        {2, 2, {"/av/av.swf"}},              // the flag is "是": the second button plays
        {1, 1, {"/cs.htm", "/tv/?s"}},       // back on the live tab: the player is parked
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("bar " + std::to_string(s.bar) + " button " + std::to_string(s.index));
        EXPECT_EQ(Click(main, s.bar, s.index, s.requests.size()), s.requests);
    }
    EXPECT_TRUE(run.NoBoxShown());

    // "隐藏窗口": the mini window comes up and the main window goes.
    EXPECT_EQ(Click(main, 2, 4, 0, [&] { return !IsWindowVisible(main); }), Paths{});
    bool mini = false;
    EXPECT_TRUE(test::PumpUntil([&] {
        for (HWND w : run.Windows()) {
            wchar_t caption[64] = {};
            GetWindowTextW(w, caption, 64);
            mini |= IsWindowVisible(w) && std::wstring(caption) == L"双击打开窗口";
        }
        return mini;
    }, 10000));
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(NavigatingSound(), start);
    if (soundBefore == L"(none)") {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kNavigatingKey, nullptr);
    } else if (RegCreateKeyW(HKEY_CURRENT_USER, kNavigatingKey, &key) == ERROR_SUCCESS) {
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(soundBefore.c_str()),
                       static_cast<DWORD>((soundBefore.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

TEST_F(CategoryBars, WithTheFlagNoTheSecondButtonOnlyTellsTheViewer) {
    ClientRun run;
    HWND main = Start(run, "否");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(Click(main, 2, 2, 0, [&] { return !run.Records("box").empty(); }), Paths{});
    auto boxes = run.Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_GE(boxes[0].fields.size(), 4u);
    EXPECT_EQ(boxes[0].fields[1], std::to_string(MB_TOPMOST | MB_ICONINFORMATION | MB_TASKMODAL));
    EXPECT_EQ(boxes[0].fields[2], "温馨提示");
    EXPECT_EQ(boxes[0].fields[3], "此类节目未开播 如需观看 请联系客服");
    EXPECT_TRUE(IsWindowVisible(main));
}

}  // namespace
}  // namespace jc
