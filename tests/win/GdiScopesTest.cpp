// Device contexts and GDI objects held for a scope: what a scope took is given back when it
// ends (the process's GDI object count returns to where it was), what it was handed stays the
// caller's, and a selection is undone.
#include <gtest/gtest.h>
#include <windows.h>

#include "support/GdiCounts.h"
#include "win/GdiScopes.h"

namespace jc {
namespace {

using test::GdiObjectCount;

class GdiScopesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"JcGdiScopesTest";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 10, 10, 120, 80, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(window_);
    }
    void TearDown() override { DestroyWindow(window_); }

    // Paints with a PaintDc: the colour of the whole client area.
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
        if (msg == WM_PAINT) {
            const PaintDc paint(w);
            RECT r{};
            GetClientRect(w, &r);
            FillWithColour(paint.Dc(), r, RGB(10, 200, 30));
            return 0;
        }
        return DefWindowProcW(w, msg, wp, lp);
    }
    HWND window_ = nullptr;
};

// Many rounds of each scope: a leak of one object a round shows in the count.
TEST_F(GdiScopesTest, EveryScopeGivesBackWhatItTook) {
    struct Case {
        const char* name;
        void (*round)(HWND);
    } cases[] = {
        {"client DC", [](HWND w) { EXPECT_TRUE(WindowDc(w).Dc()); }},
        {"whole-window DC", [](HWND w) { EXPECT_TRUE(WindowDc(w, WindowDc::kWholeWindow).Dc()); }},
        {"screen DC", [](HWND) { EXPECT_TRUE(WindowDc(nullptr).Dc()); }},
        {"own DC when none is given", [](HWND w) { EXPECT_TRUE(DcOrOwn(nullptr, w).Dc()); }},
        {"brush", [](HWND) { EXPECT_TRUE(OwnedGdiObject<HBRUSH>(CreateSolidBrush(RGB(1, 2, 3)))); }},
        {"brush moved to another owner",
         [](HWND) {
             OwnedGdiObject<HBRUSH> first(CreateSolidBrush(RGB(1, 2, 3)));
             OwnedGdiObject<HBRUSH> second(std::move(first));
             EXPECT_FALSE(first);
             EXPECT_TRUE(second);
         }},
        {"fill with a colour",
         [](HWND w) {
             const WindowDc dc(w);
             FillWithColour(dc.Dc(), RECT{0, 0, 5, 5}, RGB(200, 0, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The system keeps what a first use makes (the screen's DC cache) for the process's life.
        c.round(window_);
        const unsigned before = GdiObjectCount();
        for (int i = 0; i < 200; ++i) c.round(window_);
        EXPECT_EQ(GdiObjectCount(), before);
    }
}

TEST_F(GdiScopesTest, AGivenDcStaysTheCallers) {
    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(memory);
    { EXPECT_EQ(DcOrOwn(memory, window_).Dc(), memory); }
    EXPECT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
    DeleteDC(memory);
}

TEST_F(GdiScopesTest, AReleasedObjectIsTheTakersToDelete) {
    const unsigned before = GdiObjectCount();
    HBRUSH kept = nullptr;
    {
        OwnedGdiObject<HBRUSH> brush(CreateSolidBrush(RGB(4, 5, 6)));
        kept = brush.Release();
    }
    EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GdiObjectCount(), before + 1);
    DeleteObject(kept);
    EXPECT_EQ(GdiObjectCount(), before);
}

TEST_F(GdiScopesTest, ASelectionIsUndoneWhenItsScopeEnds) {
    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(memory);
    const HGDIOBJ original = GetCurrentObject(memory, OBJ_BRUSH);
    const OwnedGdiObject<HBRUSH> brush(CreateSolidBrush(RGB(7, 8, 9)));
    {
        const SelectedObject selected(memory, brush.Get());
        EXPECT_EQ(GetCurrentObject(memory, OBJ_BRUSH), brush.Get());
    }
    EXPECT_EQ(GetCurrentObject(memory, OBJ_BRUSH), original);
    DeleteDC(memory);
}

// The paint scope ends the paint: the window is valid again, its pixels are the ones drawn on
// the paint DC, and many paints leave no DC behind.
TEST_F(GdiScopesTest, APaintScopeEndsThePaintItBegan) {
    auto paint = [this] {
        InvalidateRect(window_, nullptr, TRUE);
        UpdateWindow(window_);
    };
    paint();
    const unsigned before = GdiObjectCount();
    for (int i = 0; i < 200; ++i) paint();
    EXPECT_EQ(GdiObjectCount(), before);
    RECT left{};
    EXPECT_FALSE(GetUpdateRect(window_, &left, FALSE));
    const WindowDc dc(window_);
    EXPECT_EQ(GetPixel(dc.Dc(), 60, 40), RGB(10, 200, 30));
}

}  // namespace
}  // namespace jc
