// The real pointer, driven at screen positions as a user's mouse is.
#pragma once
#include <windows.h>

namespace jc::test {

// Moves the real pointer to a point of the screen, again until the system reports it there,
// then nudges it by nothing so that the window under it surely sees a move there.
bool MovePointer(POINT p);
// Presses and releases the left button with the real pointer at a point of the screen.
bool ClickAt(POINT p);

}  // namespace jc::test
