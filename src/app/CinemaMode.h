// Cinema mode: a dark backdrop over the whole screen behind the main window, the main window
// at the top edge of the screen, centred and kept on top, and the strip with the category bars
// and the logo covered by the main window's label 标签3. Two buttons at the screen's top-left
// corner (below the main window where it reaches over that corner), on the backdrop, uncover
// the strip or leave cinema mode.
#pragma once
#include <windows.h>

#include "shell/Form.h"

namespace jc {

// The colours of the backdrop and of the cover over the strip.
constexpr COLORREF kCinemaBackdropColour = RGB(10, 10, 14);
constexpr COLORREF kCinemaCoverColour = RGB(28, 28, 34);

// The screen size the backdrop and the main window are placed by. Tests put a screen of
// another size in; null gives the real screen back.
struct CinemaScreen {
    int width = 0, height = 0;
};
using CinemaScreenSource = CinemaScreen (*)();
void SetCinemaScreenSource(CinemaScreenSource source);

class CinemaBar : public Form {
public:
    static constexpr const char* kFormName = "CinemaBar";
    static constexpr const char* kMenuCovered = "打开菜单";    // the strip is covered
    static constexpr const char* kMenuUncovered = "关闭菜单";  // the strip is uncovered
    // The two buttons side by side, "退出影院模式" first.
    static constexpr int kButtonWidth = 80, kButtonHeight = 32, kButtonRowWidth = 2 * kButtonWidth;

    CinemaBar();
    static FormLayout Layout();

    // Paints the backdrop, wires the two buttons and places the windows.
    void OnCreated() override;
    void OnWillDestroy() override { OnCinemaBarDestroying(); }

    // Stretches this window over the screen at its top-left corner and puts the main window at
    // the screen's top edge, centred (its left edge is negative on a screen narrower than it).
    void OnCinemaBarCreated();
    // The buttons at the screen's top-left corner, or below the main window where it covers
    // that corner.
    void PlaceButtons(const CinemaScreen& screen, Form* main);
    // 按钮2: covers or uncovers the strip; the button's caption carries the state.
    void OnToggleMenu();
    // 按钮1: hides the cover and destroys this window.
    void OnExitCinemaMode();
    // The main window's on-top state goes back to what the settings window's "窗口顶置" says
    // (not on top while no settings window exists); the cover is hidden.
    void OnCinemaBarDestroying();
};

// The action of bar 2's "影院模式": loads the backdrop, loads the settings window hidden so that
// its "窗口顶置" box holds the saved setting, puts the main window on top and shows the cover.
// Entered again while the backdrop is there, the placement is made again and the strip is
// covered with the button reading "打开菜单".
void EnterCinemaMode();

// Shows or hides the main window's cover over the strip. Shown, it lies above every sibling,
// so the bars and the logo (and the tips they raise on hover) get no pointer input.
void ShowCinemaCover(Form& mainWindow, bool show);


}  // namespace jc
