#include "support/Pointer.h"

#include "support/RecordingSeam.h"

namespace jc::test {

bool MovePointer(POINT p) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        SetCursorPos(p.x, p.y);
        PumpUntil([] { return false; }, 10);
        POINT at{};
        if (GetCursorPos(&at) && at.x == p.x && at.y == p.y) {
            INPUT in{};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = MOUSEEVENTF_MOVE;
            SendInput(1, &in, sizeof(INPUT));
            PumpUntil([] { return false; }, 10);
            return true;
        }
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
    PumpUntil([] { return false; }, 50);
    return true;
}

}  // namespace jc::test
