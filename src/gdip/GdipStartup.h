// GDI+ start-up and shut-down. GDI+ is shut down at most once per start-up.
#pragma once
#include <cstdint>

namespace jc {

// The token of the running GDI+ session; 0 when GDI+ is not started.
extern uintptr_t GdipSessionToken;

// Starts GDI+ (version 1 unless one is given; no debug callback; background thread and
// external codecs not suppressed), keeps the token in GdipSessionToken and returns it.
uintptr_t GdipStartup(const uint32_t* version = nullptr);
// Shuts down the session of token (GdipSessionToken when none is given). A token that has
// already been shut down, or 0, does nothing.
void GdipShutdown(const uintptr_t* token = nullptr);
// Number of GdiplusShutdown calls made so far (for tests of the at-most-once rule).
int GdipShutdownCallCount();

}  // namespace jc
