// The real keyboard, as a user's key presses reach whichever window has the focus.
#pragma once
#include <windows.h>

namespace jc::test {

// Presses and releases the key (a virtual-key code) through the system's input queue.
bool PressKey(WORD virtualKey);

}  // namespace jc::test
