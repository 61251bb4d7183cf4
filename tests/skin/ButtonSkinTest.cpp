// Skinned buttons on real windows under Wine: which buttons the installers take and how they
// record them, the faces the owner-draw dispatch paints, the button procedure's clicks, hot
// tracking and repaints, and picture buttons.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "gdip/GdipBitmap.h"
#include "skin/ControlSkins.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/WindowSkin.h"
#include "win/Gbk.h"

namespace jc::test {
namespace {

constexpr uint32_t kBack = 0x808080;        // RGB 128 128 128
constexpr uint32_t kAccentRgb = 0x22CADD;   // the accent colour 0xDDCA22 as RGB
constexpr uint32_t kTickRgb = 0x246E75;     // RGB (36, 110, 117): the check mark's tick
constexpr wchar_t kCjkFace[] = L"WenQuanYi Micro Hei";  // installed on the test machine

class ButtonSkinTest : public testing::Test {
protected:
    void SetUp() override {
        Skin().firstLayoutPending = 0;
        BackgroundOptions b;
        b.backgroundColour = kBack;
        g_skin->SetBackground(b);
    }
    void TearDown() override {
        for (HWND w : windows_) DestroyWindow(w);
        Pump();
    }
    HWND Window(int w, int h) {
        HWND win = MakeWindow(w, h, WS_MINIMIZEBOX);
        windows_.push_back(win);
        return win;
    }
    // A button with a font that has Chinese characters, as the program's forms give them.
    static HWND Button(HWND parent, const wchar_t* text, DWORD style, int x, int y, int w, int h) {
        HWND b = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        static HFONT font = CjkFont(-12, FW_NORMAL);
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return b;
    }
    static HFONT CjkFont(int height, int weight) {
        return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, kCjkFace);
    }
    // Skins the window (after its children exist) and shows the first render.
    int Skinned(HWND w) {
        g_skin->Apply(w);
        const int n = FindSkinnedWindow(w);
        g_skin->Render(n, nullptr, true);
        Pump();
        return n;
    }
    static void Repaint(HWND button) {
        InvalidateRect(button, nullptr, TRUE);
        UpdateWindow(button);
    }
    static PushButtonSkin* Entry(HWND button) {
        SkinnedWindow* r = Record(ControlRecordNumber(button));
        return r ? ControlEntry(r->pushButtons, ControlListNumber(button)) : nullptr;
    }
    // Pixels of the skin behind the button, as the back buffer holds them.
    static Pixels BackgroundOf(HWND button) {
        Pixels all = GrabBackBuffer(GetParent(button));
        RECT r{};
        GetWindowRect(button, &r);
        MapWindowPoints(nullptr, GetParent(button), reinterpret_cast<POINT*>(&r), 2);
        Pixels p;
        p.width = r.right - r.left;
        p.height = r.bottom - r.top;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) p.px.push_back(all.at(x, y));
        return p;
    }
    static int Count(const Pixels& p, const std::function<bool(uint32_t)>& test, int x0 = 0, int y0 = 0,
                     int x1 = -1, int y1 = -1) {
        if (x1 < 0) x1 = p.width;
        if (y1 < 0) y1 = p.height;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(p.at(x, y)) ? 1 : 0;
        return n;
    }
    // Paints the button's pixels over with one colour, so a later paint shows.
    static void Mark(HWND button, COLORREF colour) {
        HDC dc = GetDC(button);
        RECT c{};
        GetClientRect(button, &c);
        HBRUSH b = CreateSolidBrush(colour);
        FillRect(dc, &c, b);
        DeleteObject(b);
        ReleaseDC(button, dc);
        GdiFlush();
    }
    std::vector<HWND> windows_;
};

bool IsDark(uint32_t c) { return Red(c) < 60 && Green(c) < 60 && Blue(c) < 60; }
bool IsAccent(uint32_t c) { return Near(c, kAccentRgb, 40); }
bool IsTick(uint32_t c) { return Near(c, kTickRgb, 8); }
bool IsMagenta(uint32_t c) { return c == 0xFF00FF; }
// The accent colour laid over the light check box picture: red well below green and blue.
bool IsTinted(uint32_t c) { return Green(c) > Red(c) + 25 && Blue(c) > Red(c) + 25; }

std::vector<uint8_t> SolidPng(int w, int h, uint32_t rgb) { return TwoColourPng(w, h, rgb, rgb); }

// ---------------------------------------------------------------- installers

TEST_F(ButtonSkinTest, InstallersRegisterEachKindOfButton) {
    HWND w = Window(420, 300);
    struct Case {
        const wchar_t* text;
        DWORD style;
        int kind;  // -1: not registered
        bool ownerDrawn;
    };
    const Case cases[] = {
        {L"push", BS_PUSHBUTTON, kPlainButton, true},
        {L"default", BS_DEFPUSHBUTTON, kPlainButton, true},
        {L"auto check", BS_AUTOCHECKBOX, kCheckBox, false},
        {L"check", BS_CHECKBOX, kCheckBox, false},
        {L"auto radio", BS_AUTORADIOBUTTON, kRadioButton, false},
        {L"radio", BS_RADIOBUTTON, -1, false},
        {L"three state", BS_3STATE, -1, false},
        {L"group", BS_GROUPBOX, -1, false},
        {L"owner", BS_OWNERDRAW, -1, true},
    };
    std::vector<HWND> buttons;
    std::vector<LONG_PTR> classProcs;
    int y = 30;
    for (const Case& c : cases) {
        buttons.push_back(Button(w, c.text, c.style, 10, y, 150, 22));
        classProcs.push_back(GetWindowLongPtrW(buttons.back(), GWLP_WNDPROC));
        y += 26;
    }
    SendMessageW(buttons[2], BM_SETCHECK, BST_CHECKED, 0);
    const int n = Skinned(w);
    SkinnedWindow* r = Record(n);
    ASSERT_NE(r, nullptr);
    // Push buttons first (their installer runs first), then check boxes and radio buttons, each
    // in the order of the children.
    const std::vector<int> expectedNumber = {1, 2, 3, 4, 5, 0, 0, 0, 0};
    ASSERT_EQ(r->pushButtons.size(), 5u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(Gbk(cases[i].text));
        HWND b = buttons[i];
        const LONG_PTR style = GetWindowLongPtrW(b, GWL_STYLE);
        EXPECT_EQ((style & BS_TYPEMASK) == BS_OWNERDRAW, cases[i].ownerDrawn);
        if (cases[i].kind < 0) {
            EXPECT_EQ(FindInControlList(r->pushButtons, b), 0);
            EXPECT_EQ(GetPropW(b, L"Hw_lbID"), nullptr);
            EXPECT_EQ(GetWindowLongPtrW(b, GWLP_WNDPROC), classProcs[i]);
            continue;
        }
        const int l = FindInControlList(r->pushButtons, b);
        EXPECT_EQ(l, expectedNumber[i]);
        EXPECT_EQ(ControlListNumber(b), l);
        EXPECT_EQ(ControlRecordNumber(b), n);
        EXPECT_EQ(GetWindowLongPtrW(b, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ButtonProc));
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropW(b, L"Hw_hProc")), classProcs[i]);
        const PushButtonSkin& e = r->pushButtons[static_cast<size_t>(l) - 1];
        EXPECT_EQ(e.kind, cases[i].kind);
        EXPECT_EQ(e.text, Gbk(cases[i].text));
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(e.previousProc), classProcs[i]);
        if (cases[i].kind == kCheckBox || cases[i].kind == kRadioButton) {
            EXPECT_EQ(e.ownerWindow, w);
        }
    }
    EXPECT_EQ(r->pushButtons[2].checked, 1);
    EXPECT_EQ(r->pushButtons[3].checked, 0);
}

TEST_F(ButtonSkinTest, InstallersRunTwiceRegisterEachButtonOnce) {
    HWND w = Window(300, 200);
    HWND push = Button(w, L"push", BS_PUSHBUTTON, 10, 30, 80, 24);
    HWND check = Button(w, L"check", BS_AUTOCHECKBOX, 10, 60, 120, 20);
    HWND radio = Button(w, L"radio", BS_AUTORADIOBUTTON, 10, 90, 120, 20);
    const LONG_PTR checkClassProc = GetWindowLongPtrW(check, GWLP_WNDPROC);
    const int n = Skinned(w);
    InstallPushButtons(n, w);
    InstallCheckAndRadioButtons(n, w);
    SkinnedWindow* r = Record(n);
    ASSERT_EQ(r->pushButtons.size(), 3u);
    for (HWND b : {push, check, radio})
        EXPECT_NE(reinterpret_cast<LONG_PTR>(GetPropW(b, L"Hw_hProc")), reinterpret_cast<LONG_PTR>(&ButtonProc));
    // The check box still reaches its own procedure: the check really changes.
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropW(check, L"Hw_hProc")), checkClassProc);
}

TEST_F(ButtonSkinTest, InstallerReadsTheButtonFont) {
    HWND w = Window(300, 200);
    HWND plain = Button(w, L"plain", BS_PUSHBUTTON, 10, 30, 80, 24);
    HWND bold = Button(w, L"bold", BS_AUTOCHECKBOX, 10, 60, 120, 20);
    HWND none = CreateWindowExW(0, L"BUTTON", L"none", WS_CHILD | WS_VISIBLE, 10, 90, 80, 24, w, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    HFONT font = CjkFont(-16, FW_BOLD);
    SendMessageW(bold, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    Skinned(w);
    const PushButtonSkin* b = Entry(bold);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fontName, Gbk(kCjkFace));
    EXPECT_NEAR(b->fontSize, 16, 1);
    EXPECT_EQ(b->fontStyle & 1, 1);  // bold
    const PushButtonSkin* p = Entry(plain);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fontName, Gbk(kCjkFace));
    EXPECT_NEAR(p->fontSize, 12, 1);
    EXPECT_EQ(p->fontStyle, 0);
    // Without a font of its own the button's device context font is read; never an empty name
    // or size.
    const PushButtonSkin* n = Entry(none);
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->fontName.empty());
    EXPECT_GT(n->fontSize, 0);
    DestroyWindow(w);
    windows_.clear();
    DeleteObject(font);
}

// ---------------------------------------------------------------- push-button faces

TEST_F(ButtonSkinTest, PlainFaceIsPaintedOverTheSkin) {
    HWND w = Window(300, 200);
    HWND b = Button(w, L"确定", BS_PUSHBUTTON, 40, 60, 100, 30);
    Skinned(w);
    Repaint(b);
    const Pixels face = Grab(b);
    const Pixels back = BackgroundOf(b);
    ASSERT_EQ(face.width, 100);
    ASSERT_EQ(back.width, 100);
    // The body lies under a white veil: lighter than the bare skin.
    EXPECT_GT(Red(face.at(6, 24)), Red(back.at(6, 24)) + 10);
    EXPECT_GT(Red(face.at(90, 8)), Red(back.at(90, 8)) + 10);
    // The text in black in the middle, none in the bare skin.
    EXPECT_GT(Count(face, IsDark, 30, 6, 70, 26), 15);
    EXPECT_EQ(Count(back, IsDark), 0);
    // Normal border: black at alpha 120 darkens the top edge below the skin.
    EXPECT_LT(Red(face.at(50, 0)), Red(back.at(50, 0)));
    EXPECT_EQ(Count(face, IsAccent), 0);
}

TEST_F(ButtonSkinTest, HotFocusedPressedAndDisabledFaces) {
    HWND w = Window(300, 200);
    HWND b = Button(w, L"播放", BS_PUSHBUTTON, 40, 60, 100, 30);
    Skinned(w);
    auto paint = [&](unsigned state) {
        RECT c{};
        GetClientRect(b, &c);
        PaintPlainButton(b, GetDC(b), state, c);
        return Grab(b);
    };
    const Pixels normal = paint(0);
    // Hot: the accent colour on the border and tinting the body.
    const Pixels hot = paint(kStateHot);
    EXPECT_TRUE(IsAccent(hot.at(50, 0))) << std::hex << hot.at(50, 0);
    EXPECT_GT(Count(hot, IsAccent, 0, 0, 100, 2), 60);
    EXPECT_GT(Green(hot.at(6, 10)), Green(normal.at(6, 10)));
    // Focused: a glow of the accent colour round a darker line.
    const Pixels focused = paint(kStateFocus);
    EXPECT_GT(Count(focused, [](uint32_t c) { return Green(c) > Red(c) + 30 && Blue(c) > Red(c) + 30; }, 0, 0,
                    100, 3),
              30);
    // Pressed: the accent tint inside the body.
    const Pixels pressed = paint(kStateSelected);
    EXPECT_GT(Green(pressed.at(6, 5)) - Red(pressed.at(6, 5)), Green(normal.at(6, 5)) - Red(normal.at(6, 5)) + 10);
    // Disabled: silver grey, whatever the skin behind.
    const Pixels disabled = paint(kStateDisabled);
    EXPECT_TRUE(Near(disabled.at(20, 18), 0xC0C0C0, 24)) << std::hex << disabled.at(20, 18);
    EXPECT_TRUE(Near(disabled.at(80, 4), 0xC0C0C0, 24)) << std::hex << disabled.at(80, 4);
    // The real disabled button gets the same look through its own WM_DRAWITEM.
    EnableWindow(b, FALSE);
    Repaint(b);
    const Pixels real = Grab(b);
    EXPECT_TRUE(Near(real.at(20, 18), disabled.at(20, 18), 4));
}

TEST_F(ButtonSkinTest, DrawItemDispatchesOnlyRegisteredOwnerDrawnButtons) {
    HWND w = Window(300, 200);
    HWND b = Button(w, L"确定", BS_PUSHBUTTON, 40, 60, 100, 30);
    HWND stranger = Button(w, L"own", BS_OWNERDRAW, 40, 100, 100, 30);  // owner-drawn, not registered
    const int n = Skinned(w);
    struct Case {
        HWND button;
        UINT type;
        bool painted;
    };
    const Case cases[] = {{b, ODT_BUTTON, true}, {b, ODT_MENU, false}, {b, ODT_STATIC, false},
                          {stranger, ODT_BUTTON, false}};
    for (const Case& c : cases) {
        Mark(c.button, RGB(255, 0, 255));
        DRAWITEMSTRUCT item{};
        item.CtlType = c.type;
        item.hwndItem = c.button;
        item.hDC = GetDC(c.button);
        GetClientRect(c.button, &item.rcItem);
        DrawPushButton(n, item);
        // The item's device context stays its sender's: still selected into the button, so
        // drawing on it after the face still reaches the screen.
        const RECT dot{0, 0, 3, 3};
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(item.hDC, &dot, green);
        DeleteObject(green);
        GdiFlush();
        EXPECT_EQ(WindowFromDC(item.hDC), c.button) << c.type;
        ReleaseDC(c.button, item.hDC);
        const Pixels p = Grab(c.button);
        EXPECT_EQ(Count(p, IsMagenta) == 0, c.painted) << c.type;
        EXPECT_EQ(p.at(1, 1), 0x00FF00u) << c.type;
    }
}

// ---------------------------------------------------------------- check boxes and radio buttons

TEST_F(ButtonSkinTest, ClickingACheckBoxTogglesFirstThenShowsTheMark) {
    HWND w = Window(300, 200);
    HWND check = Button(w, L"记住我", BS_AUTOCHECKBOX, 30, 50, 120, 21);
    Skinned(w);
    Repaint(check);
    Pixels p = Grab(check);
    EXPECT_EQ(Count(p, IsTick, 0, 0, 16, p.height), 0);
    EXPECT_GT(Count(p, IsDark, 17, 0, p.width, p.height), 10);  // the label
    for (int click = 1; click <= 2; ++click) {
        SendMessageW(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 10));
        SendMessageW(check, WM_LBUTTONUP, 0, MAKELPARAM(5, 10));
        const bool checked = click == 1;
        EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), checked ? BST_CHECKED : BST_UNCHECKED);
        p = Grab(check);
        EXPECT_EQ(Count(p, IsTick, 0, 4, 13, 17) >= 10, checked) << click;
        EXPECT_EQ(Count(p, IsTick, 13, 0, p.width, p.height), 0);
    }
    // A double click is swallowed: no toggle.
    SendMessageW(check, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 10));
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    Pump();
}

TEST_F(ButtonSkinTest, HotLookIsPaintedOnceOnEntryAndNormalLookOnLeave) {
    HWND w = Window(300, 200);
    HWND check = Button(w, L"自动播放", BS_AUTOCHECKBOX, 30, 50, 120, 21);
    HWND other = Button(w, L"其他", BS_AUTOCHECKBOX, 30, 80, 120, 21);
    const int n = Skinned(w);
    SkinnedWindow* r = Record(n);
    Repaint(check);
    const int l = ControlListNumber(check);
    EXPECT_EQ(Count(Grab(check), IsTinted, 0, 0, 16, 21), 0);

    SendMessageW(check, WM_MOUSEMOVE, 0, MAKELPARAM(5, 10));
    EXPECT_GT(Count(Grab(check), IsTinted, 0, 0, 16, 21), 3);  // the hot look
    EXPECT_EQ(r->hotChild, l);
    EXPECT_EQ(r->previousHotChild, l);

    Mark(check, RGB(255, 0, 255));
    SendMessageW(check, WM_MOUSEMOVE, 0, MAKELPARAM(7, 11));
    EXPECT_EQ(Count(Grab(check), IsMagenta), 120 * 21);  // not painted again

    SendMessageW(check, WM_MOUSELEAVE, 0, 0);
    const Pixels left = Grab(check);
    EXPECT_EQ(Count(left, IsMagenta), 0);
    EXPECT_EQ(Count(left, IsTinted, 0, 0, 16, 21), 0);
    EXPECT_EQ(r->previousHotChild, 0);

    // Entering another button of the same window paints its hot look too.
    SendMessageW(check, WM_MOUSEMOVE, 0, MAKELPARAM(5, 10));
    SendMessageW(other, WM_MOUSEMOVE, 0, MAKELPARAM(5, 10));
    EXPECT_GT(Count(Grab(other), IsTinted, 0, 0, 16, 21), 3);
    EXPECT_EQ(r->previousHotChild, ControlListNumber(other));
    SendMessageW(other, WM_LBUTTONUP, 0, MAKELPARAM(5, 10));
    EXPECT_EQ(r->previousHotChild, 0);
    Pump();
}

TEST_F(ButtonSkinTest, RadioButtonShowsItsDotOnlyWhenChecked) {
    HWND w = Window(300, 200);
    HWND a = Button(w, L"高清", BS_AUTORADIOBUTTON | WS_GROUP, 30, 50, 120, 20);
    HWND b = Button(w, L"标清", BS_AUTORADIOBUTTON, 30, 80, 120, 20);
    Skinned(w);
    ASSERT_EQ(Entry(a)->kind, kRadioButton);
    auto teal = [](uint32_t c) { return Green(c) > Red(c) + 50 && Blue(c) > Red(c) + 50; };
    Repaint(a);
    Repaint(b);
    EXPECT_EQ(Count(Grab(a), teal, 0, 0, 16, 20), 0);
    SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_GT(Count(Grab(a), teal, 4, 6, 12, 14), 4);
    EXPECT_EQ(Count(Grab(a), teal, 0, 0, 4, 20), 0);
    // Clicking the other one moves the dot.
    SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 10));
    SendMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 10));
    EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Count(Grab(a), teal, 0, 0, 16, 20), 0);
    EXPECT_GT(Count(Grab(b), teal, 4, 6, 12, 14), 4);
    Pump();
}

TEST_F(ButtonSkinTest, TextColourPropertyColoursLabelsAndEraseMessages) {
    HWND w = Window(300, 200);
    HWND push = Button(w, L"红色文字", BS_PUSHBUTTON, 30, 40, 120, 30);
    HWND check = Button(w, L"红色文字", BS_AUTOCHECKBOX, 30, 90, 120, 21);
    Skinned(w);
    auto isRed = [](uint32_t c) { return Red(c) > 150 && Green(c) < 90 && Blue(c) < 90; };
    for (HWND b : {push, check}) {
        Repaint(b);
        EXPECT_EQ(Count(Grab(b), isRed), 0);
        g_skin->SetControlTextColour(b, 0x0000FF);  // red
        Repaint(b);
        EXPECT_GT(Count(Grab(b), isRed), 15);
    }
    // Erasing leaves the background alone and hands the text colour to the device context;
    // the frame is not drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    SetBkMode(dc, OPAQUE);
    SendMessageW(check, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0x0000FF));
    DeleteDC(dc);
    EXPECT_EQ(SendMessageW(check, WM_NCPAINT, 1, 0), 1);
}

TEST_F(ButtonSkinTest, SetTextChangesTheRecordedText) {
    HWND w = Window(300, 200);
    HWND check = Button(w, L"旧", BS_AUTOCHECKBOX, 30, 50, 120, 21);
    Skinned(w);
    SetWindowTextW(check, L"新的文字");
    EXPECT_EQ(Entry(check)->text, "新的文字");
    wchar_t text[32] = {};
    GetWindowTextW(check, text, 32);
    EXPECT_STREQ(text, L"新的文字");
}

// ---------------------------------------------------------------- picture buttons

TEST_F(ButtonSkinTest, ImageButtonPlacesItsPicture) {
    HWND w = Window(400, 200);
    HWND empty = Button(w, L"", BS_PUSHBUTTON, 20, 40, 120, 40);
    HWND labelled = Button(w, L"播放", BS_PUSHBUTTON, 160, 40, 120, 40);
    Skinned(w);
    const auto red = SolidPng(16, 16, 0xFF0000);
    ASSERT_TRUE(g_skin->SkinImageButton(empty, red, 1));
    ASSERT_TRUE(g_skin->SkinImageButton(labelled, red, 1));
    EXPECT_EQ(Entry(empty)->kind, kImageButton);
    EXPECT_EQ(Entry(labelled)->text, "播放");
    auto isRed = [](uint32_t c) { return Near(c, 0xFF0000, 30); };
    auto columns = [&](HWND b, int& first, int& last) {
        Repaint(b);
        const Pixels p = Grab(b);
        first = -1;
        last = -1;
        for (int x = 0; x < p.width; ++x)
            if (isRed(p.at(x, p.height / 2))) {
                if (first < 0) first = x;
                last = x;
            }
    };
    int first = 0, last = 0;
    // s = 0.8 x 40 = 32: centred at (120 - 32) / 2 = 44 without text.
    columns(empty, first, last);
    EXPECT_NEAR(first, 44, 1);
    EXPECT_NEAR(last, 75, 1);
    // With text, 3 pixels from the left.
    columns(labelled, first, last);
    EXPECT_NEAR(first, 3, 1);
    EXPECT_NEAR(last, 34, 1);
    EXPECT_GT(Count(Grab(labelled), IsDark, 40, 0, 120, 40), 10);  // the text right of it
}

TEST_F(ButtonSkinTest, ImageButtonLayoutZeroPutsThePictureAboveTheText) {
    HWND w = Window(300, 200);
    HWND b = Button(w, L"电视", BS_PUSHBUTTON, 20, 40, 80, 60);
    Skinned(w);
    ASSERT_TRUE(g_skin->SkinImageButton(b, SolidPng(16, 16, 0xFF0000), 0));
    Repaint(b);
    const Pixels p = Grab(b);
    auto isRed = [](uint32_t c) { return Near(c, 0xFF0000, 30); };
    // s = (60 - 12 - 2) x 0.8 = 36, at ((80 - 36) / 2, 3): the text below it.
    EXPECT_TRUE(isRed(p.at(40, 20)));
    EXPECT_FALSE(isRed(p.at(40, 50)));
    EXPECT_GT(Count(p, IsDark, 0, 42, 80, 60), 5);
    EXPECT_EQ(Count(p, IsDark, 0, 0, 80, 38), 0);
}

TEST_F(ButtonSkinTest, StateButtonLooks) {
    HWND w = Window(300, 200);
    HWND b = Button(w, L"", BS_PUSHBUTTON, 20, 40, 60, 30);
    HWND withHot = Button(w, L"", BS_PUSHBUTTON, 100, 40, 60, 30);
    Skinned(w);
    const auto normal = SolidPng(20, 10, 0x0000FF);
    const auto hotPicture = SolidPng(20, 10, 0x00FF00);
    ASSERT_TRUE(g_skin->SkinStateButton(b, normal, {}, {}, {}));
    ASSERT_TRUE(g_skin->SkinStateButton(withHot, normal, hotPicture, {}, {}));
    EXPECT_EQ(Entry(b)->kind, kStateButton);
    auto paint = [&](HWND button, unsigned state) {
        RECT c{};
        GetClientRect(button, &c);
        PaintStateButton(button, GetDC(button), state, c);
        return Grab(button);
    };
    // The normal picture at (2, 2).
    const Pixels plain = paint(b, 0);
    EXPECT_TRUE(Near(plain.at(2, 2), 0x0000FF, 10));
    EXPECT_TRUE(Near(plain.at(21, 11), 0x0000FF, 10));
    EXPECT_TRUE(Near(plain.at(23, 6), Rgb(kBack), 4));  // nothing drawn beside it
    // Without a hot picture, hot and pressed together show the hot look: the accent ring and a
    // light band at the top; pressed alone has the dark band.
    const Pixels hotPressed = paint(b, kStateHot | kStateSelected);
    const Pixels pressed = paint(b, kStateSelected);
    EXPECT_GT(Count(hotPressed, IsAccent, 0, 0, 24, 14), 10);
    EXPECT_GT(Red(hotPressed.at(22, 2)), Red(Rgb(kBack)) + 10);
    EXPECT_LT(Red(pressed.at(22, 2)), Red(Rgb(kBack)) - 10);
    EXPECT_TRUE(Near(hotPressed.at(10, 6), 0x0000FF, 10));
    // With a hot picture, the picture.
    const Pixels hot = paint(withHot, kStateHot | kStateSelected);
    EXPECT_TRUE(Near(hot.at(10, 6), 0x00FF00, 10));
    EXPECT_EQ(Count(hot, IsAccent), 0);
    // Disabled without its picture: the ring darkening towards the bottom, then the picture.
    const Pixels disabled = paint(b, kStateDisabled);
    EXPECT_TRUE(Near(disabled.at(10, 6), 0x0000FF, 10));
    EXPECT_LT(Red(disabled.at(1, 10)), Red(Rgb(kBack)) - 10);
}

TEST_F(ButtonSkinTest, PictureButtonOutsideASkinnedWindowIsRefused) {
    HWND w = Window(300, 200);  // never skinned
    HWND b = Button(w, L"x", BS_PUSHBUTTON, 20, 40, 60, 30);
    const LONG_PTR style = GetWindowLongPtrW(b, GWL_STYLE);
    EXPECT_FALSE(g_skin->SkinImageButton(b, SolidPng(8, 8, 0xFF0000), 1, "提示"));
    EXPECT_FALSE(g_skin->SkinStateButton(b, SolidPng(8, 8, 0xFF0000), {}, {}, {}));
    EXPECT_EQ(GetPropW(b, L"Hw_lbID"), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(b, GWL_STYLE), style);
}

TEST_F(ButtonSkinTest, PictureButtonAddedLaterGetsItsEntryAndTooltip) {
    HWND w = Window(300, 200);
    const int n = Skinned(w);
    // Created after the window was skinned: the installer never saw it.
    HWND b = Button(w, L"播放", BS_PUSHBUTTON, 20, 40, 80, 30);
    ASSERT_TRUE(g_skin->SkinImageButton(b, SolidPng(8, 8, 0xFF0000), 1, "播放视频"));
    // (The tooltip may have subclassed the button before the skin did: the previous procedure is
    // whatever was there.)
    const LONG_PTR previous = reinterpret_cast<LONG_PTR>(GetPropW(b, L"Hw_hProc"));
    SkinnedWindow* r = Record(n);
    const int l = FindInControlList(r->pushButtons, b);
    ASSERT_GE(l, 1);
    EXPECT_EQ(ControlListNumber(b), l);
    EXPECT_EQ(ControlRecordNumber(b), n);
    EXPECT_EQ(GetWindowLongPtrW(b, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ButtonProc));
    EXPECT_NE(previous, 0);
    EXPECT_NE(previous, reinterpret_cast<LONG_PTR>(&ButtonProc));
    EXPECT_EQ(GetWindowLongPtrW(b, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

    auto toolText = [&](HWND tip) {
        wchar_t text[80] = {};
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = b;
        ti.uId = 1;
        ti.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
        return std::wstring(text);
    };
    HWND tip = static_cast<HWND>(Entry(b)->toolTips.WindowHandle());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(toolText(tip), L"播放视频");
    // A second registration changes the text of the same tool and keeps the entry.
    ASSERT_TRUE(g_skin->SkinStateButton(b, SolidPng(8, 8, 0xFF0000), {}, {}, {}, "暂停"));
    EXPECT_EQ(FindInControlList(r->pushButtons, b), l);
    EXPECT_EQ(Entry(b)->kind, kStateButton);
    EXPECT_EQ(Entry(b)->toolTips.WindowHandle(), tip);
    EXPECT_EQ(toolText(tip), L"暂停");
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropW(b, L"Hw_hProc")), previous);
}

// ---------------------------------------------------------------- the whole set

TEST_F(ButtonSkinTest, ScreenshotOfASkinnedButtonSet) {
    HWND w = Window(360, 260);
    HWND ok = Button(w, L"确定", BS_DEFPUSHBUTTON, 20, 40, 90, 28);
    HWND cancel = Button(w, L"取消", BS_PUSHBUTTON, 130, 40, 90, 28);
    HWND off = Button(w, L"不可用", BS_PUSHBUTTON, 240, 40, 90, 28);
    HWND check = Button(w, L"开机时启动", BS_AUTOCHECKBOX, 20, 90, 140, 21);
    HWND check2 = Button(w, L"总在最前", BS_AUTOCHECKBOX, 180, 90, 140, 21);
    HWND radio = Button(w, L"高清", BS_AUTORADIOBUTTON | WS_GROUP, 20, 125, 100, 21);
    HWND radio2 = Button(w, L"标清", BS_AUTORADIOBUTTON, 130, 125, 100, 21);
    HWND picture = Button(w, L"播放", BS_PUSHBUTTON, 20, 170, 110, 36);
    HWND state = Button(w, L"", BS_PUSHBUTTON, 150, 170, 40, 30);
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(off, FALSE);
    Skinned(w);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_TRUE(g_skin->SkinImageButton(picture, TwoColourPng(16, 16, 0xE04030, 0xF0C020), 1));
    ASSERT_TRUE(g_skin->SkinStateButton(state, TwoColourPng(24, 24, 0x3070E0, 0x30C0E0), {}, {}, {}));
    for (HWND c : {ok, cancel, off, check, check2, radio, radio2, picture, state}) Repaint(c);
    SendMessageW(cancel, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // hot
    const std::string path = SaveScreenshot(w, "buttons.png");
    EXPECT_FALSE(path.empty());
    const Pixels p = Grab(w);
    EXPECT_GT(Count(p, IsAccent, 130, 40, 220, 68), 60);
    EXPECT_GT(Count(p, IsTick, 20, 90, 40, 111), 10);
    Pump();
}

}  // namespace
}  // namespace jc::test
