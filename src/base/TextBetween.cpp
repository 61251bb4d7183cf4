/*
 * Cuts the text between two markers out of GBK bytes. TextBetween first resolves the quote
 * placeholders in both markers, then has FindAtCharacter look for the start marker in the text and
 * for the end marker in what follows it. FindAtCharacter steps by whole characters and compares
 * with MatchesAt. FieldBetween is the same path with exact case.
 */
#include "base/TextBetween.h"

namespace jc {

const char kQuotePlaceholder[] = "#\xD2\xFD\xBA\xC5";

namespace {

unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

bool MatchesAt(const std::string& haystack, size_t at, const std::string& needle, bool caseSensitive) {
    // Needs at <= haystack.size(), or the unsigned difference wraps; FindAtCharacter keeps to this
    // because CharLength is clipped at the end.
    if (needle.size() > haystack.size() - at) return false;
    for (size_t k = 0; k < needle.size(); ++k) {
        auto a = static_cast<unsigned char>(haystack[at + k]);
        auto b = static_cast<unsigned char>(needle[k]);
        if (a != b && (caseSensitive || FoldAscii(a) != FoldAscii(b))) return false;
    }
    return true;
}

// Length of the character that begins at i: two bytes for a lead byte, clipped at the end of
// the text so that a lone lead byte at the very end stands for itself.
size_t CharLength(const std::string& s, size_t i) {
    return static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
}

// Position 5 becomes offset 4; negative positions count as the start.
size_t StartOffset(int startPosition) { return startPosition > 1 ? static_cast<size_t>(startPosition) - 1 : 0; }

}  // namespace

void ReplaceQuotePlaceholder(std::string& marker) {
    const std::string placeholder = kQuotePlaceholder;
    size_t at = 0;
    while ((at = marker.find(placeholder, at)) != std::string::npos) {
        marker.replace(at, placeholder.size(), 1, '"');
        // Steps past the quote just written, so it is not searched again.
        ++at;
    }
}

size_t FindAtCharacter(const std::string& haystack, const std::string& needle, size_t from, bool caseSensitive) {
    if (from > haystack.size()) return std::string::npos;
    // Walks from the start to stay on the character grid: if from is the second byte of a
    // character, the search begins at the next one.
    size_t i = 0;
    while (i < from) i += CharLength(haystack, i);
    for (;;) {
        if (MatchesAt(haystack, i, needle, caseSensitive)) return i;
        // Checked after the match, so an empty needle can still match at the very end.
        if (i >= haystack.size()) return std::string::npos;
        i += CharLength(haystack, i);
    }
}

std::string TextBetween(const std::string& text, std::string& startMarker, std::string& endMarker,
                        int startPosition, bool caseSensitive) {
    ReplaceQuotePlaceholder(startMarker);
    ReplaceQuotePlaceholder(endMarker);
    // The offset is used twice: with startPosition 3, the first two bytes after the start marker
    // are also skipped in the search for the end marker.
    const size_t from = StartOffset(startPosition);
    size_t start = FindAtCharacter(text, startMarker, from, caseSensitive);
    if (start == std::string::npos) return {};
    // The marker's size is taken after the placeholder was replaced. For "a=[x];" with "[" and
    // "]", start is 2, rest is "x];", end is 1 and the result "x".
    std::string rest = text.substr(start + startMarker.size());
    size_t end = FindAtCharacter(rest, endMarker, from, caseSensitive);
    if (end == std::string::npos) return {};
    return rest.substr(0, end);
}

std::string TextBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker,
                        int startPosition, bool caseSensitive) {
    // The copies are modifiable, so the call below picks the overload that writes back, not this
    // one again.
    std::string s = startMarker, e = endMarker;
    return TextBetween(text, s, e, startPosition, caseSensitive);
}

std::string FieldBetween(const std::string& text, std::string& startMarker, std::string& endMarker) {
    return TextBetween(text, startMarker, endMarker, 0, true);
}

std::string FieldBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker) {
    std::string s = startMarker, e = endMarker;
    return FieldBetween(text, s, e);
}

}  // namespace jc
