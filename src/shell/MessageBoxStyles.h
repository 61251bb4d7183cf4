// The message-box styles the program shows, spelled as their flags. Toolkit::MsgBox adds the
// task-modal bit itself; the seam sees every bit.
#pragma once
#include <windows.h>

namespace jc {

constexpr int kBoxOk = MB_OK;
constexpr int kBoxError = MB_ICONERROR;
constexpr int kBoxInformation = MB_ICONINFORMATION;
constexpr int kBoxTopMost = MB_TOPMOST;
constexpr int kBoxTopMostError = MB_TOPMOST | MB_ICONERROR;
constexpr int kBoxTopMostInformation = MB_TOPMOST | MB_ICONINFORMATION;
// A question asked with the information icon, as the close question and the optional update are.
constexpr int kBoxTopMostInformationYesNo = MB_TOPMOST | MB_ICONINFORMATION | MB_YESNO;

}  // namespace jc
