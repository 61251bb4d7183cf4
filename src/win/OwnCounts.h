// The process's own GDI objects, USER objects and kernel handles, as a leak check reads them,
// and the registered window message through which a test or benchmark in another process asks
// for them. Wine answers GetGuiResources (and the handle count) of another process with 0, so
// the figures are only to be had from inside.
#pragma once
#include <windows.h>

namespace jc {

enum class OwnCount : WPARAM { GdiObjects = 0, UserObjects = 1, Handles = 2 };

// GetGuiResources where it counts; under Wine, whose call answers 0, the live slots of the
// process's GDI handle table.
unsigned OwnGdiObjects();
// 0 where the system does not count them (Wine).
unsigned OwnUserObjects();
// The system's count, or under Wine the live slots of the handle table.
unsigned OwnHandles();

// The message a form answers with OwnCount(wParam) once AnswerCountQueries(true) was called
// (test runs only: a normal run leaves the message to DefWindowProc, which answers 0).
UINT CountQueryMessage();
void AnswerCountQueries(bool on);
// Whether msg is such a query and it is answered; then *result is the count.
bool AnswerCountQuery(UINT msg, WPARAM which, LRESULT* result);

}  // namespace jc
