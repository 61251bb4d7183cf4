// The keyboard in forms, through the toolkit's own message handling: real key presses
// (SendInput) on real windows. Tab and Shift+Tab move the focus through the controls, into
// and out of group boxes and picture boxes, and out of a multi-line edit box without typing a
// tab into it; keys for a window inside a browser pane reach the pane's control first.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shell/BrowserPane.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "support/RecordingSeam.h"
#include "win/Gbk.h"

namespace jc {
namespace {

// Waits for a condition while the toolkit handles this (the UI) thread's messages, as the
// program's message loop does.
bool ToolkitPumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return pred();
        Toolkit::ProcessEvents();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void Key(WORD vk, DWORD flags = 0) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
}

void Press(WORD vk, bool shift = false) {
    if (shift) Key(VK_SHIFT);
    Key(vk);
    Key(vk, KEYEVENTF_KEYUP);
    if (shift) Key(VK_SHIFT, KEYEVENTF_KEYUP);
}

std::wstring TextOf(HWND h) {
    wchar_t buf[256] = {};
    GetWindowTextW(h, buf, 256);
    return buf;
}

FormLayout KeysLayout() {
    using K = ControlKind;
    FormLayout f;
    f.name = "键盘测试窗口";
    f.caption = "键盘";
    f.left = 80, f.top = 80, f.width = 420, f.height = 320;
    f.controls = {
        {"分组框1", K::GroupBox, "", 8, 8, 190, 250, "反馈建议"},
        {"标签1", K::TransparentLabel, "分组框1", 4, 24, 50, 18, "称呼："},
        {"编辑框1", K::Edit, "分组框1", 60, 22, 110, 20},
        {"编辑框2", K::Edit, "分组框1", 60, 50, 110, 20},
        {"编辑框3", K::Edit, "分组框1", 60, 80, 110, 112},
        {"按钮1", K::Button, "分组框1", 60, 200, 80, 30, "确定"},
        {"图片框1", K::PictureBox, "", 210, 8, 190, 120},
        {"编辑框4", K::Edit, "图片框1", 10, 10, 110, 20},
        {"单选框1", K::RadioButton, "", 210, 150, 80, 24, "甲", true, {}, true},
        {"单选框2", K::RadioButton, "", 300, 150, 80, 24, "乙"},
    };
    return f;
}

TEST(Keyboard, TabAndShiftTabWalkThroughTheControlsOfGroupBoxesAndPictureBoxes) {
    Form form(KeysLayout());
    ASSERT_TRUE(form.Create());
    SetForegroundWindow(form.Handle());
    const char* order[] = {"编辑框1", "编辑框2", "编辑框3", "按钮1", "编辑框4", "单选框1"};
    form["编辑框3"].SetText("多行");
    SetFocus(form["编辑框1"].Handle());
    ASSERT_TRUE(ToolkitPumpUntil([&] { return GetFocus() == form["编辑框1"].Handle(); }));
    for (size_t i = 1; i < std::size(order); ++i) {
        SCOPED_TRACE(std::string("Tab to ") + order[i]);
        Press(VK_TAB);
        ASSERT_TRUE(ToolkitPumpUntil([&] { return GetFocus() == form[order[i]].Handle(); }))
            << "focus on " << GetFocus() << " \"" << Gbk(TextOf(GetFocus())) << "\"";
    }
    for (size_t i = std::size(order) - 1; i-- > 0;) {
        SCOPED_TRACE(std::string("Shift+Tab to ") + order[i]);
        Press(VK_TAB, true);
        ASSERT_TRUE(ToolkitPumpUntil([&] { return GetFocus() == form[order[i]].Handle(); }))
            << "focus on " << GetFocus() << " \"" << Gbk(TextOf(GetFocus())) << "\"";
    }
    // Tab left the multi-line box twice (forwards and back) and typed nothing into it.
    EXPECT_EQ(form["编辑框3"].Text(), "多行");
    form.Destroy();
}

// A pane whose window holds an edit box as the page's field, and whose control takes Tab as
// its own (a page moves between its fields) while other keys go on as usual.
struct KeyPane : BrowserPane {
    bool Create(HWND parent, int l, int t, int w, int h) override {
        host = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, l, t, w, h, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        field = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, 120, 20, host, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        return host && field;
    }
    void Navigate(const std::string&) override {}
    void Move(int, int, int, int) override {}
    void SetVisible(bool) override {}
    HWND Handle() const override { return host; }
    void Destroy() override {
        if (host) DestroyWindow(host);
        host = field = nullptr;
    }
    bool TranslateKey(MSG& msg) override {
        if (msg.message == WM_KEYDOWN) offered.push_back(static_cast<WORD>(msg.wParam));
        return msg.message == WM_KEYDOWN && msg.wParam == VK_TAB;
    }
    HWND host = nullptr, field = nullptr;
    std::vector<WORD> offered;
};

TEST(Keyboard, KeysInsideABrowserPaneReachThePaneFirst) {
    KeyPane* pane = nullptr;
    SetBrowserPaneFactory([&pane] {
        auto p = std::make_unique<KeyPane>();
        pane = p.get();
        return p;
    });
    FormLayout layout;
    layout.name = "浏览器键盘测试";
    layout.caption = "浏览器";
    layout.left = 80, layout.top = 80, layout.width = 420, layout.height = 240;
    layout.controls = {
        {"编辑框1", ControlKind::Edit, "", 8, 8, 110, 20},
        {"分组框1", ControlKind::GroupBox, "", 8, 40, 390, 150, ""},
        {"互联网浏览器1", ControlKind::Browser, "分组框1", 10, 20, 360, 110},
    };
    Form form(layout);
    const bool created = form.Create();
    SetBrowserPaneFactory(nullptr);
    ASSERT_TRUE(created);
    ASSERT_NE(pane, nullptr);
    SetForegroundWindow(form.Handle());
    SetFocus(pane->field);
    ASSERT_TRUE(ToolkitPumpUntil([&] { return GetFocus() == pane->field; }));

    // Tab is the page's: offered to the pane and taken there, so the focus stays in the page.
    Press(VK_TAB);
    ASSERT_TRUE(ToolkitPumpUntil([&] { return std::count(pane->offered.begin(), pane->offered.end(), VK_TAB) == 1; }));
    // A letter the control does not take is typed into the page's field as usual; it comes
    // after the Tab, so the Tab has been handled by then.
    Press('K');
    ASSERT_TRUE(ToolkitPumpUntil([&] { return TextOf(pane->field) == L"k"; })) << Gbk(TextOf(pane->field));
    EXPECT_EQ(GetFocus(), pane->field);
    EXPECT_NE(std::find(pane->offered.begin(), pane->offered.end(), 'K'), pane->offered.end());

    // Keys for a window outside the pane are not offered to it.
    SetFocus(form["编辑框1"].Handle());
    const size_t offeredBefore = pane->offered.size();
    Press('J');
    ASSERT_TRUE(ToolkitPumpUntil([&] { return form["编辑框1"].Text() == "j"; })) << form["编辑框1"].Text();
    EXPECT_EQ(pane->offered.size(), offeredBefore);
    form.Destroy();
}

}  // namespace
}  // namespace jc
