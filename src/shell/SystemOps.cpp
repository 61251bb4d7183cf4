/*
 * Gives the program its system operations with GBK strings on the outside. Opening URLs,
 * shortcuts, shutdown, running programs and the clock are passed to CurrentSeam(), so a substitute
 * can take their place. File, environment and module path calls go straight to Windows, with paths
 * and names widened by Wide and text results brought back by Gbk.
 */
#include "shell/SystemOps.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "win/FileBytes.h"
#include "win/Gbk.h"

namespace jc {

namespace {

// The file-name part of a path: what follows the last backslash or slash, looked for among
// characters, not bytes: a GBK character may end in the byte 0x5C ("乗" is 81 5C).
std::string FileNamePart(const std::string& path) {
    const std::wstring w = Wide(path);
    const size_t slash = w.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : Gbk(w.substr(slash + 1));
}

std::wstring ModulePath() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::wstring();
        // A result equal to the buffer size means the path was cut off, so only a smaller one is
        // accepted; otherwise the buffer doubles, from 260 to 520 and so on.
        if (n < buf.size()) return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

bool OpenUrl(const std::string& url) { return CurrentSeam().OpenUrl(url); }

bool CreateShortcut(const std::string& name, const std::string& target) {
    std::string link = name;
    // Only the last path part is searched: "C:\a.b\tool" gets ".lnk", while "tool v1.2" has a dot
    // already and stays as it is.
    if (FileNamePart(link).find('.') == std::string::npos) link += ".lnk";
    return CurrentSeam().CreateShortcut(link, target);
}

bool ShutdownSystem(int mode, bool forced) { return CurrentSeam().ShutdownSystem(mode, forced); }

bool RunProgram(const std::string& commandLine, bool wait, int showMode) {
    return CurrentSeam().RunProgram(commandLine, wait, showMode);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) { return ReadWholeFile(Wide(path), bytes); }

std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    // The result is dropped here; a caller that must tell a failed read from an empty file needs
    // the overload above.
    ReadFileBytes(path, bytes);
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS empties an existing file before the write, so a write that fails midway does
    // not leave the old content.
    const OwnedHandle f = OwnedHandle::FromFile(
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return f && WriteAll(f.Get(), bytes);
}

bool DeleteFileAt(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    // A folder has attributes too, so this is also true for a directory.
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string EnvironmentVariable(const std::string& name) {
    std::wstring wname = Wide(name);
    // The size asked for here counts the terminator, the second call's result does not: for "abc"
    // n is 4, then 3, and the resize drops the extra character.
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return std::string();
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), &value[0], n);
    value.resize(n);
    return Gbk(value);
}

std::string ExecutableName() {
    std::wstring path = ModulePath();
    size_t slash = path.find_last_of(L"\\/");
    return Gbk(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

std::string RunDirectory() {
    std::wstring path = ModulePath();
    size_t slash = path.find_last_of(L"\\/");
    // "C:\app\x.exe" gives "C:\app"; a program in the root of a drive gives "C:" alone.
    return Gbk(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
}

LocalTime CurrentTime() { return CurrentSeam().Now(); }
int CurrentHour() { return CurrentSeam().Now().hour; }
int CurrentMinute() { return CurrentSeam().Now().minute; }

}  // namespace jc
