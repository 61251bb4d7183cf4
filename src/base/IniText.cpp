/*
 * Parses the whole text once, in the constructor, into one flat map whose key is the lower-cased
 * section, a line feed and the lower-cased name. Lookups fold their arguments the same way, so
 * both sides must keep using Lower. Lines are split at line feeds, so no parsed name can contain
 * the separator. Keys ahead of the first section header are stored under the empty section.
 */
#include "base/IniText.h"

#include <cctype>

namespace jc {

namespace {
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

IniText::IniText(const std::string& text) {
    std::string section;
    size_t pos = 0;
    // A UTF-8 byte-order mark at the start is not part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = Trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // A header without a closing bracket leaves the previous section in force.
            if (close != std::string::npos) section = Lower(Trim(line.substr(1, close - 1)));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string key = Lower(Trim(line.substr(0, eq)));
        if (key.empty()) continue;
        // The split is at the first equals sign, so "a=b=c" stores "b=c" under "a"; a repeated key
        // keeps its last value.
        values_[section + "\n" + key] = Trim(line.substr(eq + 1));
    }
}

std::string IniText::Get(const std::string& section, const std::string& key, const std::string& fallback) const {
    auto it = values_.find(Lower(section) + "\n" + Lower(key));
    return it == values_.end() ? fallback : it->second;
}

bool IniText::Has(const std::string& section, const std::string& key) const {
    return values_.count(Lower(section) + "\n" + Lower(key)) != 0;
}

}  // namespace jc
