#include "skin/ImageButtonBar.h"

#include <windows.h>

namespace jc {

intptr_t __stdcall ImageButtonBar::WindowProcEntry(ImageButtonBar* self, void* hwnd, unsigned msg, uintptr_t wp,
                                                   intptr_t lp) noexcept {
    try {
        return self->WindowProc(hwnd, msg, wp, lp);
    } catch (...) {
        return self->CallPrevious(hwnd, msg, wp, lp);
    }
}

ImageButtonBar::ImageButtonBar() {
    windowProcThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&WindowProcEntry), 4);
}

ImageButtonBar::~ImageButtonBar() = default;

intptr_t ImageButtonBar::WindowProc(void* hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    return CallPrevious(hwnd, msg, wparam, lparam);
}

intptr_t ImageButtonBar::CallPrevious(void* hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (previousProc_)
        return CallWindowProcW(previousProc_, static_cast<HWND>(hwnd), msg, wparam, lparam);
    return DefWindowProcW(static_cast<HWND>(hwnd), msg, wparam, lparam);
}

}  // namespace jc
