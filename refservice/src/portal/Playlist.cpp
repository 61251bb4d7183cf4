/*
 * Turns M3U text, fed in chunks of any size, into a Playlist. Feed cuts the chunks into lines,
 * Line sorts them by their leading tag, Entry opens a channel in current_, and Address completes
 * and stores it. pending_ says that an entry is waiting for its address, and pendingBad_ that this
 * entry was refused and its address must be swallowed. Bad lines are recorded as problems with
 * their line number and parsing goes on. Finish comes last and once, since it numbers repeated ids
 * and moves the result out.
 */
#include "portal/Playlist.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Text.h"

namespace jc::ref::portal {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through untouched.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

bool ValidUtf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes 80 to C1 get length 0: they are continuation bytes or could only start an
        // overlong form. F5 and above fall into the three-byte case here and are refused on the
        // next line.
        size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (len == 0 || (len == 3 && c >= 0xF0) || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        // Overlong three-byte forms and surrogates.
        auto c1 = static_cast<unsigned char>(s[i + 1]);
        // The last two cases are overlong four-byte forms and values above U+10FFFF. Reading s[i +
        // 1] is in range because len is at least 2 and was checked against the end.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 >= 0x90))
            return false;
        i += len;
    }
    return true;
}

// Length of the scheme ("http") when text starts with "scheme:", else 0.
size_t SchemeLength(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == ':') return i;
        // Any other character before the colon rules a scheme out, so "a/b:c" gives 0 and is
        // treated as a relative path.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

// "/a/b/../c" becomes "/a/c", and ".." at the root is ignored. A path that ends in "." or ".."
// names a folder, so trailing adds a slash: "/a/b/.." becomes "/a/".
std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 1;  // path begins with '/'
    bool trailing = false;
    // The test is <= so that a final slash still yields one empty segment, which is what keeps
    // "/a/" from turning into "/a".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view seg = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        trailing = false;
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
            trailing = true;
        } else if (seg == ".") {
            trailing = true;
        } else {
            parts.push_back(seg);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (auto seg : parts) {
        out += '/';
        out.append(seg.data(), seg.size());
    }
    if (out.empty() || trailing) out += '/';
    return out;
}

// Channel ids are built from this value, so a change to the constants or to the order of mixing
// changes the id of every channel.
uint64_t Fnv64(std::string_view a, std::string_view b) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::string_view s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    mix(a);
    // The separator keeps the pairs "ab", "c" and "a", "bc" from feeding the same bytes to the
    // hash.
    mix(std::string_view("\n", 1));
    mix(b);
    return h;
}

// Reads `name = value` pairs, value quoted ("..." or '...') or bare, up to the first comma
// outside quotes. False with a reason on a malformed pair; rest then points after the comma.
bool ReadAttributes(std::string_view s, std::vector<std::pair<std::string, std::string>>& out, size_t& rest,
                    std::string& why) {
    size_t i = 0, n = s.size();
    for (;;) {
        while (i < n && IsBlank(s[i])) ++i;
        if (i == n) {
            rest = n;
            why = "no comma before the channel name";
            return false;
        }
        if (s[i] == ',') {
            rest = i + 1;
            return true;
        }
        size_t k = i;
        while (k < n && s[k] != '=' && s[k] != ',' && !IsBlank(s[k]) && s[k] != '"') ++k;
        std::string key = Lower(s.substr(i, k - i));
        size_t j = k;
        while (j < n && IsBlank(s[j])) ++j;
        // The key is empty when the text starts with '=' or a double quote. The message quotes the
        // attribute plus the character that stopped it, cut to 40 bytes.
        if (key.empty() || j == n || s[j] != '=') {
            why = "attribute '" + std::string(s.substr(i, std::min<size_t>(k - i + 1, 40))) + "' has no value";
            return false;
        }
        ++j;
        while (j < n && IsBlank(s[j])) ++j;
        std::string value;
        // Inside quotes a comma or blank belongs to the value, and only the same kind of quote
        // closes it, so "Bob's" in double quotes is read whole.
        if (j < n && (s[j] == '"' || s[j] == '\'')) {
            size_t close = s.find(s[j], j + 1);
            if (close == std::string_view::npos) {
                why = "attribute '" + key + "' has no closing quote";
                return false;
            }
            value.assign(s.substr(j + 1, close - j - 1));
            i = close + 1;
        } else {
            size_t e = j;
            while (e < n && !IsBlank(s[e]) && s[e] != ',') ++e;
            value.assign(s.substr(j, e - j));
            // i may now stand on the comma, which the next round sees and takes as the end of the
            // attributes.
            i = e;
        }
        out.emplace_back(std::move(key), std::move(value));
    }
}

// The first match wins when a key is repeated. key must be lower case, as ReadAttributes stores
// keys lowered; nullptr means the attribute is absent, which differs from an empty value.
const std::string* Attribute(const Channel& c, std::string_view key) {
    for (const auto& a : c.attributes)
        if (a.first == key) return &a.second;
    return nullptr;
}

}  // namespace

std::string ResolveReference(std::string_view base, std::string_view ref) {
    if (SchemeLength(ref) > 0) return std::string(ref);
    size_t schemeLen = SchemeLength(base);
    std::string_view prefix, path = base;
    if (schemeLen > 0 && base.substr(schemeLen, 3) == "://") {
        size_t slash = base.find('/', schemeLen + 3);
        prefix = base.substr(0, slash == std::string_view::npos ? base.size() : slash);
        path = slash == std::string_view::npos ? std::string_view("/") : base.substr(slash);
    }
    if (ref.substr(0, 2) == "//") return std::string(base.substr(0, schemeLen + (schemeLen ? 1 : 0))) + std::string(ref);
    std::string_view refPath = ref, refQuery;
    // The query is split off first, so that dots and slashes inside it are not treated as path
    // segments.
    size_t q = ref.find_first_of("?#");
    if (q != std::string_view::npos) {
        refPath = ref.substr(0, q);
        refQuery = ref.substr(q);
    }
    std::string merged;
    if (!refPath.empty() && refPath[0] == '/') {
        merged = RemoveDotSegments(refPath);
    } else {
        size_t end = path.find_first_of("?#");
        std::string_view basePath = path.substr(0, end);
        // RemoveDotSegments starts reading at index 1 and therefore needs a path with a leading
        // slash.
        if (basePath.empty() || basePath[0] != '/') basePath = "/";
        std::string joined(basePath.substr(0, basePath.rfind('/') + 1));
        joined.append(refPath.data(), refPath.size());
        merged = RemoveDotSegments(joined);
    }
    return std::string(prefix) + merged + std::string(refQuery);
}

void PlaylistParser::Feed(std::string_view chunk) {
    size_t i = 0;
    while (i < chunk.size()) {
        // This also skips the LF of a CRLF inside one chunk, so the pair counts as one line; a
        // lone CR ends a line as well.
        if (lastWasCr_ && chunk[i] == '\n') ++i;  // the second half of a CRLF split across chunks
        lastWasCr_ = false;
        size_t end = i;
        while (end < chunk.size() && chunk[end] != '\n' && chunk[end] != '\r') ++end;
        if (!overlong_) {
            // The check comes before the append, so partial_ never grows past kMaxLine. After that
            // the rest of the line is skipped without being stored, up to its line end.
            if (partial_.size() + (end - i) > kMaxLine) {
                overlong_ = true;
                partial_.clear();
                partial_.shrink_to_fit();
            } else {
                partial_.append(chunk.data() + i, end - i);
            }
        }
        // No line end in this chunk: partial_ keeps the beginning and the next Feed or Finish
        // continues it.
        if (end == chunk.size()) return;
        lastWasCr_ = chunk[end] == '\r';
        i = end + 1;
        ++lineNo_;
        if (overlong_) {
            Problem("line longer than " + std::to_string(kMaxLine) + " bytes skipped", lineNo_);
            // The lost line may have been the entry's address, so the entry is given up as well.
            if (pending_) pendingBad_ = true;
            overlong_ = false;
        } else {
            Line(partial_);
        }
        partial_.clear();
    }
}

// A last line without a line end is still in partial_ and is handled first, as it may be the
// address of the open entry. Only then can ClosePending tell whether an address is missing, and
// NumberRepeats needs all channels in place.
Playlist PlaylistParser::Finish() {
    if (!partial_.empty() || overlong_) {
        ++lineNo_;
        if (overlong_)
            Problem("line longer than " + std::to_string(kMaxLine) + " bytes skipped", lineNo_);
        else
            Line(partial_);
        partial_.clear();
        overlong_ = false;
    }
    ClosePending();
    NumberRepeats();
    return std::move(out_);
}

// The same address under the same name twice keeps its id on the first and "-2", "-3" ... on
// the others, in playlist order. Sorting the hashes once is much faster than a hash map
// lookup per entry on large lists.
void PlaylistParser::NumberRepeats() {
    // hashes_[i] belongs to out_.channels[i]. Sorting by hash and then index puts repeats side by
    // side in playlist order: hashes 7, 3, 7, 7 leave channel 0 alone and give channels 2 and 3
    // the endings "-2" and "-3".
    std::vector<std::pair<uint64_t, size_t>> order(hashes_.size());
    for (size_t i = 0; i < hashes_.size(); ++i) order[i] = {hashes_[i], i};
    std::sort(order.begin(), order.end());
    for (size_t i = 1, run = 1; i < order.size(); ++i) {
        run = order[i].first == order[i - 1].first ? run + 1 : 1;
        if (run > 1) out_.channels[order[i].second].id += "-" + std::to_string(run);
    }
    hashes_.clear();
}

void PlaylistParser::Problem(const std::string& what, size_t line) {
    out_.problems.push_back("line " + std::to_string(line) + ": " + what);
}

// An entry already marked bad was reported when that happened, so it is closed without a second
// message.
void PlaylistParser::ClosePending() {
    if (pending_ && !pendingBad_) Problem("entry without an address dropped", current_.line);
    pending_ = pendingBad_ = false;
}

void PlaylistParser::Line(std::string_view raw) {
    // A byte order mark can stand only at the very start, so just the first line is checked for
    // one.
    if (!started_) {
        started_ = true;
        if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    }
    std::string_view line = Trim(raw);
    if (line.empty()) return;
    std::string converted;
    // The choice is made line by line, so one list may mix both encodings. line then views
    // converted, which has to live until the end of this method.
    if (!ValidUtf8(line)) {
        // Chinese playlists are often saved in the system's legacy code page.
        auto utf8 = Convert(line, "UTF-8", "GB18030");
        if (!utf8) {
            Problem("text is neither UTF-8 nor GB18030", lineNo_);
            if (pending_) pendingBad_ = true;
            return;
        }
        converted = std::move(*utf8);
        line = converted;
    }
    if (line[0] != '#') return Address(line);
    if (StartsNoCase(line, "#EXTINF:")) {
        ClosePending();
        return Entry(line.substr(8));
    }
    if (StartsNoCase(line, "#EXTM3U")) {
        std::vector<std::pair<std::string, std::string>> attrs;
        size_t rest = 0;
        std::string why;
        // The header has no channel name, so a comma is added to give ReadAttributes its end mark.
        // The result is ignored on purpose: attributes read before a malformed one still count.
        ReadAttributes(std::string(line.substr(7)) + ",", attrs, rest, why);
        for (auto& a : attrs)
            if ((a.first == "url-tvg" || a.first == "x-tvg-url") && out_.guideUrl.empty()) out_.guideUrl = a.second;
        return;
    }
    if (StartsNoCase(line, "#EXTGRP:")) {
        std::string group(Trim(line.substr(8)));
        // After #EXTINF the group goes to the open entry, unless group-title already gave one;
        // before it, the group is kept for the next entry.
        if (pending_) {
            if (current_.group.empty()) current_.group = group;
        } else {
            nextGroup_ = group;
        }
        return;
    }
    // Other # lines, comments included, are kept as options of the open entry and dropped when
    // none is open.
    if (pending_) current_.options.emplace_back(line);
}

void PlaylistParser::Entry(std::string_view info) {
    current_ = Channel{};
    current_.line = lineNo_;
    pending_ = true;
    pendingBad_ = false;
    std::string_view s = Trim(info);
    size_t numEnd = 0;
    if (!s.empty() && (s[0] == '-' || s[0] == '+' || std::isdigit(static_cast<unsigned char>(s[0])))) {
        std::string num;
        // A sign counts only as the first character, so "-1" is read whole while "10-5" stops
        // after "10".
        while (numEnd < s.size() && (std::isdigit(static_cast<unsigned char>(s[numEnd])) || s[numEnd] == '.' ||
                                     ((s[numEnd] == '-' || s[numEnd] == '+') && numEnd == 0)))
            num += s[numEnd++];
        current_.duration = std::atof(num.c_str());
    }
    size_t rest = 0;
    std::string why;
    if (!ReadAttributes(s.substr(numEnd), current_.attributes, rest, why)) {
        Problem("entry skipped: " + why, current_.line);
        // pending_ stays true here so that Address recognises the following address as part of
        // this entry and drops it.
        pendingBad_ = true;
        return;
    }
    // rest counts from numEnd, not from the start of s. In `-1 tvg-id="a",News` numEnd is 2 and
    // rest is 12, so the name starts at 14. Later commas stay in the name.
    current_.name = std::string(Trim(s.substr(numEnd + rest)));
    for (const auto& [key, value] : current_.attributes) {
        if (key == "tvg-id") current_.tvgId = value;
        else if (key == "tvg-name") current_.tvgName = value;
        else if (key == "tvg-chno") current_.number = value;
    }
    if (const std::string* g = Attribute(current_, "group-title")) current_.group = *g;
    if (current_.group.empty()) current_.group = nextGroup_;
    // The group is used up by this entry even when group-title took precedence over it.
    nextGroup_.clear();
}

void PlaylistParser::Address(std::string_view line) {
    if (pending_ && pendingBad_) {
        pending_ = pendingBad_ = false;
        return;  // the address of an entry already skipped and logged
    }
    // An address with no #EXTINF before it becomes a channel of its own, named after the address
    // further down.
    if (!pending_) {
        current_ = Channel{};
        current_.line = lineNo_;
        current_.group = nextGroup_;
        nextGroup_.clear();
    }
    // Cleared before the checks, so an address refused below uses up its entry and the next
    // address does not inherit its name.
    pending_ = false;
    std::string_view url = line, headers;
    size_t bar = line.find('|');
    if (bar != std::string_view::npos) {
        url = Trim(line.substr(0, bar));
        headers = Trim(line.substr(bar + 1));
    }
    for (char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == 0x7F) {
            Problem("entry skipped: address contains a blank or control character", current_.line);
            return;
        }
    }
    // A relative address has scheme length 0, which leaves lowerScheme empty and lets it pass.
    size_t scheme = SchemeLength(url);
    std::string lowerScheme = Lower(url.substr(0, scheme));
    if (url.empty() || lowerScheme == "javascript" || lowerScheme == "data" || lowerScheme == "vbscript" ||
        lowerScheme == "file") {
        Problem("entry skipped: address '" + std::string(url.substr(0, 60)) + "' cannot be played", current_.line);
        return;
    }
    Channel& c = current_;
    c.url = ResolveReference(base_, url);
    c.headers.assign(headers);
    // Name and address must both be final before the hash below, or the id would not match what is
    // stored.
    if (c.name.empty()) c.name = !c.tvgName.empty() ? c.tvgName : std::string(url);
    if (const std::string* logo = Attribute(c, "tvg-logo"); logo && !logo->empty())
        c.logo = ResolveReference(base_, *logo);
    // The id hashes what identifies the entry, not its position, so it survives a reload with
    // channels added or removed elsewhere; repeats are numbered when the list is complete.
    const uint64_t hash = Fnv64(c.url, c.name);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    c.id = buf;
    // Pushed only on the path that also stores the channel, which keeps hashes_ and out_.channels
    // at the same indexes for NumberRepeats.
    hashes_.push_back(hash);
    // Lists each group once, in order of first appearance. It must run before the move below
    // empties c, which is current_; the next entry starts from a fresh Channel.
    if (groupsSeen_.insert(c.group).second) out_.groups.push_back(c.group);
    out_.channels.push_back(std::move(c));
}

Playlist ParsePlaylist(std::string_view text, const std::string& base) {
    PlaylistParser p(base);
    p.Feed(text);
    return p.Finish();
}

}  // namespace jc::ref::portal
