// Message boxes: caption, style bits, owner and result numbers through the seam, from the UI thread
// and from workers; and one real box, driven.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "DialogDriver.h"
#include "shell/Toolkit.h"
#include "support/RecordingSeam.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::PumpUntil;
using test::RecordingSeam;

TEST(MsgBox, CaptionAndStyleReachTheSeam) {
    struct Case {
        int style;
        const char* caption;  // nullptr: none given
        const char* shownCaption;
        unsigned shownStyle;
    };
    const Case cases[] = {
        {0, nullptr, "信息：", 0x2000},
        {16, nullptr, "信息：", 16 | 0x2000},
        {262212, "温馨提示", "温馨提示", 262212 | 0x2000},
        {262208, "", "信息：", 262208 | 0x2000},
        // System-modal: the task-modal bit is not added.
        {0x1000 | 64, "系统", "系统", 0x1000 | 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownStyle);
        RecordingSeam seam;
        seam.Answer((c.style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK);
        if (c.caption)
            Toolkit::MsgBox("正文", c.style, c.caption);
        else
            Toolkit::MsgBox("正文", c.style);
        auto boxes = seam.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "正文");
        EXPECT_EQ(boxes[0].caption, c.shownCaption);
        EXPECT_EQ(boxes[0].style, c.shownStyle);
        EXPECT_EQ(boxes[0].owner, nullptr);  // the toolkit's box belongs to no window
    }
}

TEST(MsgBox, AnswersCountFromZero) {
    // Each answer on a box that has its button.
    const struct {
        int windowsAnswer, style, result;
    } cases[] = {{IDOK, MB_OK, 0},           {IDCANCEL, MB_OKCANCEL, 1}, {IDABORT, MB_ABORTRETRYIGNORE, 2},
                 {IDRETRY, MB_RETRYCANCEL, 3}, {IDIGNORE, MB_ABORTRETRYIGNORE, 4}, {IDYES, MB_YESNO, 5},
                 {IDNO, MB_YESNO, 6}};
    RecordingSeam seam;
    for (const auto& c : cases) {
        seam.Answer(c.windowsAnswer);
        EXPECT_EQ(Toolkit::MsgBox("?", c.style), c.result) << c.windowsAnswer;
    }
}

// Records the thread each box was shown on.
class ThreadSeam : public RecordingSeam {
public:
    int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                       unsigned style) override {
        shownOn = GetCurrentThreadId();
        return RecordingSeam::ShowMessageBox(owner, text, caption, style);
    }
    std::atomic<DWORD> shownOn{0};
};

TEST(MsgBox, FromAWorkerThreadIsShownOnTheUiThread) {
    ThreadSeam seam;
    seam.Answer(IDYES);
    std::atomic<int> result{-1};
    std::thread worker([&] { result = Toolkit::MsgBox("是否关闭本程序", 262212, "温馨提示"); });
    ASSERT_TRUE(PumpUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result, kMbYes);
    EXPECT_EQ(seam.shownOn, GetCurrentThreadId());
    auto boxes = seam.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, 262212u | 0x2000u);
}

TEST(MsgBox, RealBoxShowsCaptionAndTextAndReturnsTheButton) {
    SetSeam(nullptr);  // the platform's own box
    std::wstring caption, text;
    test::DialogDriver driver([&](HWND box) {
        caption = test::DialogDriver::TextOf(box);
        text = test::DialogDriver::TextOf(GetDlgItem(box, 0xFFFF));  // the box's text control
        test::DialogDriver::Press(box, IDNO);
    });
    ASSERT_TRUE(driver.Hooked());
    int result = Toolkit::MsgBox("此类节目未开播", MB_YESNO);
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(caption, L"信息：");
    EXPECT_EQ(text, L"此类节目未开播");
    EXPECT_EQ(result, kMbNo);
}

}  // namespace
}  // namespace jc
