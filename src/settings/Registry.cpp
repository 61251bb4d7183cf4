/*
 * Turns textual key paths into open registry handles and moves values through them, converting
 * text between the registry's UTF-16 and the callers' GBK. Each helper opens its own key and
 * closes it again, so no handle is shared between calls. The sound switch is built on these
 * helpers: it reads the default value, adds or removes a final "1" and writes the result back with
 * the type it had. The browser mode request reads the policy keys first and writes only when
 * nothing is set.
 */
#include "settings/Registry.h"

#include <urlmon.h>

#include <algorithm>
#include <cstdlib>

#include "win/Gbk.h"

namespace jc {

const char kNavigationSoundKey[] = "HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current";
const char kBrowserEmulationKey[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
const char* const kBrowserEmulationPolicyKeys[2] = {
    "HKEY_CURRENT_USER\\Software\\Policies\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION",
    "HKEY_LOCAL_MACHINE\\Software\\Policies\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION"};

namespace {

struct Root {
    const char* name;
    HKEY key;
};
// Names are compared exactly, so a short form such as "HKCU" or another letter case finds no root.
const Root kRoots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                           {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                           {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                           {"HKEY_USERS", HKEY_USERS}};

struct TypeText {
    unsigned long type;
    const char* text;
};
// The number is appended directly after the final "：", where SetNavigationSoundSwitch picks it up
// again; a text that ended differently would break that parsing.
constexpr TypeText kTypeTexts[] = {{REG_NONE, "REG_NONE - 字节集，值为："},
                                   {REG_SZ, "REG_SZ - 字符串值，值为："},
                                   {REG_EXPAND_SZ, "REG_REG_EXPAND_SZ - 可扩充字符串值，值为："},
                                   {REG_BINARY, "REG_BINARY - 二进制，值为："},
                                   {REG_DWORD, "REG_DWORD - DWORD，值为："},
                                   {REG_MULTI_SZ, "REG_MULTI_SZ - 多字符串值，值为："}};

bool IsText(unsigned long type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Closes the key when the helper returns, whichever way it returns.
class OpenKey {
public:
    explicit OpenKey(const std::string& path) : key_(OpenRegistryKey(path)) {}
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_;
};

}  // namespace

HKEY OpenRegistryKey(const std::string& path, bool create) {
    const size_t slash = path.find('\\');
    // Without a backslash the whole path is the root name and the subkey stays empty, which names
    // the root itself.
    const std::string rootName = path.substr(0, slash);
    const auto root = std::find_if(std::begin(kRoots), std::end(kRoots),
                                   [&](const Root& r) { return rootName == r.name; });
    if (root == std::end(kRoots)) return nullptr;
    const std::wstring subkey = slash == std::string::npos ? std::wstring() : Wide(path.substr(slash + 1));
    HKEY key = nullptr;
    const LONG rc = create ? RegCreateKeyW(root->key, subkey.c_str(), &key) : RegOpenKeyW(root->key, subkey.c_str(), &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

std::string DescribeValueType(const std::string& path, const std::string& valueName) {
    OpenKey key(path);
    const std::wstring wanted = Wide(valueName);
    long type = 0;
    bool any = false, found = false;
    for (DWORD i = 0; key.get(); ++i) {
        wchar_t name[256];
        // RegEnumValueW overwrites the length with that of the name found, so it has to start at
        // the full buffer size on every turn.
        DWORD nameLength = 256, valueType = 0;
        if (RegEnumValueW(key.get(), i, name, &nameLength, nullptr, &valueType, nullptr, nullptr) != ERROR_SUCCESS) break;
        any = true;
        if (wanted == std::wstring(name, nameLength)) {
            type = static_cast<long>(valueType);
            found = true;
            break;
        }
    }
    // -1 stands for "other values exist, but not this one" and matches no table entry; 0 is
    // REG_NONE, so a key without values is described as that type.
    if (!found) type = any ? -1 : 0;
    for (const TypeText& t : kTypeTexts)
        if (type >= 0 && t.type == static_cast<unsigned long>(type)) return t.text + std::to_string(type);
    return "";
}

std::string TextAfterLast(const std::string& text, const std::string& marker) {
    if (marker.empty()) return "";
    const size_t at = text.rfind(marker);
    return at == std::string::npos ? "" : text.substr(at + marker.size());
}

std::vector<uint8_t> ReadRegistryValue(const std::string& path, const std::string& valueName, unsigned long& type) {
    OpenKey key(path);
    if (!key.get()) return {};
    const std::wstring name = Wide(valueName);
    DWORD size = 0, valueType = 0;
    // The first query only asks for the size, the second fetches the data. The caller's type is
    // assigned after both succeed, so a failure leaves it as it was.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &valueType, nullptr, &size) != ERROR_SUCCESS) return {};
    std::vector<uint8_t> data(size);
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &valueType, data.data(), &size) != ERROR_SUCCESS) return {};
    data.resize(size);
    type = valueType;
    if (!IsText(valueType)) return data;
    // Text values are stored as UTF-16; callers get GBK text without the terminating zero
    // (a multi-string keeps the zeros between its strings).
    std::wstring wide(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    // Only the zeros at the end go: "a\0b\0\0" becomes "a\0b".
    if (valueType == REG_MULTI_SZ) {
        while (!wide.empty() && wide.back() == L'\0') wide.pop_back();
    } else {
        // Data stored without a terminating zero is kept whole, because find then gives npos.
        wide = wide.substr(0, wide.find(L'\0'));
    }
    const std::string gbk = Gbk(wide);
    return std::vector<uint8_t>(gbk.begin(), gbk.end());
}

bool WriteRegistryValue(const std::string& path, const std::string& valueName, const std::vector<uint8_t>& data,
                        unsigned long type) {
    OpenKey key(path);
    if (!key.get()) return false;
    const std::wstring name = Wide(valueName);
    if (!IsText(type))
        return RegSetValueExW(key.get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())) ==
               ERROR_SUCCESS;
    // A text value carries its terminating zero (two for a multi-string), or readers of the
    // value may run past its end.
    std::wstring wide = Wide(std::string(data.begin(), data.end()));
    // The size passed below is in bytes and includes the zeros: "ab" takes 6 bytes as REG_SZ and 8
    // as REG_MULTI_SZ.
    wide.push_back(L'\0');
    if (type == REG_MULTI_SZ) wide.push_back(L'\0');
    return RegSetValueExW(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(wide.data()),
                          static_cast<DWORD>(wide.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetNavigationSoundSwitch(bool on, const std::string& path) {
    // An empty description leaves strtol nothing to parse and gives 0.
    auto typeOfDefault = [&] {
        return static_cast<unsigned long>(std::strtol(TextAfterLast(DescribeValueType(path, ""), "：").c_str(), nullptr, 10));
    };
    unsigned long type = typeOfDefault();
    const std::vector<uint8_t> bytes = ReadRegistryValue(path, "", type);
    const std::string current(bytes.begin(), bytes.end());
    // This also catches an empty or unreadable value, which back() below could not take.
    if (current.find_first_not_of(' ') == std::string::npos) return false;
    const bool switched = current.back() == '1';
    // The last character is the only record of the state, so a repeated call with the same
    // argument changes nothing and no second "1" is added.
    if (on == switched) return false;
    const std::string next = on ? current + "1" : current.substr(0, current.size() - 1);
    // Writing with the value's own type keeps a REG_EXPAND_SZ path expandable.
    return WriteRegistryValue(path, "", std::vector<uint8_t>(next.begin(), next.end()), typeOfDefault());
}

bool RequestBrowserEmulation(const std::string& exeName, const std::string& key,
                             const std::vector<std::string>& policyKeys) {
    // An empty name would address the key's default value instead of a program's entry.
    if (exeName.empty()) return false;
    unsigned long type = 0;
    // Data of whatever type under either policy key ends the request; a missing key or value reads
    // as empty and lets it go on.
    for (const auto& policy : policyKeys)
        if (!ReadRegistryValue(policy, exeName, type).empty()) return false;
    HKEY k = OpenRegistryKey(key, true);
    if (!k) return false;
    const std::wstring name = Wide(exeName);
    // With no buffers passed, the query tests only for existence, so an entry of another type or
    // mode also counts as present.
    const bool present = RegQueryValueExW(k, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    const DWORD mode = kInternetExplorer11Mode;
    const bool written = !present && RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                                                    sizeof mode) == ERROR_SUCCESS;
    // The handle is closed by hand here, since OpenKey opens existing keys only and this one may
    // have to be created.
    RegCloseKey(k);
    return written;
}

bool SilenceNavigationSoundsForThisProcess() {
    // The setting applies to the running process, so unlike the sound switch it leaves nothing to
    // undo afterwards.
    return SUCCEEDED(CoInternetSetFeatureEnabled(FEATURE_DISABLE_NAVIGATION_SOUNDS, SET_FEATURE_ON_PROCESS, TRUE));
}

}  // namespace jc
