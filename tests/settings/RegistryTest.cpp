// The registry helpers on a throwaway key under HKEY_CURRENT_USER (of the test prefix), and
// the navigation-sound switch on a copy of the "Navigating" key there.
#include <gtest/gtest.h>
#include <windows.h>
#include <urlmon.h>

#include <string>
#include <vector>

#include "settings/Registry.h"
#include "win/Gbk.h"

namespace jc {
namespace {

// Checks the registry helpers against the real registry, with the platform's own calls on the
// other side: values set by the API are read through the helpers, and values written by a helper
// are read back by the API. The fixture gives each test an empty key named after the process id
// and deletes it with everything below it afterwards. The helpers take the root name as part of
// the path while the direct calls take only the part below the root, so the fixture keeps both
// forms. The navigation sound test works outside the fixture on the real key and removes what it
// added there.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

class Registry : public ::testing::Test {
protected:
    // Clears the key first, because an aborted run under the same process id would leave its
    // values behind. If the key cannot be created, the fatal check here keeps the test body from
    // running.
    void SetUp() override {
        sub_ = "Software\\JichuanTests\\Registry" + std::to_string(GetCurrentProcessId());
        path_ = "HKEY_CURRENT_USER\\" + sub_;
        RegDeleteTreeW(HKEY_CURRENT_USER, Wide(sub_).c_str());
        HKEY k = OpenRegistryKey(path_, true);
        ASSERT_NE(k, nullptr);
        RegCloseKey(k);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Wide(sub_).c_str()); }

    // Sets a value with the platform's own call, bypassing the helpers.
    void Put(const std::string& name, DWORD type, const void* data, DWORD size) {
        HKEY k = nullptr;
        // ASSERT returns only from this helper. After a failed open the test is marked as failed
        // but goes on with its next line.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(sub_).c_str(), 0, KEY_SET_VALUE, &k), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(k, Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    void PutText(const std::string& name, const std::string& gbk, DWORD type = REG_SZ) {
        const std::wstring w = Wide(gbk);
        // The size is in bytes and includes the terminating zero: "start.wav" has 9 characters, so
        // (9 + 1) * 2 = 20 bytes.
        Put(name, type, w.c_str(), static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    }
    // The value as the platform reads it back: type and UTF-16 text up to the first zero.
    std::pair<DWORD, std::wstring> Get(const std::string& name) {
        wchar_t buf[512] = {};
        // The query is offered one character less than the zeroed buffer holds, 1022 of 1024
        // bytes, so the text ends in a zero even when the value was stored without one.
        DWORD type = 0, size = sizeof buf - sizeof(wchar_t);
        HKEY k = nullptr;
        RegOpenKeyExW(HKEY_CURRENT_USER, Wide(sub_).c_str(), 0, KEY_QUERY_VALUE, &k);
        const LONG rc = RegQueryValueExW(k, Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(k);
        // The type ~0 stands for "could not be read". It keeps a missing value apart from an
        // existing one whose text is empty.
        return rc == ERROR_SUCCESS ? std::make_pair(type, std::wstring(buf)) : std::make_pair(DWORD(~0u), std::wstring());
    }

    std::string sub_, path_;
};

TEST_F(Registry, ValueTypesAreDescribedByTheirTextAndNumber) {
    EXPECT_EQ(DescribeValueType(path_, ""), "REG_NONE - 字节集，值为：0");  // a key without values
    const DWORD dword = 7;
    const unsigned long long qword = 9;
    const uint8_t blob[] = {1, 2, 3};
    Put("none", REG_NONE, blob, 3);
    PutText("sz", "start.wav");
    PutText("expand", "%SystemRoot%\\Media\\start.wav", REG_EXPAND_SZ);
    Put("binary", REG_BINARY, blob, 3);
    Put("dword", REG_DWORD, &dword, sizeof dword);
    // Ten bytes are five characters: a, zero, b, zero and the literal's own terminator, which is
    // the empty entry that closes the list.
    Put("multi", REG_MULTI_SZ, L"a\0b\0", 10);
    Put("qword", REG_QWORD, &qword, sizeof qword);
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {{"none", "REG_NONE - 字节集，值为：0"},
                 {"sz", "REG_SZ - 字符串值，值为：1"},
                 {"expand", "REG_REG_EXPAND_SZ - 可扩充字符串值，值为：2"},
                 {"binary", "REG_BINARY - 二进制，值为：3"},
                 {"dword", "REG_DWORD - DWORD，值为：4"},
                 {"multi", "REG_MULTI_SZ - 多字符串值，值为：7"},
                 {"qword", ""},           // outside the table
                 {"missing", ""}};        // not among the key's values
    for (const auto& c : cases) EXPECT_EQ(DescribeValueType(path_, c.name), c.expected) << c.name;
    // The type number follows the last full-width colon, so cutting there gives "2" for an
    // expandable string. A text without that colon gives an empty result, not the whole text.
    EXPECT_EQ(TextAfterLast(DescribeValueType(path_, "expand"), "："), "2");
    EXPECT_EQ(TextAfterLast("a：b：c", "："), "c");
    EXPECT_EQ(TextAfterLast("abc", "："), "");
}

TEST_F(Registry, TextValuesTravelAsGbkAndAreStoredWithTheirTerminator) {
    PutText("", "C:\\媒体\\开始.wav");
    unsigned long type = 0;
    // The bytes read for a text value carry no terminator: one left at the end would make this
    // string longer than the literal and the comparison would fail.
    EXPECT_EQ(Text(ReadRegistryValue(path_, "", type)), "C:\\媒体\\开始.wav");
    EXPECT_EQ(type, static_cast<unsigned long>(REG_SZ));

    ASSERT_TRUE(WriteRegistryValue(path_, "name", Bytes("霁川.wav"), REG_SZ));
    EXPECT_EQ(Get("name"), std::make_pair(DWORD(REG_SZ), Wide("霁川.wav")));
    // A leading zero and 0xFF would not survive being treated as text, so this shows that binary
    // data passes through both helpers unchanged.
    const uint8_t raw[] = {0, 0xFF, 7};
    ASSERT_TRUE(WriteRegistryValue(path_, "raw", std::vector<uint8_t>(raw, raw + 3), REG_BINARY));
    EXPECT_EQ(ReadRegistryValue(path_, "raw", type), std::vector<uint8_t>(raw, raw + 3));
    EXPECT_EQ(type, static_cast<unsigned long>(REG_BINARY));
    // Failures are quiet: nothing read, nothing written.
    EXPECT_TRUE(ReadRegistryValue(path_, "missing", type).empty());
    EXPECT_TRUE(ReadRegistryValue(path_ + "\\nokey", "", type).empty());
    EXPECT_FALSE(WriteRegistryValue(path_ + "\\nokey", "", Bytes("x"), REG_SZ));
}

TEST_F(Registry, OnlyTheFourLongRootNamesOpenAKey) {
    const std::string tail = sub_;
    for (const char* root : {"HKCU", "hkey_current_user", "HKEY_CURRENT", ""}) {
        EXPECT_EQ(OpenRegistryKey(std::string(root) + "\\" + tail), nullptr) << root;
        EXPECT_FALSE(WriteRegistryValue(std::string(root) + "\\" + tail, "v", Bytes("x"), REG_SZ)) << root;
    }
    // None of the refused writes may have landed under HKEY_CURRENT_USER by some fallback, so the
    // value must still be missing there.
    EXPECT_EQ(Get("v").first, ~0u);
    HKEY k = OpenRegistryKey("HKEY_CURRENT_USER\\" + tail);
    EXPECT_NE(k, nullptr);
    RegCloseKey(k);
    // Without the second argument that SetUp passes, a missing path gives a null handle and no new
    // key.
    EXPECT_EQ(OpenRegistryKey(path_ + "\\not\\there"), nullptr);
}

TEST_F(Registry, NavigationSoundSwitchAppendsAndRemovesTheOne) {
    struct Case {
        const char* value;
        DWORD type;
        bool on;
        // What SetNavigationSoundSwitch returns: true only where the stored text really becomes
        // another one. Switching on a text that already ends in the 1 gives false and does not
        // append a second.
        bool changed;
        const char* after;
    } cases[] = {
        {"C:\\WINDOWS\\Media\\start.wav", REG_SZ, true, true, "C:\\WINDOWS\\Media\\start.wav1"},
        {"C:\\WINDOWS\\Media\\start.wav1", REG_SZ, true, false, "C:\\WINDOWS\\Media\\start.wav1"},  // again: harmless
        {"C:\\WINDOWS\\Media\\start.wav1", REG_SZ, false, true, "C:\\WINDOWS\\Media\\start.wav"},
        {"C:\\WINDOWS\\Media\\start.wav", REG_SZ, false, false, "C:\\WINDOWS\\Media\\start.wav"},
        {"%SystemRoot%\\媒体\\开始.wav", REG_EXPAND_SZ, true, true, "%SystemRoot%\\媒体\\开始.wav1"},
        {"   ", REG_SZ, true, false, "   "},  // blanks only
        {"", REG_SZ, true, false, ""},
    };
    for (const Case& c : cases) {
        PutText("", c.value, c.type);
        EXPECT_EQ(SetNavigationSoundSwitch(c.on, path_), c.changed) << c.value << " on=" << c.on;
        // The type is compared along with the text: an expandable string has to stay
        // REG_EXPAND_SZ, with %SystemRoot% still written out as a variable.
        EXPECT_EQ(Get(""), std::make_pair(c.type, Wide(c.after))) << c.value << " on=" << c.on;
    }
    EXPECT_FALSE(SetNavigationSoundSwitch(true, path_ + "\\missing"));
    EXPECT_FALSE(SetNavigationSoundSwitch(true, "HKCU\\" + sub_));
}

TEST_F(Registry, EveryKeyOpenedIsClosed) {
    PutText("", "start.wav");
    // Windows and Wine hand out the lowest free handle slot, so a fresh handle after the rounds
    // sits where it sat before unless keys stayed open (200 rounds would push it 200 slots on).
    auto freshHandle = [] {
        HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        CloseHandle(h);
        // Handle values are multiples of four, so the division gives the slot number: handle 0x90
        // is slot 36.
        return reinterpret_cast<uintptr_t>(h) / 4;
    };
    auto round = [&] {
        unsigned long type = 0;
        DescribeValueType(path_, "");
        ReadRegistryValue(path_, "", type);
        WriteRegistryValue(path_, "w", Bytes("x"), REG_SZ);
        // On and then off takes "start.wav" to "start.wav1" and back, so each round begins with
        // the same value and goes through the writing path twice.
        SetNavigationSoundSwitch(true, path_);
        SetNavigationSoundSwitch(false, path_);
        ReadRegistryValue(path_ + "\\missing", "", type);
    };
    // One round runs before the first measurement, so that handles the process opens once and then
    // keeps do not count as leaked.
    round();
    const uintptr_t before = freshHandle();
    for (int i = 0; i < 200; ++i) round();
    const uintptr_t after = freshHandle();
    // The slots are unsigned, so a lower second slot is taken as 0 and does not wrap to a huge
    // number. The limit of 50 leaves room for unrelated handles, yet a single key left open per
    // round exceeds it.
    EXPECT_LT(after > before ? after - before : 0, 50u) << "handle slot " << before << " then " << after;
}

// The panes are silenced for this process only: the feature is on here and the user's own
// "Navigating" sound is what it was. A prefix without a sound scheme gets one for the test
// (and loses it again), so that there is a sound to lose.
TEST(NavigationSound, SilencedForThisProcessWithoutTouchingTheSoundScheme) {
    // Must name the same key as kNavigationSoundKey, without the root. If the two differ, the
    // sound written below does not read back and the test stops there.
    const std::wstring sub = L"AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current";
    unsigned long type = 0;
    std::vector<uint8_t> before = ReadRegistryValue(kNavigationSoundKey, "", type);
    // The first key on the way that is missing: the test removes it (and what is below) again.
    std::wstring firstMissing;
    // Tries ever longer paths: "AppEvents", then "AppEvents\Schemes" and so on. In the last round
    // find gives npos, substr takes the whole path, and the loop ends whether or not that key
    // exists.
    for (size_t at = 0; firstMissing.empty() && at != std::wstring::npos;) {
        at = sub.find(L'\\', at + 1);
        const std::wstring key = sub.substr(0, at);
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS)
            RegCloseKey(k);
        else
            firstMissing = key;
    }
    const bool written = before.empty();
    if (written) {
        const std::wstring sound = L"C:\\霁川\\navigating.wav";
        HKEY k = nullptr;
        // This call creates every missing key along the path, so the first missing one had to be
        // found before it.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(sound.c_str()),
                                 static_cast<DWORD>((sound.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(k);
        before = ReadRegistryValue(kNavigationSoundKey, "", type);
        ASSERT_GT(before.size(), 1u) << "the sound written for the test reads back";
    }

    EXPECT_TRUE(SilenceNavigationSoundsForThisProcess());
    EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_DISABLE_NAVIGATION_SOUNDS, GET_FEATURE_FROM_PROCESS), S_OK);
    EXPECT_EQ(ReadRegistryValue(kNavigationSoundKey, "", type), before);

    if (written) {
        // With all keys there beforehand, only the default value is taken away again. Otherwise
        // the tree goes from the first missing key down: if Navigating was missing but Explorer
        // was not, Navigating and its .Current go and Explorer stays.
        if (firstMissing.empty()) {
            HKEY k = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
                RegDeleteValueW(k, nullptr);
                RegCloseKey(k);
            }
        } else {
            RegDeleteTreeW(HKEY_CURRENT_USER, firstMissing.c_str());
        }
    }
}

// The document-mode request on a throwaway feature key and policy key: a table of what is
// there before and what must be there after.
TEST_F(Registry, BrowserEmulationIsRequestedForThisExecutableOnlyAndNeverOverAnExistingOrPolicyValue) {
    const std::string feature = path_ + "\\FEATURE_BROWSER_EMULATION", policy = path_ + "\\Policy";
    auto dword = [](const std::string& key, const std::string& name) -> long long {
        unsigned long type = 0;
        const std::vector<uint8_t> v = ReadRegistryValue(key, name, type);
        if (v.size() != 4 || type != REG_DWORD) return -1;
        // Puts the little-endian bytes together: F9 2A 00 00 becomes 0x2AF9, which is 11001. The
        // top byte is widened before its shift, so a value of 0x80000000 or more stays positive
        // and cannot be taken for the -1 of a missing value.
        return v[0] | v[1] << 8 | v[2] << 16 | static_cast<long long>(v[3]) << 24;
    };
    auto put = [](const std::string& key, const std::string& name, DWORD value) {
        HKEY k = OpenRegistryKey(key, true);
        ASSERT_NE(k, nullptr);
        RegSetValueExW(k, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(k);
    };
    const struct {
        const char* label;
        long long userBefore, policyBefore;  // -1: no value
        bool written;
        long long userAfter;
    } cases[] = {
        {"nothing there: 11001 written", -1, -1, true, 11001},
        {"the user's own value stays", 8000, -1, false, 8000},
        {"a policy value for the program: nothing written", -1, 10001, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both keys go before each row, since a value left by the row before would count as the
        // user's own or as a policy.
        RegDeleteTreeW(HKEY_CURRENT_USER, Wide(sub_ + "\\FEATURE_BROWSER_EMULATION").c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, Wide(sub_ + "\\Policy").c_str());
        // This also creates the feature key, so the rows never meet a missing one. That case is
        // tried separately after the loop.
        put(feature, "other.exe", 7000);
        if (c.userBefore >= 0) put(feature, "jichuan.exe", static_cast<DWORD>(c.userBefore));
        if (c.policyBefore >= 0) put(policy, "jichuan.exe", static_cast<DWORD>(c.policyBefore));
        EXPECT_EQ(RequestBrowserEmulation("jichuan.exe", feature, {policy}), c.written);
        EXPECT_EQ(dword(feature, "jichuan.exe"), c.userAfter);
        EXPECT_EQ(dword(feature, "other.exe"), 7000);  // another program's value is not touched
        // The policy key may only be read: its value stays as it was, and where there was none,
        // none may appear.
        EXPECT_EQ(dword(policy, "jichuan.exe"), c.policyBefore);
    }
    // The key itself is created when missing.
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(sub_ + "\\FEATURE_BROWSER_EMULATION").c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(sub_ + "\\Policy").c_str());
    EXPECT_TRUE(RequestBrowserEmulation("jichuan.exe", feature, {policy}));
    EXPECT_EQ(dword(feature, "jichuan.exe"), kInternetExplorer11Mode);
}

}  // namespace
}  // namespace jc
