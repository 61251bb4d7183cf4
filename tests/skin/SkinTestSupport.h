// Real windows, real pixels and a recording window procedure for the skin tests.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skin/WindowSkin.h"
#include "support/Screenshot.h"

namespace jc::test {

extern WindowSkin* g_skin;

// What the test windows' own procedure saw of the messages that start moves, resizes,
// closes and minimises (it swallows them, so no modal loop or real close happens).
struct SeenCommand {
    unsigned msg = 0;
    uintptr_t wparam = 0;
};
std::vector<SeenCommand>& Seen();

// A plain top-level popup window (CS_DBLCLKS) of the given client size, shown unless told.
// Its own procedure records and swallows WM_NCLBUTTONDOWN and WM_SYSCOMMAND move, size,
// close and minimise requests; maximise and restore go on to DefWindowProc.
HWND MakeWindow(int width, int height, DWORD extraStyle = WS_MINIMIZEBOX | WS_MAXIMIZEBOX, bool show = true,
                const wchar_t* title = L"skin test");
void Pump(int milliseconds = 0);

// The client pixels as the screen shows them (0x00RRGGBB), read with BitBlt from the window DC.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};
Pixels Grab(HWND window);
// A rectangle of the screen in screen coordinates, as the screen shows it (0x00RRGGBB).
Pixels GrabScreen(const RECT& area);
// The back buffer of a skinned window (0x00RRGGBB).
Pixels GrabBackBuffer(HWND window);
int Red(uint32_t c);
int Green(uint32_t c);
int Blue(uint32_t c);
// |a - b| per channel at most tolerance.
bool Near(uint32_t rgb, uint32_t expected, int tolerance);
// 0x00RRGGBB of a Windows colour value.
uint32_t Rgb(uint32_t colour);

// A PNG of width x height: left half colour left, right half colour right (0x00RRGGBB).
std::vector<uint8_t> TwoColourPng(int width, int height, uint32_t left, uint32_t right);

}  // namespace jc::test
