// The installer sequence and the pieces every control procedure shares.
#include "skin/ControlSkins.h"

#include "skin/SkinGlobals.h"
#include "skin/SkinnedWindow.h"

namespace jc {

void RunControlInstallers(int n, HWND parent) {
    InstallPushButtons(n, parent);
    InstallCheckAndRadioButtons(n, parent);
    InstallEditAndComboBoxes(n, parent);
    InstallTrackBars(n, parent);
    InstallProgressBars(n, parent);
    InstallListControls(n, parent);
    InstallUpDowns(n, parent);
    InstallHeaders(n, parent);
}

int ControlRecordNumber(HWND control) {
    return static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(control, L"Hw_FuID")));
}

int ControlListNumber(HWND control) {
    return static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(control, L"Hw_lbID")));
}

LRESULT CallOldProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (auto old = reinterpret_cast<WNDPROC>(GetPropW(w, L"Hw_hProc"))) return CallWindowProcW(old, w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

void* SubclassControl(HWND control, WNDPROC proc, int n, int l) {
    SetPropW(control, L"Hw_lbID", reinterpret_cast<HANDLE>(static_cast<intptr_t>(l)));
    SetPropW(control, L"Hw_FuID", reinterpret_cast<HANDLE>(static_cast<intptr_t>(n)));
    void* old = reinterpret_cast<void*>(SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    SetPropW(control, L"Hw_hProc", static_cast<HANDLE>(old));
    return old;
}

bool HotTrackEnter(SkinnedWindow& r, HWND control, int l, int kind, void* editParent) {
    TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, control, 0};
    TrackMouseEvent(&t);
    r.hotChild = l;
    if (r.previousHotChild != r.hotChild || r.hotKind != kind) return true;
    return kind == kHotEdit && r.hotEditParent != editParent;
}

void HotTrackPainted(SkinnedWindow& r, int l, int kind, void* editParent) {
    r.previousHotChild = l;
    r.hotKind = kind;
    if (kind == kHotEdit) r.hotEditParent = editParent;
}

}  // namespace jc
