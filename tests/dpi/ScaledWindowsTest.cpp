// The program's windows on a screen of the DPI this run was started at (JC_EXPECT_DPI, given by
// run-at-dpi.sh with a Wine prefix of that DPI): the main window, its category bars, caption
// buttons and caption text, the settings window and the announcement window are where their
// design puts them scaled by DPI / 96, read back through Win32 and from the screen's pixels, and
// the real pointer meets the buttons and boxes there. Screenshots of the three windows are
// saved beside the test program, named after the DPI.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/CategoryBars.h"
#include "app/MainWindow.h"
#include "app/NoticeWindow.h"
#include "app/Program.h"
#include "app/SettingsWindow.h"
#include "assets/Embedded.h"
#include "base/ServiceProtocol.h"
#include "gdip/GdipBitmap.h"
#include "service/ServiceSession.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "skin/ImageButtonBar.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "support/Pointer.h"
#include "support/ProgramInProcess.h"
#include "support/RecordingSeam.h"
#include "support/ScreenProbe.h"
#include "support/Screenshot.h"
#include "win/Dpi.h"

namespace jc {
namespace {

int ExpectedDpi() {
    const char* v = std::getenv("JC_EXPECT_DPI");
    return v && *v ? std::atoi(v) : kDesignDpi;
}
int S(int design) { return ScaleToDpi(design, ExpectedDpi()); }

RECT ClientPlaceOf(HWND child, HWND top) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void SaveShot(HWND window, const std::string& what) {
    const std::string path = test::SaveScreenshot(window, "dpi" + std::to_string(ExpectedDpi()) + "_" + what + ".png");
    EXPECT_FALSE(path.empty()) << what;
    std::printf("screenshot: %s\n", path.c_str());
}

// A label's whole one-line text, measured with the font the label has, lies inside the label,
// inside the form's client area, and clear of the frame of the group box the label is in.
void ExpectWholeText(Form& f, const ControlRow& row) {
    SCOPED_TRACE(row.name);
    HWND h = f[row.name].Handle();
    ASSERT_NE(h, nullptr);
    wchar_t text[256] = {};
    const int n = GetWindowTextW(h, text, 256);
    if (n <= 0 || std::wstring(text).find(L'\n') != std::wstring::npos) return;
    SIZE extent{};
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text, n, &extent);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    const RECT label = ClientPlaceOf(h, f.Handle());
    RECT client{};
    GetClientRect(f.Handle(), &client);
    const bool paragraph = label.bottom - label.top >= 2 * extent.cy;  // its text wraps
    if (!paragraph) {
        EXPECT_GE(label.right - label.left, extent.cx);
    }
    EXPECT_GE(label.bottom - label.top, extent.cy);
    EXPECT_GE(label.left, 0);
    if (extent.cx <= label.right - label.left) {
        EXPECT_LE(label.left + extent.cx, client.right);
    }
    HWND parent = GetParent(h);
    if (parent != f.Handle() && f.Find(row.parent) && f[row.parent].Kind() == ControlKind::GroupBox) {
        const RECT group = ClientPlaceOf(parent, f.Handle());
        EXPECT_GE(label.left, group.left + S(3)) << "the text starts on the group's frame";
    }
}

class ScaledWindows : public ::testing::Test {
protected:
    void SetUp() override {
        deployment_ = Deployment();
        SetDeployment(test::WithUnreachablePages(deployment_));
        RegisterAppForms();
        StartProgram();
        main_ = LoadForm(MainWindow::kFormName);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        test::EndProgramInProcess(deployment_);
    }
    // The verdict's set-up on a worker, as the session runs it: the window shows, skinned, with
    // both bars filled.
    void ShowMainWindow() {
        Program().broadcastOpenFlag = "是";
        test::BuildCategoryBarsOnAWorker(*main_);
        ASSERT_TRUE(main_->Visible());
        ASSERT_TRUE(Program().windowSkin->GetCaptionButtonsRect(main_->Handle()).right > 0);
    }

    test::RecordingSeam seam_;
    DeploymentSettings deployment_;
    Form* main_ = nullptr;
};

TEST_F(ScaledWindows, TheScreenAndANewWindowReportTheRunsDpi) {
    EXPECT_EQ(SystemDpi(), ExpectedDpi());
    EXPECT_EQ(main_->Dpi(), ExpectedDpi());
    EXPECT_EQ(DpiOfWindow(main_->Handle()), ExpectedDpi());
}

// Size and place of the main window and of the controls that hold the bars and the logo.
TEST_F(ScaledWindows, MainWindowAndItsBarsScaleWithTheDpi) {
    ShowMainWindow();
    const RECT w = test::WindowRectOf(main_->Handle());
    EXPECT_EQ(w.right - w.left, S(1058));
    EXPECT_EQ(w.bottom - w.top, S(751));
    EXPECT_EQ(w.left, S(50));
    EXPECT_EQ(w.top, S(50));

    const struct Case {
        const char* control;
        int left, top, width, height;
    } cases[] = {
        {MainWindow::kBar1Host, 56, 29, 360, 68},
        {MainWindow::kBar2Host, 608, 29, 360, 68},
        {MainWindow::kLogo, 480, 24, 72, 64},
        {MainWindow::kTabs, 0, 97, 1064, 664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const RECT r = ClientPlaceOf((*main_)[c.control].Handle(), main_->Handle());
        EXPECT_EQ(r.left, S(c.left));
        EXPECT_EQ(r.top, S(c.top));
        EXPECT_EQ(r.right - r.left, S(c.width));
        EXPECT_EQ(r.bottom - r.top, S(c.height));
        // Read back through the toolkit, places stay in design units.
        EXPECT_EQ((*main_)[c.control].Left(), c.left);
        EXPECT_EQ((*main_)[c.control].Width(), c.width);
    }

    // The bars' buttons: 68 wide, 5 apart, in the host's pixels.
    for (ImageButtonBar* bar : {Program().categoryBar1.get(), Program().categoryBar2.get()}) {
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->ButtonCount(), 5);
        for (int i = 1; i <= 5; ++i) {
            SCOPED_TRACE("button " + std::to_string(i));
            const RECT b = bar->GetButtonRect(i);
            EXPECT_EQ(b.left, (i - 1) * (S(68) + S(5)));
            EXPECT_EQ(b.right - b.left, S(68));
            EXPECT_EQ(b.bottom - b.top, S(68));
        }
    }

    // The caption buttons' row: as high as 22 design pixels.
    const RECT row = Program().windowSkin->GetCaptionButtonsRect(main_->Handle());
    EXPECT_EQ(row.bottom - row.top, S(22));
    test::PumpUntil([] { return false; }, 300);  // the bars' pictures, for the screenshot only
    SaveShot(main_->Handle(), "main");
}

std::vector<bool> g_layerTakes;
void RecordLayer(bool madeAhead) { g_layerTakes.push_back(madeAhead); }

std::vector<uint32_t> BackBufferOf(HWND window) {
    const SkinnedWindow* r = RecordOf(window);
    if (!r || !r->backBuffer.Bits()) return {};
    GdiFlush();
    const uint32_t* bits = static_cast<const uint32_t*>(r->backBuffer.Bits());
    return std::vector<uint32_t>(bits, bits + static_cast<size_t>(r->backBuffer.Width()) * r->backBuffer.Height());
}

// Start-up composes the main window's background layer ahead, for the window as it opens at
// this DPI: its first render copies that layer, and the back buffer is the one a layer
// composed in the render gives.
TEST_F(ScaledWindows, TheMainWindowsFirstRenderCopiesTheLayerMadeAtStart) {
    g_layerTakes.clear();
    WindowSkin::SetLayerTrace(RecordLayer);
    // The workers get this while the service's verdict is awaited in a real start.
    FinishBackgroundsMadeAhead();
    ShowMainWindow();
    HWND h = main_->Handle();
    ASSERT_FALSE(g_layerTakes.empty());
    EXPECT_TRUE(g_layerTakes.front()) << "the first render composed its layer itself";
    const std::vector<uint32_t> copied = BackBufferOf(h);
    EXPECT_EQ(copied.size(), static_cast<size_t>(S(1058)) * S(751));
    g_layerTakes.clear();
    RecordOf(h)->layer.Reset();
    Program().windowSkin->Render(FindSkinnedWindow(h), nullptr, false);
    WindowSkin::SetLayerTrace(nullptr);
    EXPECT_EQ(g_layerTakes, std::vector<bool>{false});
    const std::vector<uint32_t> composed = BackBufferOf(h);
    ASSERT_EQ(composed.size(), copied.size());
    size_t differ = 0;
    for (size_t i = 0; i < composed.size(); ++i) differ += composed[i] != copied[i];
    EXPECT_EQ(differ, 0u);
}

// Moved to a screen of another DPI, as the system tells a window with WM_DPICHANGED and a
// suggested rectangle: the window takes the rectangle, its controls, bars and caption buttons
// their places at the new scale; and back again.
TEST_F(ScaledWindows, AChangeOfDpiLaysTheMainWindowOutAgain) {
    ShowMainWindow();
    HWND h = main_->Handle();
    const int other = ExpectedDpi() == 144 ? 192 : 144;
    for (int dpi : {other, ExpectedDpi()}) {
        SCOPED_TRACE("to " + std::to_string(dpi) + " DPI");
        const auto at = [dpi](int design) { return ScaleToDpi(design, dpi); };
        const RECT before = test::WindowRectOf(h);
        RECT suggested{before.left, before.top, before.left + at(1058), before.top + at(751)};
        SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        const RECT w = test::WindowRectOf(h);
        EXPECT_EQ(w.right - w.left, at(1058));
        EXPECT_EQ(w.bottom - w.top, at(751));
        EXPECT_EQ(main_->Dpi(), dpi);
        const RECT host = ClientPlaceOf((*main_)[MainWindow::kBar2Host].Handle(), h);
        EXPECT_EQ(host.left, at(608));
        EXPECT_EQ(host.top, at(29));
        EXPECT_EQ(host.right - host.left, at(360));
        ImageButtonBar& bar = *Program().categoryBar2;
        const RECT b = bar.GetButtonRect(5);
        EXPECT_EQ(b.left, 4 * (at(68) + at(5)));
        EXPECT_EQ(b.right - b.left, at(68));
        const RECT row = Program().windowSkin->GetCaptionButtonsRect(h);
        EXPECT_EQ(row.bottom - row.top, at(22));
        RECT client{};
        GetClientRect(h, &client);
        EXPECT_EQ(row.right, client.right + 1);
        // The skin renders anew at the new size, and the window shows that frame: a point in the
        // status strip near the bottom-right corner, outside the window at its former size.
        const POINT corner{client.right - at(20), client.bottom - at(8)};
        const auto shown = [&] {
            const SkinnedWindow* r = RecordOf(h);
            if (!r || r->backBuffer.Width() != client.right || r->backBuffer.Height() != client.bottom) return false;
            HDC dc = GetDC(h);
            const COLORREF onScreen = GetPixel(dc, corner.x, corner.y);
            ReleaseDC(h, dc);
            return onScreen == GetPixel(r->backBuffer.Dc(), corner.x, corner.y);
        };
        EXPECT_TRUE(test::PumpUntil(shown, 5000)) << "the skin was not rendered at the new size";
        SaveShot(h, "main_moved_to_" + std::to_string(dpi));
    }
}

// The rows of the title text: those that change when the caption's text goes away.
TEST_F(ScaledWindows, CaptionTextHeightScalesWithTheDpi) {
    ShowMainWindow();
    HWND h = main_->Handle();
    RECT client{};
    GetClientRect(h, &client);
    const RECT area{S(26), 0, client.right / 2, S(40)};
    const auto grab = [&] {
        std::vector<COLORREF> px;
        HDC dc = GetDC(h);
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) px.push_back(GetPixel(dc, x, y));
        ReleaseDC(h, dc);
        return px;
    };
    const std::vector<COLORREF> withText = grab();
    SetWindowTextW(h, L"");
    std::vector<COLORREF> without;
    ASSERT_TRUE(test::PumpUntil([&] { return (without = grab()) != withText; }, 5000))
        << "the title did not change on the screen";
    const int width = area.right - area.left;
    int first = -1, last = -1;
    for (int y = 0; y < area.bottom - area.top; ++y)
        for (int x = 0; x < width; ++x)
            if (withText[y * width + x] != without[y * width + x]) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    ASSERT_GE(first, 0);
    const int height = last - first + 1;
    std::printf("caption text: %d pixels high at %d DPI\n", height, ExpectedDpi());
    // The bold 12-pixel face with its one-pixel halo is 11 to 15 pixels high at 96 DPI.
    EXPECT_GE(height, S(11));
    EXPECT_LE(height, S(15));
}

// The real pointer at scaled places: a bar button, the caption's close button.
TEST_F(ScaledWindows, ThePointerMeetsBarAndCaptionButtonsAtTheirScaledPlaces) {
    ShowMainWindow();
    HWND h = main_->Handle();
    // Bar 2's fourth button, "隐藏窗口", hides the main window behind the mini window. Pressed
    // near its right edge: buttons or gaps left at their 96-DPI sizes put it elsewhere.
    RECT host = test::WindowRectOf((*main_)[MainWindow::kBar2Host].Handle());
    const POINT hide{host.left + 3 * (S(68) + S(5)) + S(66), host.top + S(34)};
    ASSERT_TRUE(test::ClickAt(hide));
    EXPECT_TRUE(test::PumpUntil([&] { return !IsWindowVisible(h); }, 5000)) << "the bar button was not met";
    main_->SetVisible(true);
    ASSERT_TRUE(test::PumpUntil([&] { return IsWindowVisible(h) != 0; }, 5000));
    test::MovePointer({0, 0});

    // 30 design pixels left of the client's right edge and 17 down lie on the close button (38
    // by 18) at every scale; on the minimise button beside it, or below the row, were the row
    // or its hit rectangles left at 96-DPI sizes.
    RECT client{};
    GetClientRect(h, &client);
    POINT close{client.right - S(30), S(17)};
    ClientToScreen(h, &close);
    seam_.Answer(IDNO);
    ASSERT_TRUE(test::ClickAt(close));
    ASSERT_TRUE(test::PumpUntil([&] { return !seam_.Boxes().empty(); }, 5000)) << "the close button was not met";
    EXPECT_EQ(seam_.Boxes()[0].text, "是否关闭本程序");
    EXPECT_TRUE(IsWindowVisible(h));
}

// The close button's picture where the screen shows it pixel for pixel: at 96 DPI the 1x picture,
// at 192 DPI the one drawn at twice the pixels. Every pixel the picture has opaque must show its
// own colour on the screen; a 1x picture enlarged to the face blurs its edges and fails here.
TEST_F(ScaledWindows, CloseButtonShowsThePictureDrawnForTheScale) {
    const int dpi = ExpectedDpi();
    if (dpi != 96 && dpi != 192) {
        std::printf("no picture drawn pixel for pixel at %d DPI\n", dpi);
        return;
    }
    const embedded::Blob& expected = dpi == 96 ? embedded::kCaptionClose : embedded::kCaptionClose2x;
    GdipBitmap picture;
    ASSERT_TRUE(picture.LoadFromBytes(expected.data, expected.size));
    const int pw = static_cast<int>(picture.GetImageWidth()), ph = static_cast<int>(picture.GetImageHeight());
    ASSERT_EQ(pw, S(kCloseButtonWidth));
    ASSERT_EQ(ph, S(kCaptionButtonHeight));

    ShowMainWindow();
    test::MovePointer({0, 0});
    HWND h = main_->Handle();
    const SkinnedWindow* r = RecordOf(h);
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->captionButtons.empty());
    const CaptionButton& close = r->captionButtons.back();
    ASSERT_EQ(close.kind, kKindClose);
    ASSERT_EQ(close.drawWidth, pw);
    ASSERT_EQ(close.drawHeight, ph);
    const int left = static_cast<int>(close.hit.x) - 1, top = r->buttonsTop + 1;

    int opaque = 0, wrong = 0;
    const auto compare = [&] {
        opaque = wrong = 0;
        HDC dc = GetDC(h);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const uint32_t argb = picture.GetPixel(x, y);
                if ((argb >> 24) != 255) continue;
                ++opaque;
                const COLORREF c = GetPixel(dc, left + x, top + y);
                const int dr = std::abs(static_cast<int>(GetRValue(c)) - static_cast<int>((argb >> 16) & 0xFF));
                const int dg = std::abs(static_cast<int>(GetGValue(c)) - static_cast<int>((argb >> 8) & 0xFF));
                const int db = std::abs(static_cast<int>(GetBValue(c)) - static_cast<int>(argb & 0xFF));
                if (dr > 3 || dg > 3 || db > 3) ++wrong;
            }
        ReleaseDC(h, dc);
        return wrong == 0;
    };
    const bool shown = test::PumpUntil(compare, 5000);
    std::printf("close button at %d DPI: %d of %d opaque picture pixels differ on the screen\n", dpi, wrong, opaque);
    EXPECT_GE(opaque, S(1) * S(1) * 20) << "the picture has too few opaque pixels to tell";
    EXPECT_TRUE(shown) << "the close button does not show the picture drawn for " << dpi << " DPI";
}

int Lightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

// The skin's frame border is 3 design pixels: the status item starts and ends that far inside the
// window's edges, where the skin draws its face (lighter than the picture beside it).
TEST_F(ScaledWindows, TheFrameBorderAroundTheStatusBarScalesWithTheDpi) {
    ShowMainWindow();
    HWND h = main_->Handle();
    const SkinnedWindow* r = RecordOf(h);
    ASSERT_NE(r, nullptr);
    ASSERT_GT(r->statusHeight, 0);
    RECT client{};
    GetClientRect(h, &client);
    // The tabs cover the status strip on the screen: its pixels are read from the skin's frame.
    ASSERT_TRUE(test::PumpUntil([&] { return r->backBuffer.Width() == client.right; }, 5000));
    const HDC frame = r->backBuffer.Dc();
    const int middle = client.bottom - S(3) - 1 - S(25) / 2;
    const struct Edge {
        const char* what;
        int inside, outside;
    } edges[] = {
        {"left", S(3), S(3) - 1},
        {"right", client.right - S(3) - 1, client.right - S(3)},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.what);
        const int in = Lightness(GetPixel(frame, e.inside, middle)), out = Lightness(GetPixel(frame, e.outside, middle));
        std::printf("status strip %s edge at %d DPI: %d inside, %d outside\n", e.what, ExpectedDpi(), in, out);
        EXPECT_GT(in, out + 20) << "the status item does not start " << S(3) << " pixels in";
    }
}

// The bars' highlight has a dark outer line and a light inner one, each one design pixel wide:
// with the pointer on a button, the light line starts one design pixel in from its left edge.
TEST_F(ScaledWindows, TheBarsHighlightLinesScaleWithTheDpi) {
    ShowMainWindow();
    ImageButtonBar& bar = *Program().categoryBar1;
    HWND host = bar.HostWindow();
    const RECT b = bar.GetButtonRect(2);
    POINT centre{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(host, &centre);
    ASSERT_TRUE(test::MovePointer(centre));
    const int y = (b.top + b.bottom) / 2;
    int dark = 0, light = 0;
    const auto lit = [&] {
        HDC dc = GetDC(host);
        dark = Lightness(GetPixel(dc, b.left + S(1) - 1, y));
        light = Lightness(GetPixel(dc, b.left + S(1), y));
        ReleaseDC(host, dc);
        return light > dark + 150;
    };
    const bool shown = test::PumpUntil(lit, 5000);
    std::printf("bar highlight at %d DPI: %d at the outer line's last column, %d one design pixel in\n",
                ExpectedDpi(), dark, light);
    EXPECT_TRUE(shown) << "the inner light line is not one design pixel in";
    // Both lines are a design pixel wide: the outer one covers the edge's first column too.
    HDC dc = GetDC(host);
    EXPECT_LT(Lightness(GetPixel(dc, b.left, y)), light - 150);
    EXPECT_GT(Lightness(GetPixel(dc, b.left + 2 * S(1) - 1, y)), dark + 150);
    // The rounded corners scale too: along the button's top row the dark line starts where
    // the corner's quarter circle (5 design pixels across) ends.
    std::string profile;
    int met = -1;
    const int outside = Lightness(GetPixel(dc, b.left, b.top));  // the corner itself lies outside
    for (int i = 0; i <= S(6); ++i) {
        const int l = Lightness(GetPixel(dc, b.left + i, b.top));
        profile += std::to_string(l) + " ";
        if (met < 0 && l + 60 < outside) met = i;
    }
    ReleaseDC(host, dc);
    const double radius = ScaleToDpiF(5, ExpectedDpi()) / 2;
    std::printf("bar corner at %d DPI: top row %s; dark line from %d, the corner's radius %.2f\n", ExpectedDpi(),
                profile.c_str(), met, radius);
    EXPECT_NEAR(met, radius, 1.5) << "top row: " << profile;
    test::MovePointer({0, 0});
}

class SettingsAtScale : public ScaledWindows {
protected:
    // The settings window shown above everything, the pointer away from it; nullptr (with the
    // failure recorded) when it does not come up. As in the program, the main window, skinned
    // and with its bars, is up first: the skin's shared pictures are made for it.
    Form* ShowSettingsOnTop() {
        ShowMainWindow();
        Form* f = LoadForm(SettingsWindow::kFormName);
        EXPECT_NE(f, nullptr);
        if (!f) return nullptr;
        f->SetVisible(true);
        SetWindowPos(f->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        const bool shown = test::PumpUntil([&] { return IsWindowVisible(f->Handle()) != 0; }, 5000);
        EXPECT_TRUE(shown) << "the settings window did not show";
        test::MovePointer({0, 0});
        return shown ? f : nullptr;
    }
};

// The skin's check box: a 13-pixel picture at the design size, and its hot look over the same
// square, both scaled; the real pointer on the box past where a 96-DPI box ends lights it and
// presses it, and the box then shows its check picture out to the scaled edge.
TEST_F(SettingsAtScale, TheCheckBoxPictureAndItsHotSquareScaleWithTheDpi) {
    Form* f = ShowSettingsOnTop();
    ASSERT_NE(f, nullptr);
    HWND box = (*f)[SettingsWindow::kOnTopBox].Handle();
    RECT c{};
    GetClientRect(box, &c);
    const int size = S(13), top = (c.bottom - size) / 2;
    const auto pixels = [&] {
        std::vector<COLORREF> px;
        HDC dc = GetDC(box);
        for (int y = top; y < top + size; ++y)
            for (int x = 0; x < size; ++x) px.push_back(GetPixel(dc, x, y));
        ReleaseDC(box, dc);
        return px;
    };
    const auto at = [&](const std::vector<COLORREF>& px, int x, int y) { return px[(y - top) * size + x]; };
    test::PumpUntil([] { return false; }, 300);  // the box's first paint over the skin
    const bool wasChecked = (*f)[SettingsWindow::kOnTopBox].Checked();
    const std::vector<COLORREF> rest = pixels();

    // The picture's dark frame runs round the scaled square: its last column and row are dark
    // and the first ones past them (the box's label gap) are not.
    const auto isDark = [](COLORREF p) { return Lightness(p) < 3 * 90; };
    if (!wasChecked) {
        HDC dc = GetDC(box);
        EXPECT_TRUE(isDark(GetPixel(dc, size - 1, top + size / 2))) << "no frame at the scaled right edge";
        EXPECT_TRUE(isDark(GetPixel(dc, size / 2, top + size - 1))) << "no frame at the scaled bottom edge";
        EXPECT_TRUE(isDark(GetPixel(dc, 0, top + size / 2)));
        EXPECT_FALSE(isDark(GetPixel(dc, size / 2, top + size / 2))) << "the box's inside is dark";
        ReleaseDC(box, dc);
    }

    // Inside the scaled square, beyond a 96-DPI box and its glow (15 pixels from its corner).
    const POINT inBox{size - S(3), top + size - S(3)};
    POINT p = inBox;
    ClientToScreen(box, &p);
    ASSERT_TRUE(test::MovePointer(p));
    int lit = 0, band = 0;
    const auto hotShown = [&] {
        const std::vector<COLORREF> now = pixels();
        lit = band = 0;
        for (int y = top; y < top + size; ++y)
            for (int x = 0; x < size; ++x)
                if (x >= 15 || y >= top + 15) {
                    ++band;
                    lit += now[(y - top) * size + x] != at(rest, x, y);
                }
        return band > 0 && lit * 2 >= band;
    };
    if (ExpectedDpi() > kDesignDpi) {
        EXPECT_TRUE(test::PumpUntil(hotShown, 5000))
            << lit << " of " << band << " pixels of the scaled square past a 96-DPI box took the hot look";
    }
    ASSERT_TRUE(test::ClickAt(p));
    ASSERT_TRUE(test::PumpUntil([&] { return (*f)[SettingsWindow::kOnTopBox].Checked() != wasChecked; }, 5000))
        << "the press on the box did not check it";
    test::MovePointer({0, 0});
    test::PumpUntil([] { return false; }, 300);
    // The checked picture's frame is blue, out to the scaled square's edge.
    const std::vector<COLORREF> checked = (*f)[SettingsWindow::kOnTopBox].Checked() ? pixels() : rest;
    const COLORREF edge = at(checked, size - 1, top + size / 2);
    EXPECT_GT(GetBValue(edge), GetRValue(edge) + 60) << "the check picture does not reach the scaled edge";

    // Back as it was, past the double-click time so that the press is a click of its own.
    const DWORD since = GetTickCount(), wait = GetDoubleClickTime() + 100;
    test::PumpUntil([&] { return GetTickCount() - since > wait; }, static_cast<int>(wait) + 1000);
    ASSERT_TRUE(test::ClickAt(p));
    EXPECT_TRUE(test::PumpUntil([&] { return (*f)[SettingsWindow::kOnTopBox].Checked() == wasChecked; }, 5000));
    test::MovePointer({0, 0});
    SaveShot(f->Handle(), "settings_check_box");
    DestroyForm(SettingsWindow::kFormName);
}


// Where a radio button's glyph shows on the screen, read along the middle row of its client
// area up to where its label starts: the white well inside the ring, the ring's dark line past
// the well's right edge, and the teal dot of a selected one.
struct RadioGlyph {
    int wellLeft = -1, wellRight = -1;  // first and last light column
    int ringDarkest = 3 * 255;          // the darkest pixel just past the well
    int dotLeft = -1, dotRight = -1;    // first and last teal column
};

RadioGlyph ReadRadioGlyph(HWND radio) {
    RECT c{};
    GetClientRect(radio, &c);
    const int y = c.bottom / 2;
    std::vector<COLORREF> row;
    HDC dc = GetDC(radio);
    for (int x = 0; x < S(18); ++x) row.push_back(GetPixel(dc, x, y));
    ReleaseDC(radio, dc);
    RadioGlyph g;
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        const COLORREF p = row[x];
        if (Lightness(p) > 3 * 150) {
            if (g.wellLeft < 0) g.wellLeft = x;
            g.wellRight = x;
        }
        // The dot's teal has equal green and blue; the skin's colour behind has more blue.
        if (std::abs(GetGValue(p) - GetBValue(p)) <= 4 && GetGValue(p) > GetRValue(p) + 40) {
            if (g.dotLeft < 0) g.dotLeft = x;
            g.dotRight = x;
        }
    }
    for (int x = g.wellRight + 1; x >= 0 && x <= S(16) && x < static_cast<int>(row.size()); ++x)
        g.ringDarkest = std::min(g.ringDarkest, Lightness(row[x]));
    return g;
}

// The program-request form's two radio buttons: ring, well and dot at their design sizes (a ring
// of 12 design pixels from 2 in, a well of 9 from 3, a dot of 6 from 5) scaled, each radio's glyph
// whole (the first radio's box reaches over the second's first design pixels in the layout);
// the real pointer on a radio's glyph past where a 96-DPI glyph ends selects it and clears the
// other one.
TEST_F(SettingsAtScale, TheRadioButtonsGlyphsScaleAndThePointerSelectsThemThere) {
    Form* f = ShowSettingsOnTop();
    ASSERT_NE(f, nullptr);
    const char* const radios[] = {"单选框_节目报错", "单选框_节目申请"};
    const FormLayout layout = SettingsWindow::Layout();
    const auto designPlace = [&](const char* name) {
        for (const ControlRow& r : layout.controls)
            if (r.name == name)
                for (const ControlRow& g : layout.controls)
                    if (g.name == r.parent) {
                        const int left = g.left + r.left, top = g.top + r.top;
                        return RECT{left, top, left + r.width, top + r.height};
                    }
        ADD_FAILURE() << name;
        return RECT{};
    };

    const auto expectGlyph = [&](const char* name, bool selected) {
        SCOPED_TRACE(std::string(name) + (selected ? " selected" : " not selected"));
        Control& radio = (*f)[name];
        ASSERT_EQ(radio.Checked(), selected);
        const RadioGlyph g = ReadRadioGlyph(radio.Handle());
        std::printf("radio at %d DPI, %s: well %d..%d, ring %d past it, dot %d..%d\n", ExpectedDpi(),
                    selected ? "selected" : "not selected", g.wellLeft, g.wellRight, g.ringDarkest, g.dotLeft,
                    g.dotRight);
        // The well's white stroke lies on its edge: half a line outside the 9-pixel circle.
        EXPECT_NEAR(g.wellLeft, S(3) - S(1) / 2, S(1)) << "the well does not start at its scaled place";
        EXPECT_NEAR(g.wellRight, S(12) + S(1) / 2, S(1)) << "the well does not reach its scaled edge";
        EXPECT_LT(g.ringDarkest, 3 * 60) << "no dark ring past the well";
        if (selected) {
            // Its black stroke lies on the 6-pixel circle's edge; the teal is inside.
            EXPECT_NEAR(g.dotLeft, S(5), S(1)) << "the dot does not start at its scaled place";
            EXPECT_NEAR(g.dotRight, S(11) - S(1), S(1) + 1) << "the dot does not reach its scaled edge";
        } else {
            EXPECT_EQ(g.dotLeft, -1) << "a dot on the radio that is not selected";
        }
    };

    // The radios' first paint over the skin: the first window a run shows can take a while.
    test::PumpUntil([&] { return ReadRadioGlyph((*f)[radios[1]].Handle()).ringDarkest < 3 * 60; }, 5000);
    ASSERT_TRUE((*f)[radios[0]].Checked());
    expectGlyph(radios[0], true);
    expectGlyph(radios[1], false);

    // Selected by the real pointer on the glyph's lower right: above 96 DPI past where a 96-DPI
    // glyph's ring ends (14 pixels from the box's left) and outside the box's design place.
    for (int i : {1, 0}) {
        SCOPED_TRACE(radios[i]);
        HWND h = (*f)[radios[i]].Handle();
        RECT c{};
        GetClientRect(h, &c);
        POINT p{S(11), c.bottom / 2 + S(4)};
        ClientToScreen(h, &p);
        POINT inForm = p;
        ScreenToClient(f->Handle(), &inForm);
        const RECT design = designPlace(radios[i]);
        if (ExpectedDpi() > kDesignDpi) {
            EXPECT_FALSE(PtInRect(&design, inForm)) << "the point lies where a 96-DPI radio is";
        }
        ASSERT_TRUE(test::ClickAt(p));
        EXPECT_TRUE(test::PumpUntil([&] { return (*f)[radios[i]].Checked(); }, 5000))
            << "the press did not select it";
        EXPECT_FALSE((*f)[radios[1 - i]].Checked()) << "the other radio of the group stays selected";
        test::MovePointer({0, 0});
        test::PumpUntil([] { return false; }, 300);
        expectGlyph(radios[i], true);
        expectGlyph(radios[1 - i], false);
        if (i == 1) SaveShot(GetParent(h), "feedback_form_second_radio");
        // Past the double-click time, so that the next press is a click of its own.
        const DWORD at = GetTickCount(), wait = GetDoubleClickTime() + 100;
        test::PumpUntil([&] { return GetTickCount() - at > wait; }, static_cast<int>(wait) + 1000);
    }
    SaveShot(f->Handle(), "feedback_form");
    DestroyForm(SettingsWindow::kFormName);
}

TEST_F(SettingsAtScale, ControlsAreAtScaledPlacesAndTheirBoxesTakeThePointer) {
    Form* f = ShowSettingsOnTop();
    ASSERT_NE(f, nullptr);
    const RECT w = test::WindowRectOf(f->Handle());
    EXPECT_EQ(w.right - w.left, S(SettingsWindow::kWidth));
    EXPECT_EQ(w.bottom - w.top, S(SettingsWindow::kHeight));

    // Design places from the window's own table (inside a group: relative to the group).
    const FormLayout layout = SettingsWindow::Layout();
    const auto row = [&](const char* name) {
        for (const ControlRow& r : layout.controls)
            if (r.name == name) return r;
        ADD_FAILURE() << name;
        return ControlRow{};
    };
    const char* boxes[] = {SettingsWindow::kOnTopBox, SettingsWindow::kTimedShutdownBox};
    for (const char* name : boxes) {
        SCOPED_TRACE(name);
        const ControlRow r = row(name);
        const ControlRow group = row(r.parent.c_str());
        const POINT design{group.left + r.left, group.top + r.top};
        const RECT place = ClientPlaceOf((*f)[name].Handle(), f->Handle());
        EXPECT_EQ(place.left, S(group.left) + S(r.left));
        EXPECT_EQ(place.top, S(group.top) + S(r.top));
        EXPECT_EQ(place.right - place.left, S(r.width));
        EXPECT_EQ(place.bottom - place.top, S(r.height));
        // On the box's caption: outside the box were it left at its design place and size.
        POINT p{S(design.x + 40), S(design.y + r.height / 2)};
        ClientToScreen(f->Handle(), &p);
        const bool before = (*f)[name].Checked();
        ASSERT_TRUE(test::ClickAt(p));
        EXPECT_TRUE(test::PumpUntil([&] { return (*f)[name].Checked() != before; }, 5000));
        test::MovePointer({0, 0});
        // Past the double-click time, so that the next press is a click of its own.
        const DWORD at = GetTickCount(), wait = GetDoubleClickTime() + 100;
        test::PumpUntil([&] { return GetTickCount() - at > wait; }, static_cast<int>(wait) + 1000);
    }
    for (const ControlRow& r : layout.controls)
        if (r.kind == ControlKind::TransparentLabel || r.kind == ControlKind::Label) ExpectWholeText(*f, r);
    SaveShot(f->Handle(), "settings");
    DestroyForm(SettingsWindow::kFormName);
}

TEST_F(ScaledWindows, AnnouncementWindowSitsAtTheCornerAtItsScaledSize) {
    Announcement notice;
    notice.title = "霁川公告";
    notice.content = "今晚八点：新节目开播，敬请收看。";
    notice.link = "http://127.0.0.1:1/notice";
    Form* n = ShowNoticeWindow(notice);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return IsWindowVisible(n->Handle()) != 0; }, 5000));
    const RECT w = test::WindowRectOf(n->Handle());
    EXPECT_EQ(w.right - w.left, S(300));
    EXPECT_EQ(w.bottom - w.top, S(203));
    EXPECT_EQ(w.left, GetSystemMetrics(SM_CXSCREEN) - S(300));
    EXPECT_EQ(w.top, GetSystemMetrics(SM_CYSCREEN) - S(233));
    for (const ControlRow& r : NoticeWindow::Layout().controls)
        if (r.kind == ControlKind::TransparentLabel || r.kind == ControlKind::Label) ExpectWholeText(*n, r);
    test::PumpUntil([] { return false; }, 300);  // its labels paint over the picture
    SaveShot(n->Handle(), "notice");
    DestroyForm(NoticeWindow::kFormName);
}

}  // namespace
}  // namespace jc
