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
// Test runs of the whole program: JC_TEST_SCREEN = "<width>x<height>" puts a screen of that size
// in; false (and the real screen kept) when it is missing or malformed, which is logged.
bool UseCinemaScreenFromEnvironment();

class CinemaBar : public Form {
public:
    static constexpr const char* kFormName = "CinemaBar";
    static constexpr const char* kExitButton = "按钮1";
    static constexpr const char* kMenuButton = "按钮2";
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
    // the screen's top edge, centred (its left edge is negative on a screen narrower than it),
    // and the buttons where the main window leaves them free (PlaceCinema).
    void OnCinemaBarCreated();
    // The menu button: covers or uncovers the strip; the button's caption carries the state.
    void OnToggleMenu();
    // The exit button, or Esc while the keyboard is in the main window or on the backdrop: hides the
    // cover and destroys this window.
    void OnExitCinemaMode();
    // The main window's on-top state goes back to what the settings window's "窗口顶置" says
    // (not on top while no settings window exists); the cover is hidden.
    void OnCinemaBarDestroying();
};

// Where the main window's top edge and the backdrop's button row go on a screen, the main
// window centred with its left edge at mainLeft: the buttons at the screen's top-left corner
// (and the window at the top edge) where the window leaves the corner free, else below the
// window where the screen has room for them, else at the corner with the window one button
// row down, so that the pointer reaches them on any screen.
struct CinemaPlaces {
    int mainTop = 0, buttonsTop = 0;
};
CinemaPlaces PlaceCinema(const CinemaScreen& screen, int mainLeft, int mainHeight);

// The action of bar 2's "影院模式": loads the backdrop, loads the settings window hidden so that
// its "窗口顶置" box holds the saved setting, puts the main window on top and shows the cover.
// Entered again while the backdrop is there, the placement is made again and the strip is
// covered with the button reading "打开菜单".
void EnterCinemaMode();

// Shows or hides the main window's cover over the strip. Shown, it lies above every sibling,
// so the bars and the logo (and the tips they raise on hover) get no pointer input.
void ShowCinemaCover(Form& mainWindow, bool show);


}  // namespace jc
