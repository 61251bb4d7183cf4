#include "skin/WindowSkin.h"

#include <windows.h>

#include "gdip/GdipStartup.h"
#include "skin/SkinGlobals.h"

namespace jc {

namespace {
intptr_t __stdcall WindowProcEntry(WindowSkin* self, void* hwnd, unsigned msg, uintptr_t wp, intptr_t lp) {
    return self->WindowProc(hwnd, msg, wp, lp);
}
intptr_t __stdcall ClickEntry(WindowSkin* self, void* hwnd, int button) {
    return self->ClickCaptionButton(hwnd, button);
}
}  // namespace

WindowSkin::WindowSkin() {
    windowProcThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&WindowProcEntry), 4);
    clickThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&ClickEntry), 2);
    clickThunkAddress_ = clickThunk_.Address();
    Skin().defaultBackColour = GetSysColor(COLOR_BTNFACE);
}

WindowSkin::~WindowSkin() {
    if (Skin().appIcon) DestroyIcon(static_cast<HICON>(Skin().appIcon));
    Skin().appIcon = nullptr;
    uintptr_t token = Skin().gdipToken;
    GdipShutdown(&token);
}

intptr_t WindowSkin::WindowProc(void* hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    return DefWindowProcW(static_cast<HWND>(hwnd), msg, wparam, lparam);
}

intptr_t WindowSkin::ClickCaptionButton(void*, int) { return 0; }

}  // namespace jc
