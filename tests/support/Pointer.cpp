/*
 * Drives the system's cursor and left button through real input, pumping the calling thread's
 * messages between steps so that windows owned by that thread handle the input before the helpers
 * return.
 */
#include "support/Pointer.h"

#include "support/RecordingSeam.h"

namespace jc::test {

namespace {
// Handles the messages waiting now, without waiting for more.
void PumpWaiting() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}
}  // namespace

bool MovePointer(POINT p) {
    // Up to 50 tries with a 5 ms sleep after each miss, so failure is reported after at least 250
    // ms.
    for (int attempt = 0; attempt < 50; ++attempt) {
        SetCursorPos(p.x, p.y);
        PumpWaiting();
        POINT at{};
        if (GetCursorPos(&at) && at.x == p.x && at.y == p.y) {
            INPUT in{};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = MOUSEEVENTF_MOVE;
            SendInput(1, &in, sizeof(INPUT));
            PumpWaiting();
            return true;
        }
        Sleep(5);
    }
    return false;
}

bool ClickAt(POINT p) {
    if (!MovePointer(p)) return false;
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    if (SendInput(2, in, sizeof(INPUT)) != 2) return false;
    // The condition is never true, so the pumping is bounded by the 50 alone.
    PumpUntil([] { return false; }, 50);
    return true;
}

}  // namespace jc::test
