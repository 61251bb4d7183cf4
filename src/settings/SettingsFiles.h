// The settings window's files, its start-up shortcut and its shutdown time: where they live and
// how they are written. Paths and texts are GBK.
#pragma once
#include <string>

namespace jc {

// Where a settings file is written first: the configured path when its folder exists,
// otherwise its fallback file, so that a machine without the configured drive keeps its settings.
std::string SettingsFileLocation(const std::string& configured);
// The fallback file: the same name in the program's folder under the user's application data
// (created when missing); "" when the system names no such folder.
std::string FallbackSettingsFile(const std::string& configured);
// The program's folder under the user's application data ("" when the system names none).
std::string AppDataFolder();

// The whole file, "" when it is missing or unreadable. The fallback file, when there is one,
// holds the last save that the configured place did not take.
std::string ReadSettingsFile(const std::string& configured);
// Writes the bytes as the whole file: first to a temporary file beside it, which then replaces
// the old one, so that a failed write never leaves half a file. When the first place takes no
// write, for whatever reason, the fallback file is written instead. False when nothing was
// written.
bool WriteSettingsFile(const std::string& configured, const std::string& bytes);

// Writes bytes whole to path through a temporary file in the same folder.
bool ReplaceFileWhole(const std::string& path, const std::string& bytes);

// Where the start-up shortcut goes: the configured path (with ".lnk" added when it does not end
// so), or "霁川tv.lnk" in the current user's Startup folder.
std::string StartupShortcutLocation(const std::string& configured);

// The shutdown time chosen in the two combo boxes, as numbers: an hour 0-23 and a minute 0-59
// written in plain decimal digits. False when either text is no such number.
bool ParseShutdownTime(const std::string& hourText, const std::string& minuteText, int& hour, int& minute);

// The clock's caption: hour and minute in decimal without padding or separator (9:05 is "95").
std::string ClockText(int hour, int minute);

}  // namespace jc
