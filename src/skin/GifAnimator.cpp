#include "skin/GifAnimator.h"

#include <windows.h>

namespace jc {

namespace {
intptr_t __stdcall WindowProcEntry(GifAnimator* self, void* hwnd, unsigned msg, uintptr_t wp, intptr_t lp) {
    return self->WindowProc(hwnd, msg, wp, lp);
}
uint32_t __stdcall PlayFramesEntry(GifAnimator* self) { return self->PlayFrames(); }
}  // namespace

GifAnimator::GifAnimator() : needsRepaint_(1) {
    windowProcThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&WindowProcEntry), 4);
    windowProcAddress_ = windowProcThunk_.Address();
    playFramesThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&PlayFramesEntry), 0);
    playFramesAddress_ = playFramesThunk_.Address();
}

GifAnimator::~GifAnimator() = default;

intptr_t GifAnimator::WindowProc(void* hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    return DefWindowProcW(static_cast<HWND>(hwnd), msg, wparam, lparam);
}

uint32_t GifAnimator::PlayFrames() { return 0; }

}  // namespace jc
