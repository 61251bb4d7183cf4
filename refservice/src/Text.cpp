/*
 * Converts byte strings between hex, UTF-8 and other code pages, and searches GBK text. Bad input
 * to HexDecode or Convert gives an empty optional, while ToGbk throws, since its fixed texts are
 * expected to convert. FindGbk steps by whole characters and Between relies on it for both
 * markers.
 */
#include "Text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace jc::ref {

std::string HexEncode(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, because a negative char would shift to a negative index; 0xb5 gives 'b' then '5'.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string HexPayload(std::string_view bytes) { return bytes.empty() ? "-" : HexEncode(bytes); }

static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> HexDecode(std::string_view hex) {
    // Must come before the length check, which would refuse this single character as odd.
    if (hex == "-") return std::string();
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::optional<std::string> Convert(std::string_view text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::vector<char> in(text.begin(), text.end());
    // Room for four bytes per input byte and some spare; if that were too little, iconv would fail
    // and nothing is returned.
    std::string out(text.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    // Keeps only what was written: "abc" gets 28 bytes, 25 are left over, 3 remain.
    out.resize(out.size() - outLeft);
    return out;
}

std::string ToGbk(std::string_view utf8) {
    auto gbk = Convert(utf8, "GBK", "UTF-8");
    if (!gbk) throw std::logic_error("text has no GBK form: " + std::string(utf8));
    return *gbk;
}

size_t FindGbk(std::string_view text, std::string_view needle, size_t from) {
    if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
    size_t i = from;
    while (i < text.size()) {
        if (text.size() - i >= needle.size() && text.compare(i, needle.size(), needle) == 0) return i;
        // In the bytes b0 61 61, a search for "a" jumps from 0 to 2 and so skips the 61 that
        // belongs to the first character. A lone lead byte at the end moves i past the size, which
        // ends the loop.
        i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
    }
    return std::string_view::npos;
}

std::optional<std::string> Between(std::string_view text, std::string_view start, std::string_view end) {
    size_t s = FindGbk(text, start);
    if (s == std::string_view::npos) return std::nullopt;
    // The end marker is sought only after the start marker, so both may be the same text. For
    // "k=5;" with "k=" and ";", s is 2, e is 3 and the result is "5".
    s += start.size();
    size_t e = FindGbk(text, end, s);
    if (e == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(s, e - s));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Folds A to Z alone, whatever the locale; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace jc::ref
