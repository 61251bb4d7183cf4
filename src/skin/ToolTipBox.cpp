/*
 * Drives one tooltip control: each change to a tool fills a record in ToolInfo and sends it to the
 * control in a message. Create has to run first, since it stores the control's handle and the
 * owner window that the records name. The control finds a tool by owner and number together, so a
 * tool is changed or deleted with the number it was added under.
 */
#include "skin/ToolTipBox.h"

#include <windows.h>
#include <commctrl.h>

#include "win/Gbk.h"

namespace jc {

namespace {
// The tool record in its UTF-16 form: the GBK texts are converted with code page 936, so the
// tips read right whatever the machine's ANSI code page is. The control copies the text.
TTTOOLINFOW ToolInfo(HWND owner, int number, const ToolRect& r, const wchar_t* text) {
    TTTOOLINFOW ti{};
    // The size without the last, reserved member, which both the older and the version 6 common
    // controls accept.
    ti.cbSize = TTTOOLINFOW_V1_SIZE;
    // The control subclasses the owner to see its mouse messages, so the owner need not relay
    // them.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = owner;
    ti.uId = static_cast<UINT_PTR>(number);
    ti.rect = {r.left, r.top, r.right, r.bottom};
    ti.hinst = nullptr;
    ti.lpszText = const_cast<wchar_t*>(text);
    return ti;
}
}  // namespace

HWND ToolTipBox::Create(HWND owner, bool balloon) {
    DWORD style = TTS_ALWAYSTIP | (balloon ? TTS_BALLOON : 0);
    HWND w = CreateWindowExW(0, TOOLTIPS_CLASSW, L"", style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    hwnd_ = w;
    owner_ = owner;
    return w;
}

void ToolTipBox::AddTool(const ToolRect& rect, const std::string& text, int number) {
    const std::wstring wide = Wide(text);
    TTTOOLINFOW ti = ToolInfo(owner_, number, rect, wide.c_str());
    SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void ToolTipBox::AddCallbackTool(const ToolRect& rect, int number) {
    // No text is stored: the control asks the owner for it with a notification when it needs it.
    TTTOOLINFOW ti = ToolInfo(owner_, number, rect, LPSTR_TEXTCALLBACKW);
    SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void ToolTipBox::SetBackColour(uint32_t colour) {
    SendMessageW(hwnd_, TTM_SETTIPBKCOLOR, colour, 0);
}

void ToolTipBox::SetTextColour(uint32_t colour) {
    SendMessageW(hwnd_, TTM_SETTIPTEXTCOLOR, colour, 0);
}

void ToolTipBox::SetMaxWidth(int width) { SendMessageW(hwnd_, TTM_SETMAXTIPWIDTH, 0, width); }

void ToolTipBox::DeleteTool(int number) {
    TTTOOLINFOW ti = ToolInfo(owner_, number, {}, nullptr);
    SendMessageW(hwnd_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void ToolTipBox::SetToolRect(int number, const ToolRect& rect) {
    TTTOOLINFOW ti = ToolInfo(owner_, number, rect, nullptr);
    SendMessageW(hwnd_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void ToolTipBox::SetToolText(int number, const std::string& text) {
    const std::wstring wide = Wide(text);
    TTTOOLINFOW ti = ToolInfo(owner_, number, {}, wide.c_str());
    SendMessageW(hwnd_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

}  // namespace jc
