// The text between a start and an end marker. Every field of the service protocol and of the
// settings files is cut out with these two routines.
//
// Texts are GBK bytes. Searching walks the text character by character (a byte of 0x80 or
// above begins a two-byte character), so a marker matches only where a character begins,
// never at the second byte of a two-byte character. The first match wins.
//
// A marker may hold the placeholder "#引号" (GBK bytes), which stands for one double quote;
// the replacement is written back into the caller's marker variables.
#pragma once
#include <cstddef>
#include <string>

namespace jc {

// The placeholder "#引号" as GBK bytes (this file also builds without the GBK literal flag).
extern const char kQuotePlaceholder[];

// startPosition counts from 1 (0 and 1 both mean the first byte) and applies to both searches:
// the start marker is searched in the text, the end marker in the rest after the start marker.
// Unless caseSensitive, ASCII letters compare without regard to case (every byte, the second
// bytes of two-byte characters included). A missing marker gives the empty text.
std::string TextBetween(const std::string& text, std::string& startMarker, std::string& endMarker,
                        int startPosition = 0, bool caseSensitive = false);
// For markers given as literals or temporaries (nothing to write back).
std::string TextBetween(const std::string& text, const std::string& startMarker,
                        const std::string& endMarker, int startPosition = 0, bool caseSensitive = false);

// TextBetween from the first character with exact matching.
std::string FieldBetween(const std::string& text, std::string& startMarker, std::string& endMarker);
std::string FieldBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker);

// Replaces every "#引号" in marker by a double quote (exact match).
void ReplaceQuotePlaceholder(std::string& marker);

// Position (0-based) of the first match of needle in haystack at or after byte offset from,
// considering only offsets where a GBK character begins (the character grid is counted from the
// start of haystack). npos when there is none. An empty needle matches at the first such offset.
size_t FindAtCharacter(const std::string& haystack, const std::string& needle, size_t from, bool caseSensitive);

}  // namespace jc
