// libFuzzer entry (scripts/fuzz): any bytes as the text of a settings file. client.ini is read
// through IniText; the window's own file through its two markers. Values never carry a line
// break or the blanks around them, names compare without case, a missing key gives the fallback,
// and the marker reading agrees with the model.
#ifdef JC_LIBFUZZER
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "TextBetweenOracle.h"
#include "base/IniText.h"

namespace {

const char* const kDeploymentKeys[] = {"ServiceHost",     "IpLocationHost", "VendorWebServer",
                                       "PartnerWebServer", "SupportContact", "UserGroup",
                                       "SettingsFile1",   "SettingsFile2",  "StartupShortcut"};
const char kFallback[] = "\x01 not there";

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

void CheckKey(const jc::IniText& ini, const std::string& text, const std::string& section, const std::string& key) {
    const std::string v = ini.Get(section, key, kFallback);
    JC_FUZZ_CHECK((v == kFallback) != ini.Has(section, key) || text.find(kFallback) != std::string::npos);
    JC_FUZZ_CHECK(ini.Get(Upper(section), Upper(key), kFallback) == v);
    if (!ini.Has(section, key)) return;
    JC_FUZZ_CHECK(v.find('\n') == std::string::npos);
    if (!v.empty()) {
        for (char edge : {v.front(), v.back()}) JC_FUZZ_CHECK(edge != ' ' && edge != '\t' && edge != '\r');
        JC_FUZZ_CHECK(text.find(v) != std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const jc::IniText ini(text);
    for (const char* key : kDeploymentKeys) CheckKey(ini, text, "deployment", key);
    // A section and key named by the input itself, so that lookups of what the text holds are tried too.
    const size_t eq = text.find('='), open = text.find('['), close = text.find(']');
    if (eq != std::string::npos) {
        const std::string section =
            open != std::string::npos && close != std::string::npos && open < close ? text.substr(open + 1, close - open - 1)
                                                                                    : std::string();
        const size_t lineStart = text.rfind('\n', eq);
        CheckKey(ini, text, section, text.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                                 eq - (lineStart == std::string::npos ? 0 : lineStart + 1)));
    }

    // The window-on-top switch sits between "最全" and "顶置" (GBK).
    const std::string start = "\xd7\xee\xc8\xab", end = "\xb6\xa5\xd6\xc3";
    JC_FUZZ_CHECK(jc::TextBetween(text, start, end) == jc::test::ModelTextBetween(text, start, end, 0, false));
    return 0;
}
#endif
