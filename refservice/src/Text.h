// Byte-string helpers of the reference service. Every protocol text is GBK bytes held in a
// std::string; this source is UTF-8, so literals go through ToGbk once.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace jc::ref {

// Lower-case hex of every byte; "-" stands for the empty payload on the control line.
std::string HexEncode(std::string_view bytes);
std::string HexPayload(std::string_view bytes);  // HexEncode, but "-" when empty
// Accepts either case and "-" for empty; nothing on odd length or a non-hex digit.
std::optional<std::string> HexDecode(std::string_view hex);

// UTF-8 to a legacy Chinese code page through iconv ("GBK", "GB2312", "BIG5").
// Nothing when a character has no place in the target.
std::optional<std::string> Convert(std::string_view text, const char* to, const char* from);
// For the service's fixed texts: the GBK bytes of a UTF-8 literal.
std::string ToGbk(std::string_view utf8);

// Finds needle in text at a character start at or after from, which must itself be a
// character start: a byte of 0x80 or above begins a two-byte character, so a match never
// starts on a second byte. npos if none.
size_t FindGbk(std::string_view text, std::string_view needle, size_t from = 0);
// Bytes between the first start marker and the next end marker after it; nothing when
// either is missing.
std::optional<std::string> Between(std::string_view text, std::string_view start, std::string_view end);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace jc::ref
