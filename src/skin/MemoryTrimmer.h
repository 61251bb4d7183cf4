// Trims the process's working set when the application loses activation, so that a client
// idling in the background holds as little physical memory as possible. The operating system
// is asked directly; no tool is written to or run from the Windows directory.
#pragma once

namespace jc {

// The thread routine: empties this process's working set, then ends.
unsigned long __stdcall TrimMemory(void* unused);
// Starts TrimMemory on a new thread (SHCreateThread, no data, flags 0, no callback).
bool StartMemoryTrimmer();
// Counts for tests: threads started, and trims finished (successful or not).
int TrimmerStartCount();
int TrimmerRunCount();

}  // namespace jc
