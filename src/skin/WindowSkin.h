// The window skin: custom frame, caption bar and status bar for top-level windows.
#pragma once
#include <cstdint>

#include "win/MethodThunk.h"

namespace jc {

class WindowSkin {
public:
    // Builds the frame-procedure callback (4 arguments) and the caption-button click
    // callback (2 arguments), and takes the system's button-face colour as the default back colour.
    WindowSkin();
    // Releases the application icon and shuts GDI+ down with the start-up token.
    virtual ~WindowSkin();
    WindowSkin(const WindowSkin&) = delete;
    WindowSkin& operator=(const WindowSkin&) = delete;

    virtual intptr_t WindowProc(void* hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);
    virtual intptr_t ClickCaptionButton(void* hwnd, int button);

    const MethodThunk& WindowProcThunk() const { return windowProcThunk_; }
    const MethodThunk& ClickThunk() const { return clickThunk_; }
    uintptr_t ClickThunkAddress() const { return clickThunkAddress_; }

private:
    MethodThunk windowProcThunk_;
    MethodThunk clickThunk_;
    uintptr_t clickThunkAddress_ = 0;
};

}  // namespace jc
