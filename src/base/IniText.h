// Reading "key=value" settings out of an INI-style text: [sections], ';' or '#' comments,
// blanks around names and values ignored. Unknown keys and malformed lines are skipped.
#pragma once
#include <map>
#include <string>

namespace jc {

class IniText {
public:
    explicit IniText(const std::string& text);
    // The value of key in section (names compared without case), or fallback.
    std::string Get(const std::string& section, const std::string& key, const std::string& fallback = "") const;
    bool Has(const std::string& section, const std::string& key) const;

private:
    std::map<std::string, std::string> values_;  // "section\nkey" in lower case -> value
};

}  // namespace jc
