// The toolkit's system operations. Effects a test must never trigger for real (open URL,
// shortcut, shutdown, run program, the clock) go through the seam (win/Seam.h).
#pragma once
#include <string>

#include "win/Seam.h"

namespace jc {

bool OpenUrl(const std::string& url);
// ".lnk" is added when the name has no dot. The shortcut shows its target normally.
bool CreateShortcut(const std::string& name, const std::string& target);
bool ShutdownSystem(int mode, bool forced);
bool RunProgram(const std::string& commandLine, bool wait, int showMode);

bool ReadFileBytes(const std::string& path, std::string& bytes);
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool DeleteFileAt(const std::string& path);
bool FileExists(const std::string& path);
std::string EnvironmentVariable(const std::string& name);
// This program's file name ("jichuan.exe") and the folder it runs from (no trailing '\').
std::string ExecutableName();
std::string RunDirectory();

LocalTime CurrentTime();
int CurrentHour();
int CurrentMinute();

}  // namespace jc
