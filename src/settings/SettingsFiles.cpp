#include "settings/SettingsFiles.h"

#include <windows.h>
#include <shlobj.h>

#include "shell/SystemOps.h"
#include "win/Gbk.h"

namespace jc {

namespace {

// Where the last separator stands, counted in characters: a GBK character may end in the byte
// 0x5C ("乗" is 81 5C), so the bytes cannot be searched for a backslash.
std::wstring::size_type LastSeparator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

// The folder part of a path ("" when it has none).
std::string FolderPart(const std::string& path) {
    const std::wstring w = Wide(path);
    const auto slash = LastSeparator(w);
    return slash == std::wstring::npos ? std::string() : Gbk(w.substr(0, slash));
}

std::string NamePart(const std::string& path) {
    const std::wstring w = Wide(path);
    const auto slash = LastSeparator(w);
    return slash == std::wstring::npos ? path : Gbk(w.substr(slash + 1));
}

bool IsFolder(const std::string& path) {
    // "D:" alone names the drive's current folder; its root is what counts.
    std::wstring w = Wide(path.size() == 2 && path[1] == ':' ? path + "\\" : path);
    const DWORD a = GetFileAttributesW(w.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
    return Gbk(path);
}

bool Digits(const std::string& s, int maxValue, int& value) {
    if (s.empty() || s.size() > 2) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > maxValue) return false;
    value = v;
    return true;
}

}  // namespace

std::string AppDataFolder() {
    const std::string base = ShellFolder(CSIDL_APPDATA);
    if (base.empty()) return "";
    const std::string folder = base + "\\霁川在线直播";
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    return folder;
}

std::string SettingsFileLocation(const std::string& configured) {
    const std::string folder = FolderPart(configured);
    if (folder.empty() || IsFolder(folder)) return configured;
    const std::string fallback = FallbackSettingsFile(configured);
    return fallback.empty() ? configured : fallback;
}

std::string FallbackSettingsFile(const std::string& configured) {
    const std::string folder = AppDataFolder();
    return folder.empty() ? std::string() : folder + "\\" + NamePart(configured);
}

std::string ReadSettingsFile(const std::string& configured) {
    // A copy in the fallback folder is there only because the last save could not write the
    // configured place (a successful save there removes it), so it is the newer of the two.
    const std::string fallback = FallbackSettingsFile(configured);
    if (!fallback.empty() && FileExists(fallback)) return ReadFileBytes(fallback);
    return ReadFileBytes(SettingsFileLocation(configured));
}

bool WriteSettingsFile(const std::string& configured, const std::string& bytes) {
    const std::string first = SettingsFileLocation(configured);
    const std::string fallback = FallbackSettingsFile(configured);
    if (ReplaceFileWhole(first, bytes)) {
        if (!fallback.empty() && fallback != first) DeleteFileAt(fallback);
        return true;
    }
    // A drive that is there but takes no writes (a card reader without a card, a disc) keeps
    // the settings in the fallback folder, as a missing drive does.
    return !fallback.empty() && fallback != first && ReplaceFileWhole(fallback, bytes);
}

bool ReplaceFileWhole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".new";
    if (!WriteFileBytes(temporary, bytes)) {
        DeleteFileAt(temporary);
        return false;
    }
    if (!MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileAt(temporary);
        return false;
    }
    return true;
}

std::string StartupShortcutLocation(const std::string& configured) {
    if (!configured.empty()) {
        // The shell keeps a shortcut only under a ".lnk" name: the name is given it here, so
        // that the shortcut made and the one removed later are the same file.
        const std::wstring w = Wide(configured);
        const std::wstring tail = w.size() >= 4 ? w.substr(w.size() - 4) : std::wstring();
        return _wcsicmp(tail.c_str(), L".lnk") == 0 ? configured : configured + ".lnk";
    }
    const std::string startup = ShellFolder(CSIDL_STARTUP);
    return startup.empty() ? std::string() : startup + "\\霁川tv.lnk";
}

bool ParseShutdownTime(const std::string& hourText, const std::string& minuteText, int& hour, int& minute) {
    int h = 0, m = 0;
    if (!Digits(hourText, 23, h) || !Digits(minuteText, 59, m)) return false;
    hour = h;
    minute = m;
    return true;
}

std::string ClockText(int hour, int minute) { return std::to_string(hour) + std::to_string(minute); }

}  // namespace jc
