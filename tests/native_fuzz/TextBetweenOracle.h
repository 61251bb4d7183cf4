// A slow, obviously correct model of marker extraction, to compare the real routines with on
// random input: list every character start, then try them in order.
#pragma once
#include <string>
#include <vector>

#include "base/TextBetween.h"

namespace jc::test {

inline std::vector<size_t> CharacterStarts(const std::string& s) {
    std::vector<size_t> starts;
    size_t i = 0;
    while (i < s.size()) {
        starts.push_back(i);
        i += static_cast<unsigned char>(s[i]) >= 0x80 ? 2 : 1;
    }
    starts.push_back(s.size());  // the empty marker may match at the very end
    return starts;
}

inline std::string FoldAll(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

inline size_t ModelFind(const std::string& text, const std::string& marker, size_t from, bool exact) {
    for (size_t at : CharacterStarts(text)) {
        if (at < from || at > text.size() || text.size() - at < marker.size()) continue;
        std::string here = text.substr(at, marker.size());
        if (exact ? here == marker : FoldAll(here) == FoldAll(marker)) return at;
    }
    return std::string::npos;
}

inline std::string ModelReplace(std::string m) {
    const std::string ph = kQuotePlaceholder;
    std::string out;
    for (size_t i = 0; i < m.size();) {
        if (m.compare(i, ph.size(), ph) == 0) {
            out += '"';
            i += ph.size();
        } else {
            out += m[i++];
        }
    }
    return out;
}

inline std::string ModelTextBetween(const std::string& text, std::string start, std::string end, int position,
                                    bool exact) {
    start = ModelReplace(start);
    end = ModelReplace(end);
    size_t from = position > 1 ? static_cast<size_t>(position - 1) : 0;
    size_t s = ModelFind(text, start, from, exact);
    if (s == std::string::npos) return "";
    std::string rest = text.substr(s + start.size());
    size_t e = ModelFind(rest, end, from, exact);
    return e == std::string::npos ? "" : rest.substr(0, e);
}

}  // namespace jc::test
