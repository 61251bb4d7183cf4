#include "support/Screenshot.h"

#include "gdip/GdipBitmap.h"
#include "win/Gbk.h"

namespace jc::test {

std::string SaveScreenshot(HWND window, const std::string& fileName) {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    dir = dir.substr(0, dir.find_last_of(L"\\/") + 1);
    const std::wstring path = dir + Wide(fileName);
    RECT c{};
    GetClientRect(window, &c);
    HDC dc = GetDC(window);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, c.right, c.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, c.right, c.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    {
        GdipBitmap shot;
        shot.CreateFromHBITMAP(bmp);
        shot.SaveToFileW(path, kGdipFormatPng);
    }
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(window, dc);
    return Gbk(path);
}

}  // namespace jc::test
