// The toolkit's own table of control kinds: what each kind decides for itself (its window
// class and styles, where its text lives, whether it takes the mouse, ...). Creation, property
// access and message routing read it instead of asking for the kind.
#pragma once
#include <windows.h>

#include <functional>

#include "shell/Control.h"

namespace jc {

// The window classes the toolkit registers for kinds of its own.
inline constexpr wchar_t kPictureClass[] = L"JcPictureBox";
inline constexpr wchar_t kSwatchClass[] = L"JcColourSwatch";

enum KindFlag : unsigned {
    kPane = 1u << 0,           // its window is a browser pane's, made by the pane
    kStartsWithText = 1u << 1,  // the window is created with the row's text as its caption
    kTextFromWindow = 1u << 2,  // Text() reads the window's caption
    kTextToWindow = 1u << 3,    // SetText writes the window's caption
    kCaption = kStartsWithText | kTextFromWindow | kTextToWindow,
    kTakesMouse = 1u << 4,      // a press and a double click raise onLeftDown and onDoubleClick
    kSeeThrough = 1u << 5,      // drawn over what lies behind it (transparent background)
    kStartsChecked = 1u << 6,   // the row's check is set on the new window
    kGroupsRuns = 1u << 7,      // automatic radio buttons: one group per run of siblings
    kRowWidth = 1u << 8,        // Width() answers the row's width, not the window's
};

struct KindTraits {
    ControlKind kind;
    const wchar_t* windowClass;  // null: no window of its own (a browser's is its pane's)
    DWORD style;                 // besides WS_CHILD | WS_CLIPSIBLINGS and WS_VISIBLE
    DWORD exStyle;
    DWORD tallStyle;             // added when the row is at least kTallRow high
    int dropHeight;              // added below the layout's height: the window holds a drop-down list
    unsigned flags;              // KindFlag
    UINT command;                // the WM_COMMAND notification that raises onCommand
    std::function<void()> Control::*onCommand;  // null: WM_COMMAND is left to the window

    bool HasWindow() const { return windowClass || (flags & kPane); }
    bool Has(unsigned f) const { return (flags & f) == f; }
};

// A box taller than two lines of text holds several lines.
inline constexpr int kTallRow = 40;

// The row of a kind.
const KindTraits& TraitsOf(ControlKind kind);

}  // namespace jc
