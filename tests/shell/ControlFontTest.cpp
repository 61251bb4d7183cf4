// Controls draw their Chinese captions with a font that has the characters: the system's
// dialog font lacks them outside Chinese systems and would show empty boxes.
#include <gtest/gtest.h>
#include <windows.h>

#include "shell/Form.h"
#include "win/Gbk.h"

namespace jc {
namespace {

TEST(ControlFont, ChineseCaptionsHaveTheirGlyphs) {
    FormLayout layout;
    layout.name = "ControlFontTest";
    layout.width = 200, layout.height = 100;
    layout.visible = false;
    ControlRow label;
    label.name = "标签1";
    label.kind = ControlKind::Label;
    label.width = 100, label.height = 20;
    label.text = "霁川直播";
    layout.controls = {label};
    Form form(layout);
    ASSERT_TRUE(form.Create());
    HWND h = form["标签1"].Handle();
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, font);
    std::wstring text = Wide("霁川直播标签");
    std::vector<WORD> glyphs(text.size());
    DWORD n = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                               GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    ASSERT_EQ(n, text.size());
    for (WORD g : glyphs) EXPECT_NE(g, 0xFFFF);
    form.Destroy();
}

}  // namespace
}  // namespace jc
