// The installer sequence and the pieces every control procedure shares.
#include "skin/ControlSkins.h"

#include "gdip/Gdip.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinnedWindow.h"
#include "win/GdiScopes.h"
#include "win/Guarded.h"

namespace jc {

// Runs the control installers over one parent in a fixed order and holds the helpers the control
// procedures share. SubclassControl stores a control's record number, list number and previous
// procedure as window properties, and the two number readers and CallOldProc fetch them again
// while a message is handled. Hot tracking is a pair of calls around a paint: HotTrackEnter tells
// whether the hot look is due, and HotTrackPainted then stores what was drawn in the record, so
// further moves over the same control paint nothing.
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

LRESULT GuardedMessage(MessageHandler handle, MessageHandler pass, HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return CallGuarded([&] { return handle(w, msg, wp, lp); }, [&] { return pass(w, msg, wp, lp); });
}

WNDPROC SubclassControl(HWND control, WNDPROC proc, int n, int l) {
    // Both numbers are set before the procedure is swapped, so the first message that reaches proc
    // can already find its record.
    SetPropW(control, L"Hw_lbID", reinterpret_cast<HANDLE>(static_cast<intptr_t>(l)));
    SetPropW(control, L"Hw_FuID", reinterpret_cast<HANDLE>(static_cast<intptr_t>(n)));
    const auto old =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    SetPropW(control, L"Hw_hProc", reinterpret_cast<HANDLE>(old));
    return old;
}

SIZE WindowSize(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

uint32_t ControlTextColour(HWND control) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetPropW(control, L"Kj_Ztys")));
}

bool ReadControlFont(HWND w, std::string& name, int& size, int& style) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    if (!font) return false;
    const WindowDc dc(w);
    bool ok = false;
    {
        GdipFont f;
        if (f.CreateFontFromHFONT(dc.Dc(), font)) {
            GdipFontFamily family;
            if (f.GetFamily(family)) {
                const std::string familyName = family.GetFamilyName();
                if (!familyName.empty()) name = familyName;
            }
            family.DeleteFontFamily();
            const float em = f.GetFontSize();
            // Rounds to the nearest whole size: 12.4 gives 12 and 12.5 gives 13. A size of zero or
            // less leaves the caller's value alone.
            if (em > 0) size = static_cast<int>(em + 0.5f);
            style = f.GetFontStyle();
            ok = true;
        }
    }
    return ok;
}

bool HotTrackEnter(SkinnedWindow& r, HWND control, int l, int kind, HWND editParent) {
    // Windows drops a leave request once it has been delivered, so it is made again on every move.
    TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, control, 0};
    TrackMouseEvent(&t);
    r.hotChild = l;
    // Edits, combos and lists are numbered in separate lists, so number 2 can be an edit and a
    // combo at once; the kind has to be compared as well as the number.
    if (r.previousHotChild != r.hotChild || r.hotKind != kind) return true;
    return kind == kHotEdit && r.hotEditParent != editParent;
}

void HotTrackPainted(SkinnedWindow& r, int l, int kind, HWND editParent) {
    r.previousHotChild = l;
    r.hotKind = kind;
    if (kind == kHotEdit) r.hotEditParent = editParent;
}

}  // namespace jc
