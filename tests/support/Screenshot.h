// Screenshots the tests save beside the test program, for people to look at and for
// before/after comparisons (scripts/png-diff).
#pragma once
#include <windows.h>

#include <string>

namespace jc::test {

// Saves the window's client area as a PNG beside the test program; returns the path (GBK).
std::string SaveScreenshot(HWND window, const std::string& fileName);
// Saves the whole screen the same way.
std::string SaveScreenScreenshot(const std::string& fileName);

}  // namespace jc::test
