// The program's own top-level window and the message box it owns: real windows, a real box
// driven through a CBT hook, and the test seam.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/RecordingSeam.h"
#include "web/WebFetch.h"
#include "win/Gbk.h"

namespace jc {
namespace {

HWND MakeTopWindow(const wchar_t* title, bool visible) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"JcWebOwnerProbe";
        RegisterClassW(&wc);
        registered = true;
    }
    HWND h = CreateWindowExW(0, L"JcWebOwnerProbe", title, WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 50, 50,
                             200, 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return h;
}

TEST(FindOwnTopWindow, GivesTheTopmostVisibleWindowOfTheProcess) {
    const DWORD pid = GetCurrentProcessId();
    HWND hidden = MakeTopWindow(L"hidden", false);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(FindOwnTopWindow(pid), nullptr) << "a hidden window is not an owner";

    HWND first = MakeTopWindow(L"first", true);
    EXPECT_EQ(FindOwnTopWindow(pid), first);
    HWND second = MakeTopWindow(L"second", true);
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(FindOwnTopWindow(pid), second);
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(FindOwnTopWindow(pid), first);

    // Another process id (none of ours) finds nothing of ours.
    HWND other = FindOwnTopWindow(pid + 0x10000);
    EXPECT_TRUE(other != first && other != second && other != hidden);

    DestroyWindow(first);
    DestroyWindow(second);
    EXPECT_EQ(FindOwnTopWindow(pid), nullptr);
    DestroyWindow(hidden);
}

// Each lookup collects into a list of its own: lookups on several threads at once, while
// windows come and go, each find the same window.
TEST(FindOwnTopWindow, LookupsOnSeveralThreadsAtOnceAgree) {
    const DWORD pid = GetCurrentProcessId();
    HWND own = MakeTopWindow(L"own", true);
    ASSERT_NE(own, nullptr);
    SetWindowPos(own, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    std::atomic<int> wrong{0}, done{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const int kThreads = 4, kLookups = 30;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kLookups; ++i)
                if (FindOwnTopWindow(pid) != own) ++wrong;
            ++done;
        });
    }
    // Hidden windows of another thread of the process come and go meanwhile: never an owner.
    std::thread churn([&] {
        while (!stop) {
            HWND h = MakeTopWindow(L"churn", false);
            DestroyWindow(h);
        }
    });
    EXPECT_TRUE(test::PumpUntil([&] { return done == kThreads; }, 60000));
    for (std::thread& t : threads) t.join();
    stop = true;
    churn.join();
    EXPECT_EQ(wrong, 0);
    DestroyWindow(own);
}

// A real box: the hook on this thread reads the box when it activates and presses a button.
struct SeenBox {
    bool seen = false;
    HWND owner = nullptr;
    std::wstring caption, text;
};
SeenBox g_seen;
WPARAM g_press = IDOK;

LRESULT CALLBACK BoxHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE) {
        HWND w = reinterpret_cast<HWND>(wp);
        wchar_t cls[32] = {};
        GetClassNameW(w, cls, 32);
        if (lstrcmpW(cls, L"#32770") == 0 && !g_seen.seen) {
            g_seen.seen = true;
            g_seen.owner = GetWindow(w, GW_OWNER);
            wchar_t buf[256] = {};
            GetWindowTextW(w, buf, 256);
            g_seen.caption = buf;
            GetDlgItemTextW(w, 0xFFFF, buf, 256);  // the box's text control
            g_seen.text = buf;
            PostMessageW(w, WM_COMMAND, g_press, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

int ShowDriven(WPARAM press, const std::string& text, int style, const std::string& caption, HWND owner) {
    g_seen = SeenBox{};
    g_press = press;
    HHOOK hook = SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    int r = OwnedMessageBox(text, style, caption, owner);
    UnhookWindowsHookEx(hook);
    return r;
}

TEST(OwnedMessageBox, RealBoxIsOwnedByTheProgramsWindow) {
    HWND own = MakeTopWindow(L"own", true);
    ASSERT_NE(own, nullptr);

    EXPECT_EQ(ShowDriven(IDOK, "请检查网络", 0, "", nullptr), 0);
    ASSERT_TRUE(g_seen.seen);
    EXPECT_EQ(g_seen.owner, own);
    EXPECT_EQ(g_seen.caption, Wide("友情提醒"));
    EXPECT_EQ(g_seen.text, Wide("请检查网络"));

    // Yes/No: the answer counts from 0 (No = 6).
    EXPECT_EQ(ShowDriven(IDNO, "继续吗", MB_YESNO, "询问", nullptr), 6);
    EXPECT_EQ(g_seen.caption, Wide("询问"));
    EXPECT_EQ(g_seen.owner, own);

    // A given owner is used as it is.
    HWND other = MakeTopWindow(L"other", true);
    SetWindowPos(own, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ShowDriven(IDOK, "x", 0, "友情提醒", other), 0);
    EXPECT_EQ(g_seen.owner, other);
    DestroyWindow(other);
    DestroyWindow(own);

    // No visible window of the process: the box has no owner.
    EXPECT_EQ(ShowDriven(IDOK, "y", 0, "", nullptr), 0);
    ASSERT_TRUE(g_seen.seen);
    EXPECT_EQ(g_seen.owner, nullptr);
}

// A replaced seam answers the box and is told its owner: the program's own window, or the
// one given.
TEST(OwnedMessageBox, GoesThroughAReplacedSeamWithItsOwner) {
    HWND own = MakeTopWindow(L"own", true);
    HWND other = MakeTopWindow(L"other", true);
    ASSERT_TRUE(own && other);
    SetWindowPos(own, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    test::RecordingSeam seam;
    SetSeam(&seam);
    seam.Answer(IDYES);
    int r = OwnedMessageBox("是否继续", MB_YESNO | MB_ICONQUESTION);
    int r2 = OwnedMessageBox("再来", 0, "", other);
    SetSeam(nullptr);
    DestroyWindow(other);
    DestroyWindow(own);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(r2, 0);
    auto boxes = seam.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "是否继续");
    EXPECT_EQ(boxes[0].caption, "友情提醒");
    EXPECT_EQ(boxes[0].style, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[0].owner, own);
    EXPECT_EQ(boxes[1].caption, "友情提醒");
    EXPECT_EQ(boxes[1].owner, other);
}

}  // namespace
}  // namespace jc
