#include "shell/ControlKinds.h"

#include <commctrl.h>

#include <cstddef>
#include <iterator>

namespace jc {

namespace {

// A combo box window is as tall as its drop-down list; the layout gives the closed height.
constexpr int kComboListHeight = 200;
constexpr DWORD kMultiLine = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;

using K = ControlKind;
// One row per kind, in ControlKind's order.
constexpr KindTraits kKinds[] = {
    // kind, window class, style, extended style, tall style, drop height, flags, command, event
    {K::Label, L"Static", SS_NOTIFY | SS_LEFT, 0, 0, 0, kCaption | kTakesMouse, 0, nullptr},
    {K::TransparentLabel, L"Static", SS_NOTIFY | SS_LEFT, WS_EX_TRANSPARENT, 0, 0,
     kCaption | kTakesMouse | kSeeThrough, 0, nullptr},
    // Group boxes and picture boxes hold controls: WS_EX_CONTROLPARENT lets Tab reach into them.
    {K::PictureBox, kPictureClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, 0, 0, kTextFromWindow | kTextToWindow | kTakesMouse, 0,
     nullptr},
    {K::Button, L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, kCaption, BN_CLICKED, &Control::onClick},
    {K::Edit, L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kMultiLine, 0, kCaption, EN_CHANGE,
     &Control::onTextChanged},
    {K::CheckBox, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, kCaption | kStartsChecked, BN_CLICKED,
     &Control::onClick},
    {K::RadioButton, L"Button", BS_AUTORADIOBUTTON, 0, 0, 0, kCaption | kStartsChecked | kGroupsRuns,
     BN_CLICKED, &Control::onClick},
    {K::ComboBox, L"ComboBox", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, 0,
     kComboListHeight, kCaption | kRowWidth, CBN_SELCHANGE, &Control::onItemChosen},
    {K::GroupBox, L"Button", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, 0, 0, kCaption, 0, nullptr},
    {K::TabControl, WC_TABCONTROLW, WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 0, 0, 0, nullptr},
    {K::Browser, nullptr, 0, 0, 0, 0, kPane, 0, nullptr},
    {K::Timer, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
    {K::TcpClient, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
    {K::BalloonTip, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
    {K::ColorPicker, kSwatchClass, 0, 0, 0, 0, kTextToWindow, 0, nullptr},
    {K::CommonDialog, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
};

constexpr bool RowsInKindOrder() {
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (static_cast<size_t>(kKinds[i].kind) != i) return false;
    return std::size(kKinds) == static_cast<size_t>(ControlKind::CommonDialog) + 1;
}
static_assert(RowsInKindOrder(), "one row per control kind, in ControlKind's order");

}  // namespace

const KindTraits& TraitsOf(ControlKind k) { return kKinds[static_cast<size_t>(k)]; }

}  // namespace jc
