// The keyboard in the real client's settings window, as in any Windows program: with the
// focus in the feedback form's name box, Tab walks through its fields to its button (also out
// of the multi-line text box, which keeps its text), and Shift+Tab walks back the same way.
// Every key is a real key press (SendInput); the focus is asked of the client's UI thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ClientRun.h"
#include "SettingsForms.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::ClientRun;
using test::PumpUntil;

// The feedback form's controls, inside its group box at 0,144 of the settings window, whose
// skinned caption bar is 25 pixels high.
constexpr int kBoxLeft = 0, kBoxTop = 144 + 25;
struct Place {
    const char* name;
    int left, top, width, height;
};
const Place kName{"称呼", 63, 32, 80, 20}, kMail{"联系方式", 63, 64, 80, 20}, kText{"反馈内容", 63, 96, 104, 112},
    kButton{"按钮2", 78, 224, 80, 32};

std::string TextOf(HWND h) { return test::ControlText(h); }

void Key(WORD vk, DWORD flags = 0) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
}

void Tab(bool back) {
    if (back) Key(VK_SHIFT);
    Key(VK_TAB);
    Key(VK_TAB, KEYEVENTF_KEYUP);
    if (back) Key(VK_SHIFT, KEYEVENTF_KEYUP);
}

class SettingsKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ref_.Ping()) << "reference service: " << ref_.LastError();
        ASSERT_TRUE(ref_.Reset(true));
        ASSERT_TRUE(ref_.SetVerdictCurrent("否"));
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        ref_.Reset(true);
    }

    POINT Centre(const Place& p) {
        RECT r{};
        GetWindowRect(window_, &r);
        return {r.left + kBoxLeft + p.left + p.width / 2, r.top + kBoxTop + p.top + p.height / 2};
    }
    HWND At(const Place& p) { return WindowFromPoint(Centre(p)); }
    HWND FocusOfClient() {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info) ? info.hwndFocus : nullptr;
    }

    test::RefServiceControl ref_;
    ClientRun run_;
    HWND window_ = nullptr;
};

TEST_F(SettingsKeyboard, TabAndShiftTabWalkThroughTheFeedbackForm) {
    ASSERT_TRUE(run_.Start(test::RefServiceClientSettings(ref_.Ports().http)));
    HWND main = run_.WaitMainWindowShown();
    ASSERT_NE(main, nullptr);
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A click on a bar not yet drawn does nothing: wait for the pictures, then click once on
    // "系统设置", bar 2's fifth button.
    ASSERT_TRUE(PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 30000));
    ASSERT_TRUE(test::ClickAt(test::CategoryButtonCentre(main, 2, 5)));
    ASSERT_TRUE(PumpUntil([&] { return (window_ = run_.VisibleWindowCaptioned(L"系统设置")) != nullptr; }, 15000));
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    test::MovePointer({0, 0});

    const Place* order[] = {&kName, &kMail, &kText, &kButton};
    std::vector<HWND> fields;
    for (const Place* p : order) {
        fields.push_back(At(*p));
        ASSERT_NE(fields.back(), nullptr) << p->name;
    }
    // Text in the multi-line box: Tab must leave it, not type into it.
    const std::string text = "画面卡顿";
    SendMessageW(fields[2], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));

    ASSERT_TRUE(test::ClickAt(Centre(kName)));
    ASSERT_TRUE(PumpUntil([&] { return FocusOfClient() == fields[0]; }, 10000));
    for (size_t i = 1; i < fields.size(); ++i) {
        SCOPED_TRACE(std::string("Tab to ") + order[i]->name);
        Tab(false);
        ASSERT_TRUE(PumpUntil([&] { return FocusOfClient() == fields[i]; }, 10000))
            << "the focus is on " << FocusOfClient() << " (" << TextOf(FocusOfClient()) << ")";
    }
    for (size_t i = fields.size() - 1; i-- > 0;) {
        SCOPED_TRACE(std::string("Shift+Tab to ") + order[i]->name);
        Tab(true);
        ASSERT_TRUE(PumpUntil([&] { return FocusOfClient() == fields[i]; }, 10000))
            << "the focus is on " << FocusOfClient() << " (" << TextOf(FocusOfClient()) << ")";
    }
    EXPECT_EQ(TextOf(fields[2]), text);
    // Nothing was submitted on the way, and the client is still there.
    EXPECT_EQ(TextOf(fields[3]), "确定");
    EXPECT_TRUE(run_.Records("box").empty());
    EXPECT_TRUE(run_.Running());
}

}  // namespace
}  // namespace jc
