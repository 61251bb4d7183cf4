// Background brushes handed to child controls in transparent mode, and the default painting of
// scroll bars for controls whose frame the skin draws itself.
#pragma once
#include <windows.h>

namespace jc {

// The control's text colour ("Kj_Ztys") and a transparent background mode on dc; the brush and
// bitmap the control held ("Kj_dxjb", "Kj_wtjb") are deleted and a pattern brush of its veiled
// skin background (ControlBackgroundBitmap) takes their place. The brush, owned by the control.
HBRUSH HandOutPatternBrush(HWND control, HDC dc);
// The same with the stock null brush: the control draws no background at all.
HBRUSH HandOutNullBrush(HWND control, HDC dc);
// Deletes the brush and bitmap handed out to the control and forgets them.
void ReleaseHandedOutObjects(HWND control);

// After a WM_COMMAND notification of a child that changed its text or selection ("Edit": scrolled,
// changed, updated; "ListBox": selection changed or cancelled; "ComboBox": selection changed,
// focus lost): the child is invalidated, erasing, so it repaints over the skin.
void InvalidateChangedChild(HWND child, unsigned code);

// A list box that draws its own items (LBS_OWNERDRAWFIXED or LBS_OWNERDRAWVARIABLE).
bool IsOwnerDrawnList(HWND list);

// The default procedure draws the window's scroll bars (and the corner between them) and nothing
// else of its frame; a window without scroll bars gets nothing drawn. Its result.
LRESULT PaintScrollBarsOnly(HWND window);

}  // namespace jc
