#include "support/Screenshot.h"

#include "gdip/GdipBitmap.h"
#include "gdip/GdipStartup.h"
#include "win/Gbk.h"

namespace jc::test {

namespace {

// Copies the rectangle of the device context (client or screen coordinates) into a PNG beside
// the test program.
std::string SavePng(HDC dc, int width, int height, const std::string& fileName) {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe);
    dir = dir.substr(0, dir.find_last_of(L"\\/") + 1);
    const std::wstring path = dir + Wide(fileName);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    // A test program that has not started GDI+ (the end-to-end ones) gets a session for the save.
    const uintptr_t own = GdipSessionToken ? 0 : GdipStartup();
    {
        GdipBitmap shot;
        shot.CreateFromHBITMAP(bmp);
        shot.SaveToFileW(path, kGdipFormatPng);
    }
    if (own) GdipShutdown(&own);
    DeleteObject(bmp);
    DeleteDC(mem);
    return Gbk(path);
}

}  // namespace

std::string SaveScreenshot(HWND window, const std::string& fileName) {
    RECT c{};
    GetClientRect(window, &c);
    HDC dc = GetDC(window);
    const std::string path = SavePng(dc, c.right, c.bottom, fileName);
    ReleaseDC(window, dc);
    return path;
}

std::string SaveScreenScreenshot(const std::string& fileName) {
    HDC screen = GetDC(nullptr);
    const std::string path =
        SavePng(screen, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), fileName);
    ReleaseDC(nullptr, screen);
    return path;
}

}  // namespace jc::test
