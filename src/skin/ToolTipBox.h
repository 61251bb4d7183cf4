// One tooltip control whose tools are rectangles of an owner window, keyed by number.
#pragma once

namespace jc {

class ToolTipBox {
public:
    ToolTipBox() = default;
    virtual ~ToolTipBox() = default;  // destroying the object leaves the tooltip window alone
    void* Handle() const { return hwnd_; }

private:
    void* hwnd_ = nullptr;
};

}  // namespace jc
