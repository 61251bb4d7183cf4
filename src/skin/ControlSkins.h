// Skins of the standard child controls inside skinned windows and panels: the installers that
// find controls by class and subclass them, the window procedures of each kind, and their
// painters. Every painter draws over the exact skin pixels behind its control
// (ChildBackground) and copies the result to the screen in one go.
//
// Window procedures are plain Windows procedures: they find their records through the
// control's "Hw_FuID" (record number N) and "Hw_lbID" (list number L) properties and pass what
// they do not consume to the previous procedure kept in "Hw_hProc".
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "skin/ControlRecords.h"

namespace jc {

struct SkinnedWindow;

// ---- installers: each searches the direct children of parent for its classes and registers
// them with record N; each does nothing while the skin's child-control switch is 0.
// The eight installers in their order: push buttons, check boxes and radio buttons, edit and
// combo boxes, track bars, progress bars, list controls, up-down controls, headers.
void RunControlInstallers(int n, HWND parent);
void InstallPushButtons(int n, HWND parent);
void InstallCheckAndRadioButtons(int n, HWND parent);
void InstallEditAndComboBoxes(int n, HWND parent);
void InstallTrackBars(int n, HWND parent);
void InstallProgressBars(int n, HWND parent);
void InstallListControls(int n, HWND parent);
void InstallUpDowns(int n, HWND parent);
void InstallHeaders(int n, HWND parent);

// ---- window procedures
LRESULT CALLBACK ButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK EditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK ComboProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK ListProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK PanelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK ColourPanelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK TrackBarProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK ProgressProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK UpDownProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK HeaderProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;

// ---- push buttons, check boxes and radio buttons
// WM_DRAWITEM of a skinned window or panel: owner-drawn buttons registered with record N.
void DrawPushButton(int n, const DRAWITEMSTRUCT& item);
// Faces of push buttons: state = item state bits; the device context is released afterwards.
void PaintPlainButton(HWND button, HDC dc, unsigned state, const RECT& item);
void PaintImageButton(HWND button, HDC dc, unsigned state, const RECT& item);
void PaintStateButton(HWND button, HDC dc, unsigned state, const RECT& item);
// The skin's plain face for a push button that lies in no skinned window (so there are no skin
// pixels behind it), drawn over a solid colour onto dc at item: for owner-drawn buttons of
// windows that paint a plain background of their own. state = item state bits.
void PaintPlainButtonOver(HWND button, HDC dc, unsigned state, const RECT& item, COLORREF background);
// Dispatch on the button's kind; hot adds the hot bit to the state.
void PaintButton(HWND button, unsigned state, bool hot);
void PaintCheckBox(HWND button, unsigned state);
void PaintRadioButton(HWND button, unsigned state);

// ---- edit boxes, combo boxes and lists (optional flags default to the control's record)
void PaintEditFrame(HWND edit, std::optional<int> highlight = {}, std::optional<int> ring = {});
void PaintComboBox(int n, int l, std::optional<int> hot = {}, std::optional<int> focused = {});
void PaintListFrame(int n, int l, std::optional<int> focused = {}, std::optional<int> ring = {});

// ---- panels
// Adds a panel record for window to record N, runs the control installers over its children,
// subclasses it with PanelProc and sets its properties. The panel's number; a window that is
// already a panel keeps its one record (subclassing it twice would make PanelProc call itself).
int RegisterPanel(int n, HWND panel, int style, uint32_t veilColour, int veilAlpha, int option);
// The number of record N's panel whose window it is, 0 if none.
int FindPanel(int n, HWND window);
void RenderPanel(int n, int p, HDC dc, bool present);
void PresentPanel(int n, int p, HWND panel, HDC dc, bool release);
void PaintGroupBoxFrame(int n, int p, HDC dc);

// ---- track bars, progress bars, up-down controls and headers
void PaintTrackBar(int n, int l);
void PaintProgressBar(int n, int l, HDC dc = nullptr);
void PaintUpDown(int n, int l, std::optional<int> hot = {}, std::optional<int> pressed = {},
                 std::optional<LPARAM> position = {});
void PaintHeader(int n, int l, std::optional<int> hotItem = {}, std::optional<int> pressedItem = {},
                 HDC dc = nullptr);

// Hot tracking shared by the control procedures: asks for a leave notification and records
// the control under the pointer; true when its hot look must be painted now (it did not draw
// it last). markPainted records that it has.
bool HotTrackEnter(SkinnedWindow& r, HWND control, int l, int kind, HWND editParent = nullptr);
void HotTrackPainted(SkinnedWindow& r, int l, int kind, HWND editParent = nullptr);

// N and L of a skinned control from its properties (0 when missing).
int ControlRecordNumber(HWND control);
int ControlListNumber(HWND control);
// The previous procedure of a skinned control ("Hw_hProc"), called with CallWindowProcW;
// DefWindowProcW when it has none.
LRESULT CallOldProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
// The system's side of a skinned control's procedure: handle runs the message, and when it
// fails (throws) the message goes on to pass (the control's previous procedure) instead. No
// exception reaches the system's code.
using MessageHandler = LRESULT (*)(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT GuardedMessage(MessageHandler handle, MessageHandler pass, HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept;
// Subclasses control with proc and sets "Hw_lbID" = l, "Hw_FuID" = n, "Hw_hProc"; the
// previous procedure.
WNDPROC SubclassControl(HWND control, WNDPROC proc, int n, int l);

// Calls visit for every direct child of parent of the class; the next child is found before
// visit runs, so whatever visit does cannot make the walk skip one.
template <class Visit>
void ForEachChildOfClass(HWND parent, const wchar_t* className, Visit visit) {
    for (HWND c = FindWindowExW(parent, nullptr, className, nullptr); c;) {
        HWND next = FindWindowExW(parent, c, className, nullptr);
        visit(c);
        c = next;
    }
}
// The window rectangle's size.
SIZE WindowSize(HWND w);
// The control's text colour ("Kj_Ztys"; 0, black, when not set).
uint32_t ControlTextColour(HWND control);
// Family name, size and style of the window's font as GDI+ sees it. Only what is found is
// written (a font without a family name keeps name); false when the window has no usable font.
bool ReadControlFont(HWND w, std::string& name, int& size, int& style);

}  // namespace jc
