/*
 * Streams XMLTV through expat and reduces it to schedules that can be searched by time. The
 * GuideBuilder constructor indexes the playlist channels; the expat callbacks match guide channels
 * against those indexes and keep programmes that a playlist channel wants and that touch the
 * window. Begin, Feed and End run once per document while matches, programmes and texts
 * accumulate, and Finish then sorts and settles everything into a Guide. Stored times stay
 * unshifted: Guide adds a channel's shift on lookup, which lets several playlist channels share
 * one schedule.
 */
#include "portal/Guide.h"

#include <expat.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace jc::ref::portal {

namespace {

// Marks a programme given without a stop; no four-digit year can produce this value. Finish
// replaces or drops it, because Guide::From searches by stop.
constexpr int64_t kNoStop = INT64_MIN;
constexpr int64_t kDay = 86400;
constexpr size_t kMaxText = 64 * 1024;  // longer titles and descriptions are cut here

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so a leap day falls at the end of
    // the year and needs no special case. For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reads exactly n digits and fails if the text is too short or holds anything else. On failure out
// may hold a partial number, so it counts only when true is returned.
bool Digits(std::string_view s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

std::string_view TrimView(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string Underscored(std::string_view s) {
    std::string out(TrimView(s));
    std::replace(out.begin(), out.end(), ' ', '_');
    return out;
}

// Decodes one UTF-8 sequence at s[i]; -1 (and one byte consumed) when it is not valid.
int32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte announces, or -1 if it cannot start a
    // sequence. The next test also refuses a sequence that runs past the end.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) {
        if (n == 0) return s[i++];
        ++i;
        return -1;
    }
    // The mask leaves the payload bits of the lead byte: 5, 4 or 3 of them for n = 1, 2 or 3. E4
    // B8 AD gives 4, then 0x138, then 0x4E2D.
    int32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed here, so the byte that broke the sequence is read again
        // as a possible start of its own.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += n + 1;
    return cp;
}

// Each trailing byte carries six bits, low bits last: U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ---------------------------------------------------------------- legacy encodings for expat
// Expat reads UTF-8, UTF-16, ISO-8859-1 and ASCII itself; other declared encodings come here:
// single-byte code pages byte by byte, and the two-byte Chinese ones (GB2312, GBK, Big5) with
// a lead byte 0x81-0xFE followed by one more byte. GB18030's four-byte sequences (rare
// characters only) have no place in expat's fixed-length scheme and end the document as invalid.
struct LegacyEncoding {
    // Uses expat's convention: a code point, -1 for an invalid byte, or -2 for the lead byte of a
    // two-byte sequence that goes through ConvertPair.
    int map[256];
    bool twoByte = false;
    std::vector<int32_t> pairs;  // 0x8100..0xFEFF - 0x8100 → code point or -1
};

// Converts n bytes (at most 4) that must form exactly one character. The output has room for a
// single UTF-32 unit, so leftover input, missing output or a second character all give -1.
int32_t IconvCodePoint(iconv_t cd, const char* bytes, size_t n) {
    char in[4];
    std::memcpy(in, bytes, n);
    uint32_t out = 0;
    char* ip = in;
    char* op = reinterpret_cast<char*>(&out);
    size_t il = n, ol = sizeof out;
    // Resets the conversion state, so that a failed or incomplete sequence from the previous call
    // cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || ol != 0) return -1;
    return static_cast<int32_t>(out);
}

std::shared_ptr<const LegacyEncoding> FindLegacyEncoding(const std::string& declared) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const LegacyEncoding>> cache;
    std::string name;
    for (char c : declared) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The lock is held while a table is built, so two threads asking for the same encoding do not
    // build it twice. Unknown names are cached too, as null.
    std::lock_guard<std::mutex> hold(lock);
    auto found = cache.find(name);
    if (found != cache.end()) return found->second;
    std::shared_ptr<LegacyEncoding> e;
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        e = std::make_shared<LegacyEncoding>();
        static const char* const kTwoByte[] = {"GB2312", "GBK", "CP936", "GB18030", "EUC-CN", "X-GBK",
                                               "BIG5", "BIG5-HKSCS", "CP950", "EUC-KR", "CP949"};
        e->twoByte = std::find_if(std::begin(kTwoByte), std::end(kTwoByte),
                                  [&](const char* n) { return name == n; }) != std::end(kTwoByte);
        for (int b = 0; b < 256; ++b) {
            char byte = static_cast<char>(b);
            // ASCII bytes are mapped to themselves without asking iconv, since expat needs them
            // unchanged to recognise markup.
            int32_t cp = b < 0x80 ? b : IconvCodePoint(cd, &byte, 1);
            // In a two-byte encoding, a byte from 0x81 to 0xFE that is no character by itself is
            // taken as a lead byte.
            e->map[b] = cp >= 0 ? cp : (e->twoByte && b >= 0x81 && b <= 0xFE ? -2 : -1);
        }
        if (e->twoByte) {
            e->pairs.assign(0xFF00 - 0x8100, -1);
            for (int lead = 0x81; lead <= 0xFE; ++lead) {
                if (e->map[lead] != -2) continue;
                for (int trail = 0x40; trail <= 0xFE; ++trail) {
                    char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    // The two bytes form a big-endian number that indexes the table: B0 A1 lands
                    // at 0xB0A1 - 0x8100 = 12193. Trail bytes below 0x40 keep the initial -1.
                    e->pairs[(lead << 8 | trail) - 0x8100] = IconvCodePoint(cd, two, 2);
                }
            }
        }
        iconv_close(cd);
    }
    cache[name] = e;
    return e;
}

// Expat calls this for bytes mapped to -2, with data being the table set in OnUnknownEncoding. A
// -1 makes expat reject the document.
int ConvertPair(void* data, const char* s) {
    const auto* e = static_cast<const LegacyEncoding*>(data);
    int v = (static_cast<unsigned char>(s[0]) << 8 | static_cast<unsigned char>(s[1])) - 0x8100;
    return v >= 0 && v < static_cast<int>(e->pairs.size()) ? e->pairs[v] : -1;
}

}  // namespace

// ---------------------------------------------------------------- times, shifts, case

std::optional<int64_t> ParseXmltvTime(std::string_view t) {
    size_t n = 0;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
    // An odd count would cut a field in half. Fields beyond the given digits keep their defaults,
    // so "20240315" means midnight of that day.
    if (n < 4 || n > 14 || n % 2 != 0) return std::nullopt;
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    Digits(t, 0, 4, year);
    if (n >= 6) Digits(t, 4, 2, month);
    if (n >= 8) Digits(t, 6, 2, day);
    if (n >= 10) Digits(t, 8, 2, hour);
    if (n >= 12) Digits(t, 10, 2, minute);
    if (n >= 14) Digits(t, 12, 2, second);
    // February is given 29 days here; the leap year test further down refuses the 29th in other
    // years.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    // A second of 60 is accepted for leap seconds and simply runs into the next minute.
    int64_t when = DaysFromCivil(year, month, day) * kDay + hour * 3600 + minute * 60 + second;
    std::string_view rest = TrimView(t.substr(n));
    if (rest.empty() || rest == "Z" || rest == "UTC" || rest == "GMT") return when;
    int oh = 0, om = 0;
    if ((rest[0] != '+' && rest[0] != '-') || rest.size() != 5 || !Digits(rest, 1, 2, oh) || !Digits(rest, 3, 2, om) ||
        oh > 14 || om > 59)
        return std::nullopt;
    int64_t offset = oh * 3600 + om * 60;
    // The offset says how far local time is ahead of UTC, so a plus is subtracted: "20240101080000
    // +0800" is 00:00 UTC.
    return rest[0] == '+' ? when - offset : when + offset;
}

std::optional<double> ParseShiftHours(std::string_view text) {
    std::string s(TrimView(text));
    if (s.empty()) return std::nullopt;
    // Digits with at most one point after an optional sign; no exponents, no "inf".
    size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
    // A decimal comma is turned into a point for strtod, so "2,5" gives 2.5. A lone sign or point
    // has no digits and is refused.
    bool digits = false, point = false;
    for (size_t k = i; k < s.size(); ++k) {
        if (s[k] >= '0' && s[k] <= '9')
            digits = true;
        else if ((s[k] == '.' || s[k] == ',') && !point)
            point = true, s[k] = '.';
        else
            return std::nullopt;
    }
    if (!digits) return std::nullopt;
    double v = std::strtod(s.c_str(), nullptr);
    // This limit also bounds how far a channel's tvg-shift can widen the window that GuideBuilder
    // keeps.
    if (std::fabs(v) > 48) return std::nullopt;
    return v;
}

std::string FoldCase(std::string_view s) {
    // Created once and kept for the life of the process, so the result does not depend on the
    // process locale. If it cannot be created, letters outside ASCII stay as they are.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t at = i;
        int32_t cp = NextCodePoint(s, i);
        // Invalid bytes are copied unchanged, so two ids with the same broken bytes still compare
        // equal after folding.
        if (cp < 0) {
            out.append(s.substr(at, i - at));
        } else if (cp < 0x80) {
            out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
        } else {
            AppendUtf8(out, utf8 ? static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), utf8))
                                 : static_cast<uint32_t>(cp));
        }
    }
    return out;
}

std::vector<GuideChannel> GuideChannelsOf(const Playlist& playlist, std::vector<std::string>* problems) {
    std::vector<GuideChannel> out;
    for (const auto& c : playlist.channels) {
        GuideChannel g{c.id, c.tvgId, c.tvgName, c.name, 0};
        for (const auto& a : c.attributes) {
            // A blank tvg-shift counts as absent. A malformed one is reported if the caller asked
            // for problems, and leaves the shift as it was, normally 0.
            if (a.first != "tvg-shift" || TrimView(a.second).empty()) continue;
            if (auto h = ParseShiftHours(a.second))
                g.shiftHours = *h;
            else if (problems)
                problems->push_back("line " + std::to_string(c.line) + ": tvg-shift '" + a.second +
                                    "' is not a number of hours; no shift");
        }
        out.push_back(std::move(g));
    }
    return out;
}

// ---------------------------------------------------------------- Guide

GuideEntry Guide::Entry(const Item& item, int64_t shift) const {
    // The text pointers lead into this Guide's own texts_, so entries are usable only while the
    // caller keeps the Guide alive.
    return {item.start + shift, item.stop + shift, &texts_[item.title], &texts_[item.desc]};
}

const std::vector<Guide::Item>* Guide::From(const std::string& channelId, int64_t t, int64_t& shift,
                                            size_t& first) const {
    auto use = index_.find(channelId);
    if (use == index_.end()) return nullptr;
    const auto& items = schedules_[use->second.schedule];
    // Stored times are unshifted, so the search moves t back instead. With a shift of one hour, a
    // programme stored as 09:00-10:00 is found for t = 10:30. One that ends exactly at t is
    // already over.
    shift = use->second.shift;
    // Programmes do not overlap, so their stops are in order as their starts are.
    first = static_cast<size_t>(std::upper_bound(items.begin(), items.end(), t - shift,
                                                 [](int64_t v, const Item& i) { return v < i.stop; }) -
                                items.begin());
    return &items;
}

std::vector<GuideEntry> Guide::Between(const std::string& channelId, int64_t from, int64_t to) const {
    std::vector<GuideEntry> out;
    int64_t shift = 0;
    size_t i = 0;
    const auto* items = From(channelId, from, shift, i);
    // The upper bound is exclusive, and entries keep their full times even where they reach beyond
    // the range.
    for (; items && i < items->size() && (*items)[i].start < to - shift; ++i) out.push_back(Entry((*items)[i], shift));
    return out;
}

std::pair<std::optional<GuideEntry>, std::optional<GuideEntry>> Guide::NowNext(const std::string& channelId,
                                                                               int64_t at) const {
    std::pair<std::optional<GuideEntry>, std::optional<GuideEntry>> out;
    int64_t shift = 0;
    size_t i = 0;
    const auto* items = From(channelId, at, shift, i);
    if (!items) return out;
    // The item found ends after `at`, but it may not have started yet. If it has, it is the
    // current one and i moves on; otherwise there is a gap, first stays empty and the item is the
    // next one.
    if (i < items->size() && (*items)[i].start <= at - shift) out.first = Entry((*items)[i++], shift);
    if (i < items->size()) out.second = Entry((*items)[i], shift);
    return out;
}

size_t Guide::Programmes() const {
    size_t n = 0;
    for (const auto& s : schedules_) n += s.size();
    return n;
}

// ---------------------------------------------------------------- GuideBuilder

struct GuideBuilder::Impl {
    // The match found so far for one playlist channel; a lower level is a better match.
    struct Candidate {
        int level = 4;  // 1 tvg-id, 2 tvg-name, 3 name; 4 none
        int guide = -1;
    };
    struct Text {
        std::string value;
        // set tells a text that was given but empty from one not given at all; exact means it came
        // in the preferred language.
        bool exact = false, set = false;
    };

    std::vector<GuideChannel> channels;
    GuideOptions options;
    int64_t margin = 0;  // the largest shift, so shifted programmes still fill the window
    std::unordered_map<std::string, std::vector<size_t>> byTvgId, byTvgName, byName;
    std::vector<Candidate> best;
    std::unordered_map<std::string, int> guideIds;  // as written in the XML
    // Kept in step with best by Offer. Programmes of a guide channel whose count is 0 are skipped
    // while reading.
    std::vector<int> wanted;                        // playlist channels choosing each guide channel
    std::vector<std::vector<Guide::Item>> raw;      // by guide channel
    std::deque<std::string> texts;
    // The keys are views into the strings in texts. That works because a deque does not move its
    // elements on push_back; a vector would leave the views dangling.
    std::unordered_map<std::string_view, uint32_t> textIndex;

    // The document being read.
    std::string name;
    XML_Parser parser = nullptr;
    std::shared_ptr<const LegacyEncoding> encoding;
    int depth = 0;
    enum class In { Nothing, Channel, Programme } in = In::Nothing;
    std::string channelId;
    std::vector<std::string> displayNames;
    int collecting = 0;  // 1 title, 2 desc, 3 display-name
    bool collectExact = false;
    std::string buffer;
    int programmeGuide = -1;
    int64_t start = 0, stop = 0;
    Text title, desc;
    size_t badTimes = 0, outside = 0, kept = 0;
    std::string firstBadTime;

    uint32_t Intern(std::string&& s) {
        auto found = textIndex.find(s);
        if (found != textIndex.end()) return found->second;
        texts.push_back(std::move(s));
        uint32_t id = static_cast<uint32_t>(texts.size() - 1);
        textIndex.emplace(texts.back(), id);
        return id;
    }

    // Finds or creates the index of a guide channel. wanted and raw grow together, so one index
    // fits both. Documents using the same id share the entry, and their programmes are merged.
    int GuideChannelIndex(const std::string& id) {
        auto [it, added] = guideIds.emplace(id, static_cast<int>(wanted.size()));
        if (added) {
            wanted.push_back(0);
            raw.emplace_back();
        }
        return it->second;
    }

    void Offer(const std::vector<size_t>* list, int level, int guide) {
        if (!list) return;
        for (size_t pc : *list) {
            Candidate& c = best[pc];
            // Only a strictly better level replaces a match, so among equals the guide channel
            // offered first stays. Moving from guide 0 at level 3 to guide 5 at level 1 lowers
            // wanted[0] and raises wanted[5].
            if (level >= c.level) continue;
            if (c.guide >= 0) --wanted[c.guide];
            c = {level, guide};
            ++wanted[guide];
        }
    }

    static const std::vector<size_t>* Find(const std::unordered_map<std::string, std::vector<size_t>>& m,
                                           const std::string& key) {
        auto it = m.find(key);
        return it == m.end() ? nullptr : &it->second;
    }

    // Ids are compared without regard to case, tvg-names with blanks as underscores ("First
    // Channel" fits "First_Channel"), and plain names exactly after trimming.
    void DefineChannel(const std::string& id, const std::vector<std::string>& names) {
        int g = GuideChannelIndex(id);
        Offer(Find(byTvgId, FoldCase(id)), 1, g);
        for (const auto& n : names) Offer(Find(byTvgName, Underscored(n)), 2, g);
        for (const auto& n : names) Offer(Find(byName, std::string(TrimView(n))), 3, g);
    }

    static const char* Attribute(const XML_Char** atts, const char* name) {
        // Expat passes names and values alternately, ending with a null pointer.
        for (; *atts; atts += 2)
            if (std::strcmp(atts[0], name) == 0) return atts[1];
        return nullptr;
    }

    void BadTime(const char* what, const char* value) {
        // Every bad time is counted, but only the first is described, so a broken document yields
        // one note and not thousands.
        if (badTimes++ == 0)
            firstBadTime = std::string("line ") + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " + what +
                           " '" + value + "'";
    }

    void StartProgramme(const XML_Char** atts) {
        in = In::Programme;
        // Stays -1 on each early return below. OnStart then collects no texts for this programme
        // and EndProgramme stores nothing.
        programmeGuide = -1;
        const char* channel = Attribute(atts, "channel");
        if (!channel) return;
        auto found = guideIds.find(channel);
        int g;
        if (found != guideIds.end()) {
            g = found->second;
        } else {
            // A channel the document never described: its id can still equal a tvg-id.
            DefineChannel(channel, {});
            g = guideIds[channel];
        }
        // Decided when the programme is read, so channel elements have to come before their
        // programmes. Testing this first also avoids parsing times nobody needs.
        if (wanted[g] == 0) return;
        const char* startText = Attribute(atts, "start");
        const char* stopText = Attribute(atts, "stop");
        auto s = startText ? ParseXmltvTime(startText) : std::nullopt;
        if (!s) return BadTime("bad start", startText ? startText : "(none)");
        std::optional<int64_t> e;
        if (stopText && !TrimView(stopText).empty()) {
            e = ParseXmltvTime(stopText);
            if (!e) BadTime("bad stop (taken as missing)", stopText);
        }
        // Without a stop the programme may reach into the window from the day before.
        if (*s >= options.to + margin || (e ? *e <= options.from - margin : *s < options.from - margin - kDay)) {
            // The window is widened by margin because times are still unshifted here. With from at
            // 12:00 and a margin of two hours, a programme stored as 10:30-11:00 is kept, since a
            // channel shifted by +2 shows it at 12:30.
            ++outside;
            return;
        }
        programmeGuide = g;
        start = *s;
        stop = e ? *e : kNoStop;
        title = Text();
        desc = Text();
    }

    void EndProgramme() {
        if (programmeGuide >= 0) {
            // A missing title or description is interned as the empty string, which has id 0.
            raw[programmeGuide].push_back(
                {start, stop, Intern(std::move(title.value)), Intern(std::move(desc.value))});
            ++kept;
        }
        programmeGuide = -1;
    }

    void Collected(Text& t) {
        std::string value(TrimView(buffer));
        // The first one given, unless a later one is in the preferred language.
        if (!t.set || (!t.exact && collectExact)) t = {std::move(value), collectExact, true};
    }

    static void OnStart(void* data, const XML_Char* el, const XML_Char** atts) {
        auto* s = static_cast<Impl*>(data);
        // Depth 1 is the root, 2 a channel or programme, 3 their children. Deeper elements change
        // nothing but the depth, so text inside markup nested in a title still joins that title.
        ++s->depth;
        if (s->depth == 2) {
            if (std::strcmp(el, "channel") == 0) {
                s->in = In::Channel;
                const char* id = Attribute(atts, "id");
                s->channelId = id ? id : "";
                s->displayNames.clear();
            } else if (std::strcmp(el, "programme") == 0) {
                s->StartProgramme(atts);
            } else {
                s->in = In::Nothing;
            }
        } else if (s->depth == 3) {
            s->collecting = 0;
            if (s->in == In::Channel && std::strcmp(el, "display-name") == 0) {
                s->collecting = 3;
            } else if (s->in == In::Programme && s->programmeGuide >= 0) {
                if (std::strcmp(el, "title") == 0) s->collecting = 1;
                if (std::strcmp(el, "desc") == 0) s->collecting = 2;
                const char* lang = Attribute(atts, "lang");
                // The language must match exactly: "en" does not accept "en-US".
                s->collectExact = !s->options.language.empty() && lang && s->options.language == lang;
            }
            s->buffer.clear();
        }
    }

    static void OnEnd(void* data, const XML_Char*) {
        auto* s = static_cast<Impl*>(data);
        // The depth is lowered only at the end, so here it is still that of the element being
        // closed.
        if (s->depth == 3 && s->collecting) {
            if (s->collecting == 1) s->Collected(s->title);
            if (s->collecting == 2) s->Collected(s->desc);
            if (s->collecting == 3) s->displayNames.push_back(s->buffer);
            s->collecting = 0;
        } else if (s->depth == 2) {
            // By now all display names have been collected, which is why matching waits for the
            // end of the channel. A channel without an id is ignored.
            if (s->in == In::Channel && !s->channelId.empty()) s->DefineChannel(s->channelId, s->displayNames);
            if (s->in == In::Programme) s->EndProgramme();
            s->in = In::Nothing;
        }
        --s->depth;
    }

    static void OnText(void* data, const XML_Char* text, int len) {
        // Expat may deliver one text in several pieces, so they are appended until the element
        // ends or kMaxText is reached.
        auto* s = static_cast<Impl*>(data);
        if (s->collecting && s->buffer.size() < kMaxText)
            s->buffer.append(text, std::min<size_t>(len, kMaxText - s->buffer.size()));
    }

    static int OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
        auto* s = static_cast<Impl*>(data);
        // Holding the shared_ptr in the builder keeps the table alive while expat uses the raw
        // pointer in info->data, so no release callback is needed.
        s->encoding = FindLegacyEncoding(name);
        if (!s->encoding) return XML_STATUS_ERROR;
        std::memcpy(info->map, s->encoding->map, sizeof info->map);
        info->data = const_cast<LegacyEncoding*>(s->encoding.get());
        info->convert = s->encoding->twoByte ? ConvertPair : nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    std::string Where() const {
        return "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + " column " +
               std::to_string(XML_GetCurrentColumnNumber(parser));
    }
};

GuideBuilder::GuideBuilder(const std::vector<GuideChannel>& channels, GuideOptions options)
    : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.channels = channels;
    s.options = std::move(options);
    s.best.resize(channels.size());
    double widest = std::fabs(s.options.shiftHours);
    for (size_t i = 0; i < channels.size(); ++i) {
        const auto& c = channels[i];
        if (!c.tvgId.empty()) s.byTvgId[FoldCase(TrimView(c.tvgId))].push_back(i);
        if (!TrimView(c.tvgName).empty()) s.byTvgName[Underscored(c.tvgName)].push_back(i);
        if (!TrimView(c.name).empty()) s.byName[std::string(TrimView(c.name))].push_back(i);
        // The two shifts are added before taking the absolute value, since they may cancel out: +3
        // and -2 need one hour of margin.
        widest = std::max(widest, std::fabs(c.shiftHours + s.options.shiftHours));
    }
    // Rounded up, so that margin is not smaller than any shift Finish rounds to whole seconds.
    s.margin = static_cast<int64_t>(std::ceil(widest * 3600));
    // Gives the empty string id 0 before any other text is stored.
    s.Intern(std::string());
}

GuideBuilder::~GuideBuilder() {
    if (impl_->parser) XML_ParserFree(impl_->parser);
}

void GuideBuilder::Begin(const std::string& name) {
    Impl& s = *impl_;
    // Starts a new document with a fresh parser and clears the state of the previous one. Matches,
    // programmes and texts are left alone, since they accumulate over all documents.
    if (s.parser) XML_ParserFree(s.parser);
    s.parser = XML_ParserCreate(nullptr);
    s.name = name;
    s.depth = 0;
    s.in = Impl::In::Nothing;
    s.collecting = 0;
    s.programmeGuide = -1;
    s.badTimes = s.outside = s.kept = 0;
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, Impl::OnStart, Impl::OnEnd);
    XML_SetCharacterDataHandler(s.parser, Impl::OnText);
    XML_SetUnknownEncodingHandler(s.parser, Impl::OnUnknownEncoding, &s);
}

bool GuideBuilder::Feed(const char* data, size_t size, std::string& error) {
    Impl& s = *impl_;
    while (size > 0) {
        // XML_Parse takes its length as an int, so large buffers are passed on in pieces of 1 MiB.
        int piece = static_cast<int>(std::min<size_t>(size, 1 << 20));
        if (XML_Parse(s.parser, data, piece, 0) != XML_STATUS_OK) {
            // Programmes completed before the error stay in raw and still count in Finish.
            error = s.Where() + ": " + XML_ErrorString(XML_GetErrorCode(s.parser));
            return false;
        }
        data += piece;
        size -= piece;
    }
    return true;
}

bool GuideBuilder::End(std::string& error) {
    Impl& s = *impl_;
    // The final call tells expat that no more data follows, which turns a document cut off in the
    // middle into an error.
    if (XML_Parse(s.parser, "", 0, 1) != XML_STATUS_OK) {
        error = s.Where() + ": " + XML_ErrorString(XML_GetErrorCode(s.parser));
        return false;
    }
    if (s.badTimes)
        notes_.push_back(s.name + ": " + std::to_string(s.badTimes) + " programmes with a bad time (first at " +
                         s.firstBadTime + ")");
    return true;
}

std::shared_ptr<const Guide> GuideBuilder::Finish() {
    Impl& s = *impl_;
    auto guide = std::make_shared<Guide>();
    // Schedule number of each guide channel, -1 until built. The first playlist channel that uses
    // a guide channel builds the schedule, and later ones only refer to it.
    std::vector<int> scheduleOf(s.raw.size(), -1);
    size_t noStop = 0, backwards = 0;
    for (size_t pc = 0; pc < s.channels.size(); ++pc) {
        int g = s.best[pc].guide;
        if (g < 0) continue;
        if (scheduleOf[g] < 0) {
            scheduleOf[g] = static_cast<int>(guide->schedules_.size());
            auto items = std::move(s.raw[g]);
            // A stop at or before its own start says nothing usable.
            items.erase(std::remove_if(items.begin(), items.end(),
                                       [&](const Guide::Item& i) {
                                           bool bad = i.stop != kNoStop && i.stop <= i.start;
                                           backwards += bad;
                                           return bad;
                                       }),
                        items.end());
            // The sort must be stable: the next step picks the last one given among equal starts
            // and relies on the original order being preserved.
            std::stable_sort(items.begin(), items.end(),
                             [](const Guide::Item& a, const Guide::Item& b) { return a.start < b.start; });
            // Of programmes starting together the last one given stands (exact repeats included).
            std::vector<Guide::Item> kept;
            kept.reserve(items.size());
            for (const auto& i : items) {
                if (!kept.empty() && kept.back().start == i.start)
                    kept.back() = i;
                else
                    kept.push_back(i);
            }
            std::vector<Guide::Item> settled;
            settled.reserve(kept.size());
            // Makes the schedule free of overlaps. 10:00 without a stop, 11:00-12:30 and
            // 12:00-13:00 become 10:00-11:00, 11:00-12:00 and 12:00-13:00. Guide::From depends on
            // this for its binary search.
            for (size_t k = 0; k < kept.size(); ++k) {
                Guide::Item i = kept[k];
                bool last = k + 1 == kept.size();
                if (i.stop == kNoStop) {
                    if (last) {
                        ++noStop;
                        continue;
                    }
                    i.stop = kept[k + 1].start;  // ends where the next one starts
                }
                if (!last && i.stop > kept[k + 1].start) i.stop = kept[k + 1].start;  // the later one wins
                // Checked again because stops are final only now: a programme without a stop was
                // let in from up to a day before the window.
                if (i.stop > s.options.from - s.margin && i.start < s.options.to + s.margin) settled.push_back(i);
            }
            settled.shrink_to_fit();
            guide->schedules_.push_back(std::move(settled));
        }
        const auto& c = s.channels[pc];
        // Each playlist channel has its own shift here, even when the schedule is shared.
        guide->index_[c.id] = {static_cast<size_t>(scheduleOf[g]),
                               static_cast<int64_t>(std::llround((c.shiftHours + s.options.shiftHours) * 3600))};
        guide->order_.push_back(c.id);
    }
    if (noStop) notes_.push_back(std::to_string(noStop) + " last programmes without a stop dropped");
    if (backwards) notes_.push_back(std::to_string(backwards) + " programmes whose stop is not after their start dropped");
    // Dropped first, because its keys point into the texts that are handed to the Guide next.
    s.textIndex.clear();
    guide->texts_ = std::move(s.texts);
    return guide;
}

}  // namespace jc::ref::portal
