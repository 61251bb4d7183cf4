// One tooltip control whose tools are rectangles of an owner window, keyed by number.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace jc {

struct ToolRect {  // left, top, right, bottom in the owner's client coordinates
    int left = 0, top = 0, right = 0, bottom = 0;
};

class ToolTipBox {
public:
    ToolTipBox() = default;
    // Destroying the object leaves the tooltip window alone: it has no parent and lives until
    // the process ends.
    virtual ~ToolTipBox() = default;
    ToolTipBox(const ToolTipBox&) = default;
    ToolTipBox& operator=(const ToolTipBox&) = default;

    // A "ToolTips_class32" window (TTS_ALWAYSTIP, plus TTS_BALLOON when asked) for owner.
    HWND Create(HWND owner, bool balloon = false);
    // Texts are GBK.
    void AddTool(const ToolRect& rect, const std::string& text, int number);
    void AddCallbackTool(const ToolRect& rect, int number);
    void SetBackColour(uint32_t colour);
    void SetTextColour(uint32_t colour);
    void SetMaxWidth(int width);
    void DeleteTool(int number);
    void SetToolRect(int number, const ToolRect& rect);
    void SetToolText(int number, const std::string& text);
    HWND WindowHandle() const { return hwnd_; }
    HWND Handle() const { return hwnd_; }
    HWND Owner() const { return owner_; }

private:
    HWND hwnd_ = nullptr;
    HWND owner_ = nullptr;
};

}  // namespace jc
