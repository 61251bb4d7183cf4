// The announcement window: its place in the lower right corner, its texts, the balloon tips
// of the two link labels, what the link labels open, the "×" label, and a second
// announcement while the window is open.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <set>
#include <string>
#include <vector>

#include "base/ServiceProtocol.h"
#include "app/NoticeWindow.h"
#include "shell/Form.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/Screenshot.h"
#include "win/Gbk.h"

namespace jc {
namespace {

class Notice : public ::testing::Test {
protected:
    void SetUp() override {
        notice_.title = "今晚有球赛";
        notice_.content = "霁川直播今晚八点直播足球赛，欢迎收看。";
        notice_.link = "http://n.example.com/a";
    }
    void TearDown() override {
        DestroyForm(NoticeWindow::kFormName);
        test::PumpUntil([] { return false; }, 50);
    }
    static void Press(Form& w, const char* control) {
        SendMessageW(w[control].Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(w[control].Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    test::RecordingSeam seam_;
    Announcement notice_;
};

TEST_F(Notice, PlaceIsTheLowerRightCornerOfTheScreen) {
    EXPECT_EQ(NoticeWindowPlace(1024, 768).x, 724);
    EXPECT_EQ(NoticeWindowPlace(1024, 768).y, 535);

    Form* w = ShowNoticeWindow(notice_);
    ASSERT_NE(w, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w->Handle(), &r));
    ScreenPoint p = NoticeWindowPlace(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 203);
    // The right edge meets the screen's; 30 pixels stay free below the window.
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) - r.bottom, 30);
    EXPECT_TRUE(IsWindowVisible(w->Handle()));
    EXPECT_EQ(w->Caption(), "");
}

TEST_F(Notice, ShowsTheAnnouncementTexts) {
    Form* w = ShowNoticeWindow(notice_);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ((*w)["透明标签1"].Text(), "今晚有球赛");
    EXPECT_EQ((*w)["透明标签2"].Text(), "霁川直播今晚八点直播足球赛，欢迎收看。");
    EXPECT_EQ((*w)["标签1"].Text(), "                霁川公告栏");
    EXPECT_EQ((*w)["透明标签3"].Text(), "×");
    EXPECT_EQ((*w)["透明标签4"].Text(), "查看全文");
    // The native windows hold the same texts.
    wchar_t buf[256];
    GetWindowTextW((*w)["透明标签1"].Handle(), buf, 256);
    EXPECT_EQ(std::wstring(buf), Wide("今晚有球赛"));
}

TEST_F(Notice, BalloonTipsOnBothLinkLabels) {
    Form* w = ShowNoticeWindow(notice_);
    ASSERT_NE(w, nullptr);
    HWND tip = w->TipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(GetWindowLongW(tip, GWL_STYLE) & TTS_BALLOON);
    std::set<HWND> targets;
    int count = static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.lpszText = text;
        ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)));
        EXPECT_EQ(std::wstring(text), Wide("点击查看全文"));
        targets.insert(reinterpret_cast<HWND>(ti.uId));
    }
    EXPECT_EQ(targets, (std::set<HWND>{(*w)["透明标签4"].Handle(), (*w)["透明标签2"].Handle()}));
}

TEST_F(Notice, LinkLabelsOpenOnlyWebLinksAndTheWindowStays) {
    struct {
        std::string link;
        bool opened;
    } cases[] = {
        {"http://n.example.com/a", true},
        {"https://n.example.com/b?c=1", true},
        {"", false},
        {"file:///C:/Windows/system32/calc.exe", false},
        {"calc.exe", false},
        {"C:\\Windows\\notepad.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        notice_.link = c.link;
        Form* w = ShowNoticeWindow(notice_);
        ASSERT_NE(w, nullptr);
        size_t before = seam_.Urls().size();
        Press(*w, "透明标签4");
        Press(*w, "透明标签2");
        std::vector<std::string> urls = seam_.Urls();
        std::vector<std::string> opened(urls.begin() + static_cast<long>(before), urls.end());
        std::vector<std::string> expected;
        if (c.opened) expected = {c.link, c.link};
        EXPECT_EQ(opened, expected);
        test::PumpUntil([] { return false; }, 50);
        EXPECT_EQ(FindForm(NoticeWindow::kFormName), w);
    }
}

TEST_F(Notice, PictureDoesNothingAndTheCrossCloses) {
    Form* w = ShowNoticeWindow(notice_);
    ASSERT_NE(w, nullptr);
    HWND hwnd = w->Handle();
    Press(*w, "图片框2");
    test::PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(seam_.Urls().empty());
    EXPECT_TRUE(IsWindow(hwnd));
    Press(*w, "透明标签3");
    EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(FindForm(NoticeWindow::kFormName), nullptr);
    EXPECT_TRUE(seam_.Urls().empty());
}

// ---------------------------------------------------------------- as a user meets it

using test::ClickAt;
using test::MovePointer;

// A point of a control (in its own coordinates) on the screen.
POINT OnScreen(Form& w, const char* control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w[control].Handle(), &p);
    return p;
}

// Dark pixels on the screen where a control lies, within its window: the ink of its text, black
// and smoothed at its edges, on light grey.
int InkOnScreen(Form& w, const char* control) {
    RECT r{}, form{};
    GetWindowRect(w[control].Handle(), &r);
    GetWindowRect(w.Handle(), &form);
    IntersectRect(&r, &r, &form);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return 0;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    int ink = 0;
    const auto* px = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < width * height; ++i) ink += px[4 * i] + px[4 * i + 1] + px[4 * i + 2] < 500;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ink;
}

// The title, the text, "×" and "查看全文" lie above the strips and the picture they are laid
// on: they show on the screen, and the real pointer pressed on them reaches them.
TEST_F(Notice, OnTheScreenTheTextsShowAndTheRealPointerOpensTheLinkAndCloses) {
    Form* w = ShowNoticeWindow(notice_);
    ASSERT_NE(w, nullptr);
    HWND hwnd = w->Handle();
    ASSERT_TRUE(MovePointer({0, 0}));
    struct Label {
        const char* name;
        int ink;  // dark pixels at least
    } labels[] = {{"透明标签1", 20}, {"透明标签2", 40}, {"透明标签3", 4}, {"透明标签4", 20}};
    auto allInked = [&] {
        for (const Label& l : labels)
            if (InkOnScreen(*w, l.name) < l.ink) return false;
        return true;
    };
    EXPECT_TRUE(test::PumpUntil(allInked)) << "title " << InkOnScreen(*w, "透明标签1") << ", text "
                                          << InkOnScreen(*w, "透明标签2") << ", cross " << InkOnScreen(*w, "透明标签3")
                                          << ", link " << InkOnScreen(*w, "透明标签4");
    test::SaveScreenshot(hwnd, "announcement_window.png");

    const std::string link = notice_.link;
    // The announcement's text, then "查看全文" (where it reaches over the picture box 图片框2).
    ASSERT_TRUE(ClickAt(OnScreen(*w, "透明标签2", 130, 40)));
    EXPECT_TRUE(seam_.WaitFor([&] { return seam_.Urls().size() == 1; }, 2000));
    ASSERT_TRUE(ClickAt(OnScreen(*w, "透明标签4", 12, 6)));
    EXPECT_TRUE(seam_.WaitFor([&] { return seam_.Urls().size() == 2; }, 2000));
    EXPECT_EQ(seam_.Urls(), (std::vector<std::string>{link, link}));
    EXPECT_TRUE(IsWindow(hwnd));

    ASSERT_TRUE(ClickAt(OnScreen(*w, "透明标签3", 11, 8)));
    EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_EQ(FindForm(NoticeWindow::kFormName), nullptr);
    EXPECT_EQ(seam_.Urls().size(), 2u);
    MovePointer({0, 0});
}

// Dark pixels on the screen in each column of a screen rectangle.
std::vector<int> InkColumns(RECT r) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    std::vector<int> ink(static_cast<size_t>(width > 0 ? width : 0), 0);
    if (width <= 0 || height <= 0) return ink;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* px = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < width * height; ++i) ink[i % width] += px[4 * i] + px[4 * i + 1] + px[4 * i + 2] < 500;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ink;
}

// "查看全文" shows whole, inside the window: the width its font gives the text ends within the
// window, and each of its four characters leaves ink on the screen where it stands.
TEST_F(Notice, TheWholeLinkLabelShowsInsideTheWindow) {
    Form* w = ShowNoticeWindow(notice_);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(MovePointer({0, 0}));
    HWND label = (*w)["透明标签4"].Handle();
    HDC dc = GetDC(label);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    const std::wstring text = Wide("查看全文");
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, oldFont);
    ReleaseDC(label, dc);
    ASSERT_GT(extent.cx, 0);
    RECT textRect{0, 0, extent.cx, extent.cy};
    MapWindowPoints(label, HWND_DESKTOP, reinterpret_cast<POINT*>(&textRect), 2);
    RECT window{};
    GetWindowRect(w->Handle(), &window);
    EXPECT_LE(textRect.right, window.right);
    EXPECT_LE(textRect.bottom, window.bottom);
    const int cell = extent.cx / 4;
    auto inkOf = [&](int k) {
        std::vector<int> cols = InkColumns(textRect);
        int sum = 0;
        for (int x = k * cell; x < (k + 1) * cell && x < static_cast<int>(cols.size()); ++x) sum += cols[x];
        return sum;
    };
    auto allInked = [&] {
        for (int k = 0; k < 4; ++k)
            if (inkOf(k) < 10) return false;
        return true;
    };
    EXPECT_TRUE(test::PumpUntil(allInked)) << "ink of each character: " << inkOf(0) << " " << inkOf(1) << " "
                                           << inkOf(2) << " " << inkOf(3);
}

// A second announcement while the window is open replaces it: the newest texts are shown.
TEST_F(Notice, SecondAnnouncementReplacesTheOpenWindow) {
    Form* first = ShowNoticeWindow(notice_);
    ASSERT_NE(first, nullptr);
    HWND firstHwnd = first->Handle();
    notice_.title = "第二条";
    Form* second = ShowNoticeWindow(notice_);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(firstHwnd));
    EXPECT_EQ((*second)["透明标签1"].Text(), "第二条");
    test::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(FindForm(NoticeWindow::kFormName), second);
}

// The window keeps the announcement it was given: what the caller does with its own copy
// afterwards changes neither the texts nor the link that opens.
TEST_F(Notice, KeepsItsOwnCopyOfTheAnnouncement) {
    Form* w = ShowNoticeWindow(notice_);
    ASSERT_NE(w, nullptr);
    const Announcement shown = notice_;
    notice_ = Announcement{"别的内容", "别的标题", "http://other.example.com/"};
    Press(*w, "透明标签4");
    EXPECT_EQ(seam_.Urls(), std::vector<std::string>{shown.link});
    EXPECT_EQ((*w)["透明标签1"].Text(), shown.title);
    EXPECT_EQ((*w)["透明标签2"].Text(), shown.content);
}

}  // namespace
}  // namespace jc
