// The records the control skins keep for the child controls of a skinned window, one list per
// kind. Every list starts with one empty entry (window 0); a control's list number is its
// place in its list, from 1.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skin/ToolTipBox.h"

namespace jc {

// Kinds of skinned buttons.
enum ButtonSkinKind : int {
    kPlainButton = 0,  // an ordinary push button, found by the installer
    kImageButton = 1,  // one picture (SkinImageButton)
    kStateButton = 3,  // one picture per state (SkinStateButton)
    kRadioButton = 4,
    kCheckBox = 5,
};

// Kind codes of the control that last drew its hot look (hot tracking).
enum HotKind : int {
    kHotButton = 0,
    kHotEdit = 1,
    kHotTrackBar = 2,
    kHotCombo = 3,
    kHotList = 4,
    kHotUpDown = 8,
    kHotHeader = 9,
};

// Painter state bits (the owner-draw item state bits).
enum : unsigned {
    kStateSelected = 0x1,
    kStateDisabled = 0x4,
    kStateFocus = 0x10,
    kStateHot = 0x40,
};

struct DockedChild {
    HWND window = nullptr;
    int top = 0;
};

struct PushButtonSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    int kind = kPlainButton;
    std::vector<uint8_t> normalImage, hotImage, pressedImage, disabledImage;
    int layout = 0;    // image button: 0 picture above the text, other: picture left of it
    std::string text;  // GBK
    // Kept for the button procedure.
    int focused = 0;
    int reserved = 0;
    int checked = 0;
    HWND ownerWindow = nullptr;  // the skinned window or panel that was searched
    ToolTipBox toolTips;
    std::string fontName = "宋体";
    int fontSize = 12;
    int fontStyle = 0;
};

struct EditBoxSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    int hot = 0, focused = 0, pressed = 0;
};

struct ComboSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    int hot = 0, focused = 0;
};

struct ListControlSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    int focused = 0, hot = 0, arrowKey = 0;
};

struct TrackBarSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    int vertical = 0;
    int tickMode = 1;  // 3 no ticks, 0 top, 2 both, 1 otherwise
    int hot = 0;
    int selectionRange = 0;
};

struct ProgressSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    int vertical = 0;
};

struct UpDownSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    int hot = 0;
    int hotPart = 0;  // 0 first button, 1 second
    int pressed = 0;
    int horizontal = 0;
    intptr_t lastPosition = 0;  // pointer position of the last button message
};

struct HeaderSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    int hot = 0, hotItem = 0, lastPaintedHot = 0;
    int buttons = 0;  // HDS_BUTTONS
    int pressedItem = 0, pressed = 0;
    std::string fontName = "宋体";
    int fontStyle = 0;
    int fontSize = 12;
    HIMAGELIST imageList = nullptr;  // destroyed with the header
};

struct PanelSkin {
    HWND window = nullptr;
    uint32_t veilColour = 0;  // 0: no veil
    int veilAlpha = 255;
    int option = 0;
    WNDPROC previousProc = nullptr;
    int needsRender = 1;
    int groupBox = 0;
    int style = 1;  // 0: the panel keeps its own painting
    std::string fontName = "宋体";
    int fontSize = 12;
    int fontStyle = 0;
    std::vector<DockedChild> dockedChildren;
};

struct ColourPanelSkin {
    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
    uint32_t colour = 0;  // key colour: the panel's own back colour
};

// A new control list: one empty entry.
template <class T>
std::vector<T> NewControlList() {
    return std::vector<T>(1);
}

// Registers entry: fills the only entry when it is empty, appends otherwise. Its list number.
template <class T>
int AddToControlList(std::vector<T>& list, T entry) {
    if (list.size() == 1 && list[0].window == nullptr) {
        list[0] = std::move(entry);
        return 1;
    }
    list.push_back(std::move(entry));
    return static_cast<int>(list.size());
}

// The list number of window in list, 0 when it is not listed.
template <class T>
int FindInControlList(const std::vector<T>& list, HWND window) {
    if (!window) return 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].window == window) return static_cast<int>(i) + 1;
    return 0;
}

// The entry numbered l (from 1), nullptr when there is none.
template <class T>
T* ControlEntry(std::vector<T>& list, int l) {
    if (l < 1 || l > static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(l) - 1];
}

}  // namespace jc
