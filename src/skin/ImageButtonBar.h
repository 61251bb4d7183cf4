// A bar of captioned image buttons drawn over a subclassed host window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skin/ToolTipBox.h"
#include "win/MethodThunk.h"

namespace jc {

class ImageButtonBar {
public:
    ImageButtonBar();  // builds the window-procedure callback (4 arguments)
    virtual ~ImageButtonBar();
    ImageButtonBar(const ImageButtonBar&) = delete;
    ImageButtonBar& operator=(const ImageButtonBar&) = delete;

    virtual intptr_t WindowProc(void* hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);
    const MethodThunk& WindowProcThunk() const { return windowProcThunk_; }
    ToolTipBox& ToolTips() { return toolTips_; }

private:
    // What the callback's code calls. No exception leaves it for the system's code: a message
    // whose handling failed goes on to the host's previous procedure.
    static intptr_t __stdcall WindowProcEntry(ImageButtonBar* self, void* hwnd, unsigned msg, uintptr_t wp,
                                              intptr_t lp) noexcept;
    intptr_t CallPrevious(void* hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);

    struct FadeState {
        int button = 0;
        int step = 0;
    };
    std::vector<int> buttons_, rects_, separators_;
    ToolTipBox toolTips_;
    FadeState fadeIn_, fadeOut_;
    WNDPROC previousProc_ = nullptr;
    MethodThunk windowProcThunk_;
};

}  // namespace jc
