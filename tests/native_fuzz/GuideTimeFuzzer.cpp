// libFuzzer entry (scripts/fuzz): any bytes as an XMLTV time. A time is read exactly when it is
// an even run of 4 to 14 digits naming a real calendar time, then nothing, a zone name or a
// "+hhmm"/"-hhmm" offset, blanks allowed before it; its value is the one the C library's timegm
// gives for the same fields, less the offset.
#ifdef JC_LIBFUZZER
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "portal/Guide.h"

namespace {

int Field(std::string_view s, size_t at, size_t n, int otherwise) {
    if (s.size() < at + n) return otherwise;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The model: the fields, checked against the calendar by a round trip through gmtime.
std::optional<int64_t> Model(std::string_view t) {
    size_t n = 0;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
    if (n < 4 || n > 14 || n % 2) return std::nullopt;
    const std::string_view d = t.substr(0, n);
    std::tm tm{};
    tm.tm_year = Field(d, 0, 4, 0) - 1900;
    tm.tm_mon = Field(d, 4, 2, 1) - 1;
    tm.tm_mday = Field(d, 6, 2, 1);
    tm.tm_hour = Field(d, 8, 2, 0);
    tm.tm_min = Field(d, 10, 2, 0);
    const int second = Field(d, 12, 2, 0);
    if (second > 60) return std::nullopt;
    std::tm asked = tm;
    const int64_t at = static_cast<int64_t>(timegm(&tm));
    if (tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon || tm.tm_mday != asked.tm_mday ||
        tm.tm_hour != asked.tm_hour || tm.tm_min != asked.tm_min)
        return std::nullopt;  // normalised: no such day or time
    std::string_view rest = t.substr(n);
    while (!rest.empty() && Blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && Blank(rest.back())) rest.remove_suffix(1);
    const int64_t when = at + second;
    if (rest.empty() || rest == "Z" || rest == "UTC" || rest == "GMT") return when;
    if (rest.size() != 5 || (rest[0] != '+' && rest[0] != '-')) return std::nullopt;
    for (size_t i = 1; i < 5; ++i)
        if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    const int hours = Field(rest, 1, 2, 0), minutes = Field(rest, 3, 2, 0);
    if (hours > 14 || minutes > 59) return std::nullopt;
    const int64_t offset = hours * 3600 + minutes * 60;
    return rest[0] == '+' ? when - offset : when + offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int64_t> got = jc::ref::portal::ParseXmltvTime(text);
    const std::optional<int64_t> want = Model(text);
    JC_FUZZ_CHECK(got.has_value() == want.has_value());
    if (got) JC_FUZZ_CHECK(*got == *want);
    return 0;
}
#endif
