// Forms built from layout tables, as real windows: placement inside parents, properties from
// worker threads, events (including the tab change set by the program), timers, balloon tips
// and forms by name.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DialogDriver.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "support/RecordingSeam.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::PumpUntil;

// Creates forms from layout tables as real windows and compares what the form objects report with
// what the window system says about the same handles. Input is simulated by sending the native
// messages to the controls, and handlers append to a list that is compared whole, so extra events
// fail as well. The test thread is the UI thread: it has to pump messages while it waits for
// timers, worker threads or the delayed deletion of a form. Modal dialogs are operated by a
// DialogDriver that must exist before the dialog opens.
void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

// The place of a window relative to the client area of its parent.
RECT PlaceIn(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // A RECT lies in memory as two points, so a count of 2 maps both corners in one call.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads the text from the window itself, to be held against what the control object reports. Texts
// beyond 511 characters are cut.
std::wstring TextOf(HWND h) {
    wchar_t buf[512] = {};
    GetWindowTextW(h, buf, 512);
    return buf;
}

FormLayout TestLayout() {
    FormLayout f;
    f.name = "测试窗口";
    f.caption = "测试";
    f.left = 40;
    f.top = 40;
    f.width = 600;
    f.height = 500;
    f.visible = true;
    // Each row gives left, top, width and height relative to the parent named in its third column,
    // where an empty name means the form: 标签1 at 12, 20 with 80 by 24 ends at 92, 44 inside 图片框1.
    // Tab captions are separated by line breaks, and the text of the timer is its period.
    f.controls = {
        {"图片框1", ControlKind::PictureBox, "", 10, 10, 200, 100, "", true},
        {"标签1", ControlKind::Label, "图片框1", 12, 20, 80, 24, "标签", true},
        {"标签2", ControlKind::TransparentLabel, "", 220, 10, 80, 24, "透明", true},
        {"按钮1", ControlKind::Button, "", 10, 120, 80, 24, "确定", true},
        {"编辑框1", ControlKind::Edit, "", 100, 120, 120, 22, "", true},
        {"编辑框2", ControlKind::Edit, "", 230, 120, 120, 80, "多行", true},
        {"选择框1", ControlKind::CheckBox, "", 10, 150, 80, 24, "窗口顶置", true},
        {"组合框1", ControlKind::ComboBox, "", 100, 150, 60, 22, "1", true, {"0", "1", "2"}},
        {"选择夹1", ControlKind::TabControl, "", 10, 210, 400, 200, "青橙直播\n电视剧\n更多功能", true},
        {"分组框1", ControlKind::GroupBox, "选择夹1", 5, 30, 300, 150, "组", true},
        {"图片框2", ControlKind::PictureBox, "分组框1", 20, 25, 50, 40, "", true},
        {"图片框3", ControlKind::PictureBox, "选择夹1", 320, 30, 30, 30, "", true, {}, false, 1},
        {"时钟1", ControlKind::Timer, "", 0, 0, 0, 0, "0", true},
        {"隐藏标签", ControlKind::Label, "", 420, 10, 80, 24, "隐藏", false},
    };
    return f;
}

class FormTest : public testing::Test {
protected:
    // Each test gets a newly created form. If creation fails, the test body is skipped and does
    // not run on missing windows.
    void SetUp() override { ASSERT_TRUE(form.Create()); }
    void TearDown() override { form.Destroy(); }
    Form form{TestLayout()};
};

TEST_F(FormTest, ControlsAreChildWindowsOfTheirParentsPlacedRelativeToThem) {
    struct Case {
        const char* name;
        const char* parent;  // "" = the form
        RECT place;
    };
    const Case cases[] = {
        {"图片框1", "", {10, 10, 210, 110}},          {"标签1", "图片框1", {12, 20, 92, 44}},
        {"选择夹1", "", {10, 210, 410, 410}},         {"分组框1", "选择夹1", {5, 30, 305, 180}},
        {"图片框2", "分组框1", {20, 25, 70, 65}},     {"按钮1", "", {10, 120, 90, 144}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = form[c.name].Handle();
        ASSERT_TRUE(IsWindow(h));
        HWND parent = *c.parent ? form[c.parent].Handle() : form.Handle();
        EXPECT_EQ(GetParent(h), parent);
        RECT r = PlaceIn(h);
        EXPECT_EQ(r.left, c.place.left);
        EXPECT_EQ(r.top, c.place.top);
        EXPECT_EQ(r.right, c.place.right);
        EXPECT_EQ(r.bottom, c.place.bottom);
        // The control reports its place relative to its parent as well, not to the form or the
        // screen.
        EXPECT_EQ(form[c.name].Left(), c.place.left);
        EXPECT_EQ(form[c.name].Width(), c.place.right - c.place.left);
    }
    // A timer row makes a control object without a window, so its handle stays null.
    EXPECT_EQ(form["时钟1"].Handle(), nullptr);
    EXPECT_EQ(TextOf(form["标签1"].Handle()), L"标签");
    EXPECT_FALSE(IsWindowVisible(form["隐藏标签"].Handle()));
    EXPECT_FALSE(form["隐藏标签"].Visible());
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
}

TEST_F(FormTest, ControlEventsRunOnTheUiThread) {
    std::vector<std::string> seen;
    // Builds a handler that appends the given name. The list is held by reference, so every
    // handler writes to the same one and the order of events can be seen.
    auto note = [&](const char* what) { return [&seen, what] { seen.push_back(what); }; };
    form["图片框1"].onLeftDown = note("picture down");
    form["图片框1"].onDoubleClick = note("picture double");
    form["标签1"].onLeftDown = note("label down");
    form["标签1"].onDoubleClick = note("label double");
    form["按钮1"].onClick = note("button click");
    form["选择框1"].onClick = note("check click");
    form["编辑框1"].onTextChanged = note("edit changed");
    form["编辑框1"].onKeyPress = [&](int key) { seen.push_back("key " + std::to_string(key)); };
    std::string chosenText;
    form["组合框1"].onItemChosen = [&] {
        seen.push_back("item chosen");
        // Read inside the handler on purpose: the new choice must already be in the control when
        // the event runs.
        chosenText = form["组合框1"].Text();
    };

    struct Case {
        const char* control;
        UINT msg;
        WPARAM wp;
        const char* expected;
    };
    const Case cases[] = {
        {"图片框1", WM_LBUTTONDOWN, MK_LBUTTON, "picture down"},
        {"图片框1", WM_LBUTTONDBLCLK, MK_LBUTTON, "picture double"},
        {"标签1", WM_LBUTTONDOWN, MK_LBUTTON, "label down"},
        {"标签1", WM_LBUTTONDBLCLK, MK_LBUTTON, "label double"},
        {"按钮1", BM_CLICK, 0, "button click"},
        {"选择框1", BM_CLICK, 0, "check click"},
        {"编辑框1", WM_KEYDOWN, 30, "key 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        seen.clear();
        SendMessageW(form[c.control].Handle(), c.msg, c.wp, MAKELPARAM(3, 3));
        // The release follows each press, so that no row leaves a button held down for the next
        // one.
        if (c.msg == WM_LBUTTONDOWN) SendMessageW(form[c.control].Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        Pump(20);
        EXPECT_EQ(seen, std::vector<std::string>{c.expected});
    }
    EXPECT_TRUE(form["选择框1"].Checked());  // the click toggled it

    seen.clear();
    form["编辑框1"].SetText("新内容");
    // No pumping in between: the change is reported before SetText returns, also when the program
    // and not the user makes it.
    EXPECT_EQ(seen, std::vector<std::string>{"edit changed"});

    // The combo box's own notification of a choice, as a user's pick sends it.
    seen.clear();
    HWND combo = form["组合框1"].Handle();
    // CB_SETCURSEL sends no notification of its own, so the CBN_SELCHANGE that a user's pick would
    // cause is sent to the parent by hand.
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(seen, std::vector<std::string>{"item chosen"});
    EXPECT_EQ(chosenText, "2");
    EXPECT_EQ(form["组合框1"].Items(), (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(FormTest, TabChangeIsReportedWhenTheProgramSetsTheTabAndWhenTheUserClicks) {
    Control& tab = form["选择夹1"];
    std::vector<int> changes;
    tab.onTabChanged = [&] { changes.push_back(tab.CurrentTab()); };
    EXPECT_EQ(tab.CurrentTab(), 0);

    tab.SetCurrentTab(1);
    // The event has run by the time SetCurrentTab returns, and the handler already sees the new
    // tab.
    EXPECT_EQ(changes, std::vector<int>{1});
    tab.SetCurrentTab(1);  // the same tab: no change
    tab.SetCurrentTab(7);  // no such tab
    EXPECT_EQ(changes, std::vector<int>{1});

    // From a worker thread: the event still runs on the UI thread.
    DWORD eventThread = 0;
    tab.onTabChanged = [&] {
        changes.push_back(tab.CurrentTab());
        eventThread = GetCurrentThreadId();
    };
    std::atomic<bool> done{false};
    std::thread worker([&] {
        tab.SetCurrentTab(2);
        done = true;
    });
    // The worker's calls are carried out with the help of this thread's message loop. Joining
    // before the worker is done could leave both threads waiting for each other.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    EXPECT_EQ(eventThread, GetCurrentThreadId());

    // A user's click on the first tab's header.
    HWND h = tab.Handle();
    RECT item;
    SendMessageW(h, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // The middle of the header's rectangle in client coordinates, which is what the mouse messages
    // expect.
    LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(h, WM_LBUTTONUP, 0, at);
    Pump(20);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 0}));
}

TEST_F(FormTest, ControlsOnATabPageShowOnlyWithTheirPage) {
    Control& tab = form["选择夹1"];
    // The last number of this control's row is 1, the page it belongs to, counted from 0. The
    // group box names no page and so shows on each of them.
    HWND onPage1 = form["图片框3"].Handle();
    HWND everyPage = form["分组框1"].Handle();
    EXPECT_FALSE(IsWindowVisible(onPage1));
    tab.SetCurrentTab(1);
    EXPECT_TRUE(IsWindowVisible(onPage1));
    EXPECT_TRUE(IsWindowVisible(everyPage));
    form["图片框3"].SetVisible(false);
    EXPECT_FALSE(IsWindowVisible(onPage1));
    tab.SetCurrentTab(0);
    tab.SetCurrentTab(1);
    EXPECT_FALSE(IsWindowVisible(onPage1));  // its own flag still says hidden
}

TEST_F(FormTest, PropertiesWrittenFromAWorkerTakeEffectAtOnce) {
    struct Seen {
        std::string text, caption;
        int left = 0, width = 0, tab = -1;
        bool visible = true, checked = false;
        DWORD nativeThread = 0;
    } seen;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        form["标签1"].SetText("霁川直播");
        // Read back straight after writing, still on the worker: the setter must not return before
        // the value is in place.
        seen.text = form["标签1"].Text();
        form["按钮1"].SetLeft(33);
        seen.left = form["按钮1"].Left();
        form["按钮1"].SetWidth(70);
        seen.width = form["按钮1"].Width();
        form["图片框1"].SetVisible(false);
        seen.visible = form["图片框1"].Visible();
        form["选择框1"].SetChecked(true);
        seen.checked = form["选择框1"].Checked();
        form.SetCaption("新标题");
        seen.caption = form.Caption();
        // Set last, after all results are stored. The checks read them only after the join.
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(seen.text, "霁川直播");
    EXPECT_EQ(seen.left, 33);
    EXPECT_EQ(seen.width, 70);
    EXPECT_FALSE(seen.visible);
    EXPECT_TRUE(seen.checked);
    EXPECT_EQ(seen.caption, "新标题");
    // And the native windows say the same.
    EXPECT_EQ(TextOf(form["标签1"].Handle()), L"霁川直播");
    EXPECT_EQ(PlaceIn(form["按钮1"].Handle()).left, 33);
    EXPECT_FALSE(IsWindowVisible(form["图片框1"].Handle()));
    EXPECT_EQ(SendMessageW(form["选择框1"].Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(TextOf(form.Handle()), L"新标题");
}

TEST_F(FormTest, TimerTicksEveryPeriodAndStopsAtZero) {
    Control& timer = form["时钟1"];
    int ticks = 0;
    DWORD tickThread = 0;
    timer.onTick = [&] {
        ++ticks;
        tickThread = GetCurrentThreadId();
    };
    Pump(150);
    EXPECT_EQ(ticks, 0);  // period 0 in the layout: stopped
    timer.SetPeriod(50);
    EXPECT_EQ(timer.Period(), 50);
    // Three ticks come, and never sooner than three periods: wait for the ticks rather than for
    // a fixed time, which a slow machine (or emulation) would not fill.
    const DWORD started = GetTickCount();
    ASSERT_TRUE(test::PumpUntil([&] { return ticks >= 3; }, 10000));
    // The tick counter moves in steps of some milliseconds, so 20 are allowed for it: three
    // periods of 50 are 150, and at least 130 must have passed.
    EXPECT_GE(GetTickCount() - started + 20, 3u * 50u);
    EXPECT_EQ(tickThread, GetCurrentThreadId());
    timer.SetPeriod(0);
    // Counted right after the stop. Nothing is pumped in between, so a tick still waiting in the
    // queue would show up in the next 200 ms and fail the test.
    int stoppedAt = ticks;
    Pump(200);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(FormTest, AlwaysOnTopAndGeometry) {
    // Also once the form owns a tip window (a top-most popup): on and off, twice over.
    for (bool withTip : {false, true}) {
        SCOPED_TRACE(withTip ? "with a tip" : "without a tip");
        if (withTip) {
            ASSERT_TRUE(form.AttachTip("图片框1", "双击隐藏窗口"));
        }
        for (int round = 0; round < 2; ++round) {
            // In the second round this also shows that switching off took full effect, in the
            // object and not just in the window style.
            EXPECT_FALSE(form.AlwaysOnTop());
            form.SetAlwaysOnTop(true);
            EXPECT_TRUE(GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
            EXPECT_TRUE(form.AlwaysOnTop());
            form.SetAlwaysOnTop(false);
            EXPECT_FALSE(GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
        }
        if (withTip) {
            // The tip still belongs to the form and lies above it.
            HWND tip = form.TipWindow();
            ASSERT_NE(tip, nullptr);
            EXPECT_EQ(GetWindow(tip, GW_OWNER), form.Handle());
            form.SetAlwaysOnTop(true);
            bool tipAbove = false;
            // GW_HWNDPREV leads to the window above, so the walk from the form to the top must
            // come across the tip. Below the form, the tip would be covered by it.
            for (HWND w = GetWindow(form.Handle(), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) tipAbove |= w == tip;
            EXPECT_TRUE(tipAbove);
            EXPECT_EQ(GetWindow(tip, GW_OWNER), form.Handle());
            form.SetAlwaysOnTop(false);
        }
    }
    form.SetLeft(70);
    form.SetTop(80);
    RECT r;
    GetWindowRect(form.Handle(), &r);
    // For the form itself left and top are screen coordinates, the same as GetWindowRect gives.
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(form.Width(), 600);
    EXPECT_LT(form.ClientWidth(), form.Width());  // a bordered window's frame takes room
}

TEST_F(FormTest, BalloonTipIsABalloonToolTipWithTheText) {
    // The tip window is made by the first AttachTip. Before that there is none.
    EXPECT_EQ(form.TipWindow(), nullptr);
    ASSERT_TRUE(form.AttachTip("图片框1", "双击隐藏窗口"));
    HWND tip = form.TipWindow();
    ASSERT_TRUE(IsWindow(tip));
    wchar_t cls[64] = {};
    GetClassNameW(tip, cls, 64);
    EXPECT_STREQ(cls, TOOLTIPS_CLASSW);
    EXPECT_TRUE(GetWindowLongW(tip, GWL_STYLE) & TTS_BALLOON);

    auto textOfTool = [&](HWND target) {
        wchar_t buf[256] = {};
        TOOLINFOW ti{};
        // The size of the structure without its last, later field. Older versions of the common
        // controls refuse a larger one.
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.hwnd = GetParent(target);
        // The tip finds a tool by the pair of owner window and id, so this has to use the parent
        // and the control's handle just as AttachTip registered them. Otherwise the text stays
        // empty.
        ti.uId = reinterpret_cast<UINT_PTR>(target);
        ti.lpszText = buf;
        SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
        return std::wstring(buf);
    };
    HWND picture = form["图片框1"].Handle();
    EXPECT_EQ(textOfTool(picture), L"双击隐藏窗口");
    // Attached again: the text is replaced, not a second tool added.
    ASSERT_TRUE(form.AttachTip(form["图片框1"].Handle(), "双击打开"));
    EXPECT_EQ(textOfTool(picture), L"双击打开");
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // No icon and no title.
    TTGETTITLE title{};
    wchar_t titleText[64] = {};
    title.dwSize = sizeof title;
    title.pszTitle = titleText;
    title.cch = 64;
    SendMessageW(tip, TTM_GETTITLE, 0, reinterpret_cast<LPARAM>(&title));
    EXPECT_EQ(title.uTitleBitmap, 0u);
    // An unknown control name is reported by false and does not create a tool.
    EXPECT_FALSE(form.AttachTip("没有这个控件", "x"));
}

TEST(Form, BorderlessFormIsAPopupWithoutFrame) {
    FormLayout layout;
    layout.name = "无边框";
    layout.width = 127;
    layout.height = 110;
    layout.bordered = false;
    layout.visible = false;
    Form form(layout);
    ASSERT_TRUE(form.Create());
    LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    // WS_CAPTION consists of two style bits, border and dialog frame, so this fails if either of
    // them is set.
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_EQ(form.ClientWidth(), form.Width());
    EXPECT_FALSE(form.Visible());
    form.Destroy();
}

// A form that records its window events.
class EventForm : public Form {
public:
    // Both pointers belong to the test and are used by each event, so what they point to has to
    // live longer than the form's window.
    explicit EventForm(std::vector<std::string>* log, bool* allowClose)
        : Form(Layout()), log_(log), allowClose_(allowClose) {}
    // Static, because it is called to build the argument for the base class, before this object
    // exists.
    static FormLayout Layout() {
        FormLayout f;
        f.name = "事件窗口";
        f.caption = "事件";
        f.width = 300;
        f.height = 200;
        f.controls = {{"标签1", ControlKind::Label, "", 0, 0, 100, 20, "标签", true}};
        return f;
    }
    void OnCreated() override { log_->push_back("created"); }
    bool OnCanClose() override {
        log_->push_back("can close");
        // Looked up at each close request, so a test can change the answer while the form is open.
        return *allowClose_;
    }
    void OnWillDestroy() override { log_->push_back("will destroy"); }
    void OnSizeChanged() override { log_->push_back("size"); }

private:
    std::vector<std::string>* log_;
    bool* allowClose_;
};

// True when window a lies above its sibling b.
bool Above(HWND a, HWND b) {
    // GW_HWNDNEXT leads to the next window below among the siblings, so meeting b on the way down
    // means a is above it. Windows that are not siblings give false.
    for (HWND h = GetWindow(a, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h == b) return true;
    return false;
}

// The stacking of sibling controls: placed on a ground, covers shown on demand, transparent
// labels over what they are laid on, table order (the first row on top) where nothing decides.
TEST(Form, SiblingsStackAsTheLayoutLaysThemOut) {
    FormLayout f;
    f.name = "叠放";
    f.width = 500, f.height = 400;
    f.bordered = false;
    // 放上 spans 120 to 180 across and 40 to 70 down, wholly inside 底板 with 20 to 220 and 20 to 140,
    // so it goes on top although its row comes later. 前 (20 to 120, 200 to 260) and 后 (60 to 160,
    // 220 to 280) overlap only in part, so the earlier row stays on top.
    f.controls = {
        {"后放", ControlKind::PictureBox, "", 40, 40, 60, 30, "", true},  // placed on 底板 before it in the table
        {"底板", ControlKind::Label, "", 20, 20, 200, 120, "底", true},
        {"放上", ControlKind::PictureBox, "", 120, 40, 60, 30, "", true},
        {"重合1", ControlKind::Label, "", 300, 20, 80, 40, "一", true},
        {"重合2", ControlKind::Label, "", 300, 20, 80, 40, "二", true},
        {"前", ControlKind::PictureBox, "", 20, 200, 100, 60, "", true},
        {"后", ControlKind::Label, "", 60, 220, 100, 60, "后", true},
        {"伸出", ControlKind::TransparentLabel, "", 200, 120, 80, 40, "透明", true},
        {"透明底", ControlKind::TransparentLabel, "", 300, 200, 150, 100, "透明底", true},
        {"透明上", ControlKind::PictureBox, "", 320, 220, 40, 30, "", true},
        {"透明旁", ControlKind::TransparentLabel, "", 420, 200, 60, 40, "旁", true},
        {"盖板", ControlKind::Label, "", 0, 0, 250, 150, "盖", false},
        {"盒", ControlKind::PictureBox, "", 0, 300, 200, 100, "", true},
        {"盒中底", ControlKind::Label, "盒", 0, 0, 200, 50, "", true},
        {"盒中上", ControlKind::TransparentLabel, "盒", 10, 10, 50, 20, "上", true},
    };
    Form form(f);
    ASSERT_TRUE(form.Create());
    struct Case {
        const char* upper;
        const char* lower;
        const char* why;
    } cases[] = {
        {"放上", "底板", "inside a sibling made before it"},
        {"后放", "底板", "inside a sibling made after it"},
        {"重合2", "重合1", "the same rectangle: the later row"},
        {"前", "后", "overlapping, neither inside: table order"},
        {"伸出", "底板", "a transparent label reaching over a label"},
        {"透明上", "透明底", "inside a transparent label"},
        {"透明底", "透明旁", "two transparent labels: table order"},
        {"盖板", "底板", "a cover hidden in the layout, made last"},
        {"盖板", "放上", "a cover over what is placed on its ground"},
        {"盖板", "伸出", "a cover over a transparent label"},
        {"盒中上", "盒中底", "inside a container control as well"},
    };
    // The cover is hidden in the layout. It has to be above the others as soon as it is shown,
    // without being raised by the caller.
    form["盖板"].SetVisible(true);
    for (const Case& c : cases)
        EXPECT_TRUE(Above(form[c.upper].Handle(), form[c.lower].Handle())) << c.upper << " over " << c.lower << ": " << c.why;
    // A real hit at a point: the window there is the upper one.
    POINT p{140, 50};
    // The point 140, 50 lies in 底板, in 放上 and in the cover at once. The hit therefore goes to the
    // cover while it is visible and to 放上 once it is hidden.
    ClientToScreen(form.Handle(), &p);
    EXPECT_EQ(WindowFromPoint(p), form["盖板"].Handle());
    form["盖板"].SetVisible(false);
    EXPECT_EQ(WindowFromPoint(p), form["放上"].Handle());
    form.Destroy();
}

TEST(Form, LoadDestroyAndLoadAgainByName) {
    std::vector<std::string> log;
    bool allowClose = false;
    int made = 0;
    RegisterForm("事件窗口", [&] {
        ++made;
        return std::make_unique<EventForm>(&log, &allowClose);
    });
    EXPECT_EQ(FindForm("事件窗口"), nullptr);
    // A name without a registered factory gives null.
    EXPECT_EQ(LoadForm("没有注册"), nullptr);

    Form* f = LoadForm("事件窗口");
    ASSERT_NE(f, nullptr);
    HWND first = f->Handle();
    EXPECT_TRUE(IsWindow(first));
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(log.front(), "created");
    EXPECT_EQ(FindForm("事件窗口"), f);
    EXPECT_EQ(LoadForm("事件窗口"), f);  // already there: the same window
    EXPECT_EQ(f->Handle(), first);
    EXPECT_EQ(made, 1);

    (*f)["标签1"].SetText("改过");
    log.clear();
    SendMessageW(first, WM_CLOSE, 0, 0);  // refused
    EXPECT_TRUE(IsWindow(first));
    EXPECT_EQ(log, std::vector<std::string>{"can close"});

    log.clear();
    f->SetWidth(320);
    // Reported before SetWidth returns, and once for one change.
    EXPECT_EQ(log, std::vector<std::string>{"size"});

    log.clear();
    DestroyForm("事件窗口");
    EXPECT_FALSE(IsWindow(first));
    // DestroyForm does not ask OnCanClose: the form goes although it still refuses to be closed by
    // WM_CLOSE.
    EXPECT_EQ(log, std::vector<std::string>{"will destroy"});
    EXPECT_EQ(FindForm("事件窗口"), nullptr);
    Pump(20);  // the object goes after the current event

    log.clear();
    f = LoadForm("事件窗口");
    ASSERT_NE(f, nullptr);
    // The factory has run again, so this is a new object and the text changed on the first one is
    // gone with it.
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(IsWindow(f->Handle()));
    EXPECT_EQ((*f)["标签1"].Text(), "标签");  // the layout's text again
    EXPECT_EQ(log, std::vector<std::string>{"created"});

    // A close the form allows: the window goes, and loading creates it again.
    allowClose = true;
    log.clear();
    HWND second = f->Handle();
    SendMessageW(second, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(second));
    // A close message asks first and then takes the same way out as DestroyForm, so OnWillDestroy
    // runs in both cases.
    EXPECT_EQ(log, (std::vector<std::string>{"can close", "will destroy"}));
    EXPECT_EQ(FindForm("事件窗口"), nullptr);
    f = LoadForm("事件窗口");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(IsWindow(f->Handle()));
    DestroyForm("事件窗口");
    Pump(20);
}

TEST(Form, DestroyFormFromInsideItsOwnEvent) {
    RegisterForm("自毁窗口", [] {
        auto f = std::make_unique<Form>(EventForm::Layout());
        (*f)["标签1"].onDoubleClick = [] { DestroyForm("自毁窗口"); };
        return f;
    });
    Form* f = LoadForm("自毁窗口");
    ASSERT_NE(f, nullptr);
    HWND label = (*f)["标签1"].Handle();
    // The handler destroys the form while the label's window procedure is still running. The
    // windows go at once, but the form object has to outlive this call, or the code returning from
    // the handler would use freed memory.
    SendMessageW(label, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    EXPECT_FALSE(IsWindow(label));
    Pump(20);
    EXPECT_EQ(FindForm("自毁窗口"), nullptr);
}

// The real colour and file dialogs behind the colour picker and the common dialog.
FormLayout DialogLayout() {
    FormLayout f;
    f.name = "设置";
    f.width = 300;
    f.height = 200;
    // The text of the file dialog row is its filter, as pairs of a description and its patterns
    // separated by bars. The row has no size.
    f.controls = {
        {"颜色选择器1", ControlKind::ColorPicker, "", 80, 32, 40, 20},
        {"通用对话框1", ControlKind::CommonDialog, "", 0, 0, 0, 0, "图片文件|*.png;*.jpg|所有文件|*.*"},
    };
    return f;
}

// The colour dialog's red, green and blue boxes (COLOR_RED, COLOR_GREEN, COLOR_BLUE of
// colordlg.h): what it shows, and where a viewer types another colour.
constexpr int kColourBoxes[] = {706, 707, 708};

std::wstring ShownColour(HWND dialog) {
    std::wstring shown;
    // Joins the three decimal numbers with commas, red first, as in "204,102,51".
    for (int id : kColourBoxes) shown += (shown.empty() ? L"" : L",") + test::DialogDriver::TextOf(GetDlgItem(dialog, id));
    return shown;
}

// Types red 17, green 34, blue 51 into the dialog, then presses the button.
void TypeColourAndPress(HWND dialog, int button) {
    const wchar_t* values[] = {L"17", L"34", L"51"};
    for (int i = 0; i < 3; ++i) SetWindowTextW(GetDlgItem(dialog, kColourBoxes[i]), values[i]);
    // The button press is posted, not sent, so the dialog handles it only after the typed numbers
    // are in their boxes and the driver's action has returned.
    test::DialogDriver::Press(dialog, button);
}

TEST(Form, ColourPickerOpensTheColourDialogFromAClick) {
    Form form(DialogLayout());
    ASSERT_TRUE(form.Create());
    Control& picker = form["颜色选择器1"];
    picker.SetColour(0x3366CC);
    int changes = 0;
    picker.onColourChanged = [&] { ++changes; };
    // Cancelled after another colour was typed in: nothing changes.
    std::wstring shown;
    {
        test::DialogDriver driver([&](HWND d) {
            shown = ShownColour(d);
            TypeColourAndPress(d, IDCANCEL);
        });
        // The release of the mouse button opens the dialog. The call returns only when the dialog
        // has closed, so the driver has to be set up before it.
        SendMessageW(picker.Handle(), WM_LBUTTONUP, 0, 0);
        EXPECT_TRUE(driver.Ran());
    }
    // The dialog started from the picker's colour (0x3366CC is red CC, green 66, blue 33).
    EXPECT_EQ(shown, L"204,102,51");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(picker.Colour(), 0x3366CCu);
    // Accepted: the colour typed into the dialog is the picker's now.
    {
        test::DialogDriver driver([&](HWND d) {
            shown = ShownColour(d);
            TypeColourAndPress(d, IDOK);
        });
        EXPECT_TRUE(picker.ShowPicker());
        EXPECT_TRUE(driver.Ran());
    }
    // The second dialog starts from the old colour again: the cancelled one has left nothing
    // behind.
    EXPECT_EQ(shown, L"204,102,51");
    EXPECT_EQ(changes, 1);
    // A colour keeps red in its lowest byte, so 17, 34 and 51 (hex 11, 22 and 33) make 0x332211.
    EXPECT_EQ(picker.Colour(), static_cast<unsigned>(RGB(17, 34, 51)));
    form.Destroy();
}

TEST(Form, CommonDialogHoldsTheChosenFileOrNothing) {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring file = std::wstring(tmp) + L"霁川皮肤.png";
    // The file is made beforehand, so that the open dialog finds it and accepts the name.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    Form form(DialogLayout());
    ASSERT_TRUE(form.Create());
    Control& dialog = form["通用对话框1"];
    {
        test::DialogDriver driver([&](HWND d) {
            // The file-name field: a combo box (cmb13) or, in older dialogs, an edit (edt1).
            HWND name = GetDlgItem(d, 0x47C);
            if (!name) name = GetDlgItem(d, 0x480);
            SetWindowTextW(name, file.c_str());
            test::DialogDriver::Press(d, IDOK);
        });
        EXPECT_TRUE(dialog.ShowOpen());
        EXPECT_TRUE(driver.Ran());
    }
    EXPECT_EQ(Wide(dialog.FileName()), file);
    {
        test::DialogDriver driver([](HWND d) { test::DialogDriver::Press(d, IDCANCEL); });
        EXPECT_FALSE(dialog.ShowOpen());
    }
    // Cancelling empties the name from the earlier choice, so a caller never mistakes an old file
    // for a new pick.
    EXPECT_EQ(dialog.FileName(), "");
    form.Destroy();
    DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace jc
