// Small registry helpers that address keys by full textual paths ("HKEY_CURRENT_USER\…"),
// and the switch that silences the "Navigating" sound of the user's sound scheme.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jc {

// The default value of this key names the sound played when a browser pane loads a page.
extern const char kNavigationSoundKey[];  // "HKEY_CURRENT_USER\AppEvents\…\Navigating\.Current"

// Opens (or, with create, creates) the key of "ROOT\subkey". Only the four long root names
// are known ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"):
// any other root gives nullptr, as does a key that cannot be opened. The caller closes it.
HKEY OpenRegistryKey(const std::string& path, bool create = false);

// "REG_SZ - 字符串值，值为：1" and so on: the text of the named value's type followed by its
// number; "" for a type outside the table. A key without values (or one that cannot be
// opened) describes type 0, and a value name not found among other values gives "".
std::string DescribeValueType(const std::string& path, const std::string& valueName);

// The part of text after the last occurrence of marker; "" when it does not occur.
std::string TextAfterLast(const std::string& text, const std::string& marker);

// The value's data (empty on any failure) and its type. Text values come back as GBK text
// without the terminating zero.
std::vector<uint8_t> ReadRegistryValue(const std::string& path, const std::string& valueName, unsigned long& type);

// Writes the value into an existing key; text values are given as GBK text. True when written.
bool WriteRegistryValue(const std::string& path, const std::string& valueName, const std::vector<uint8_t>& data,
                        unsigned long type);

// On: "start.wav" becomes "start.wav1" (a file that does not exist, so nothing plays); off:
// the "1" goes again. Values that are blank, already switched, or missing are left alone.
// True when the registry was changed.
bool SetNavigationSoundSwitch(bool on, const std::string& path = kNavigationSoundKey);

// Where Internet Explorer's control looks up the document mode of a program's panes (a DWORD
// per executable file name), and the policy keys that override it.
extern const char kBrowserEmulationKey[];
extern const char* const kBrowserEmulationPolicyKeys[2];
constexpr uint32_t kInternetExplorer11Mode = 11001;

// Asks for Internet Explorer 11's document mode for exeName's browser panes: writes the DWORD
// kInternetExplorer11Mode as the value exeName of key (created when missing). A value the
// user already has there, or one a policy key sets for exeName, is left as it is. Must run
// before the first pane is created: the control reads the value once per process. True when
// written.
bool RequestBrowserEmulation(const std::string& exeName, const std::string& key = kBrowserEmulationKey,
                             const std::vector<std::string>& policyKeys = {kBrowserEmulationPolicyKeys[0],
                                                                           kBrowserEmulationPolicyKeys[1]});

// Silences the browser panes' navigation click for this process only, leaving the user's
// sound scheme as it is. True when the browser control took the setting.
bool SilenceNavigationSoundsForThisProcess();

}  // namespace jc
