/*
 * Turns a playlist into JSON, pages and files for one HTTP-style request at a time. Load fills
 * playlist_ through the parser, derives categories_ from it and then asks the guide service for
 * programmes, so it has to run before the channel and guide replies have anything to show. Answer
 * routes a request by its path to a page template, an /api/ function or the mounted folders. The
 * /api/ functions read playlist_, categories_ and the current guide and build their JSON by hand.
 * A reload swaps playlist_ in after the whole file has been read, so a failed one leaves the
 * earlier channels in place.
 */
#include "portal/Portal.h"

#include <ctime>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "portal/GuideSource.h"

namespace jc::ref::portal {

namespace {

// Resolves links and dot segments to an absolute path. A path that does not exist gives an empty
// string, which callers have to allow for.
std::string Real(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// Single quotes pass unchanged, so a template has to put the result in element text or in a
// double-quoted attribute.
std::string HtmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The search resumes after the inserted text, so a replacement that contains the marker is not
// expanded again. The marker must not be empty: an empty one is found at each position and the
// loop would not end.
void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// The value of one key of a query string, percent-decoded ('+' as a blank).
std::optional<std::string> QueryValue(const std::string& query, const std::string& key, bool& bad) {
    // The first pair with the key wins, and the key is compared as written, without decoding. A
    // key without '=' gives an empty value, which differs from the nullopt of an absent key.
    std::istringstream in(query);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        size_t eq = pair.find('=');
        if (pair.substr(0, eq) != key) continue;
        std::string raw = eq == std::string::npos ? std::string() : pair.substr(eq + 1), value;
        // Blanks are put in before the escapes are decoded, so an escaped plus survives: "a+b%2Bc"
        // becomes "a b+c".
        std::replace(raw.begin(), raw.end(), '+', ' ');
        // After a bad escape the value holds just the part decoded so far, so callers test bad
        // before they use it. The flag is set here but not cleared, which lets one flag cover
        // several lookups.
        if (!DecodePath(raw, value)) bad = true;
        return value;
    }
    return std::nullopt;
}

}  // namespace

// The loop variable is unsigned so that UTF-8 bytes from 0x80 up do not count as negative, fall
// under the control-character test and get escaped one by one. They are copied as they are; the
// input has to be UTF-8 already.
std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            // Angle brackets and ampersands escaped too, so the text is safe inside a page.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Sets up the mounts, the playlist path and the guide service, but does not read the playlist.
// Until Load has run, playlist_ and categories_ are empty.
Portal::Portal(PortalSettings settings, LogSink log) : settings_(std::move(settings)), log_(std::move(log)) {
    files_.Mount("/portal/", settings_.www);
    files_.Mount("/media/", settings_.media);
    files_.Mount("/lib/", settings_.lib);
    playlistPath_ = settings_.playlist.empty() ? settings_.media + "/sample.m3u8" : settings_.playlist;
    guide_ = std::make_unique<GuideService>(settings_.guide, log_);
}

// The default path is filled in before the comparison, so naming the sample playlist outright and
// leaving the setting empty count as the same location. A change in the order of the guide sources
// counts as a change.
bool Portal::SetLocations(const std::string& playlist, const std::vector<std::string>& guideSources) {
    std::string path = playlist.empty() ? settings_.media + "/sample.m3u8" : playlist;
    if (path == playlistPath_ && guideSources == settings_.guide.sources) return false;
    playlistPath_ = path;
    settings_.guide.sources = guideSources;
    return true;
}

// The playlist comes first because the guide request takes the channels and the header's guide
// address from playlist_. The result and the message tell about the playlist alone; the guide
// loads in the background and reports through ApiStatus.
bool Portal::Load(std::string& message) {
    bool read = LoadPlaylist(message);
    // The guide is read again too (also when the playlist was not: its sources may have changed).
    RequestGuide();
    return read;
}

void Portal::RequestGuide() {
    std::vector<std::string> sources = settings_.guide.sources;
    std::string real = Real(playlistPath_);
    auto header = SplitGuideSources(playlist_.guideUrl, real.substr(0, real.rfind('/')));
    sources.insert(sources.end(), header.begin(), header.end());
    std::vector<std::string> problems;
    auto channels = GuideChannelsOf(playlist_, &problems);
    for (const auto& p : problems) log_("playlist " + playlistPath_ + ": " + p);
    // The counts are logged before both lists are moved away below. Without sources just this line
    // is left out; the request is still made.
    if (!sources.empty())
        log_("guide: loading " + std::to_string(sources.size()) + " source(s) for " +
             std::to_string(channels.size()) + " channels in the background");
    guide_->Request(std::move(sources), std::move(channels));
}

// Reads into local objects and assigns the members at the end, so both failure returns leave the
// channels, groups and categories of the last good read untouched.
bool Portal::LoadPlaylist(std::string& message) {
    std::ifstream in(playlistPath_, std::ios::binary);
    if (!in) {
        message = "playlist " + playlistPath_ + " cannot be read: " + std::strerror(errno) +
                  (playlist_.channels.empty() ? "; the portal has no channels" : "; the channels read before stay");
        if (playlist_.channels.empty()) problem_ = "播放列表无法读取：" + playlistPath_;
        log_(message);
        return false;
    }
    // Relative addresses resolve against where the playlist lies: inside the media folder that
    // is a path this service serves; elsewhere they point at nothing it can serve.
    std::string real = Real(playlistPath_), media = Real(settings_.media);
    // The slash in the comparison keeps a neighbour such as /srv/media2 from passing as
    // /srv/media. With media at /srv/media, the file /srv/media/tv/list.m3u gets the base
    // /media/tv/list.m3u.
    if (!media.empty() && real.compare(0, media.size() + 1, media + "/") == 0)
        playlistBase_ = "/media/" + real.substr(media.size() + 1);
    else
        playlistBase_ = "file://" + real;
    PlaylistParser parser(playlistBase_);
    std::vector<char> chunk(64 * 1024);
    // The last read usually comes up short and sets the fail state, so gcount decides whether
    // there is still data to feed. A file of 150000 bytes arrives as 65536, 65536 and 18928 bytes;
    // the next read yields zero and ends the loop.
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0)
        parser.Feed(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
    // The end of the file also stops the loop above; bad() singles out a real read error. What was
    // parsed so far is then dropped with the local parser.
    if (in.bad()) {
        message = "playlist " + playlistPath_ + ": read error; the channels read before stay";
        log_(message);
        return false;
    }
    Playlist list = parser.Finish();
    std::vector<Channel> kept;
    for (auto& c : list.channels) {
        if (c.url.compare(0, 7, "file://") == 0) {
            list.problems.push_back("line " + std::to_string(c.line) +
                                    ": entry skipped: a relative address outside the media folder");
            continue;
        }
        // A channel can play without its logo, so an unreachable logo is blanked and the channel
        // stays.
        if (c.logo.compare(0, 7, "file://") == 0) c.logo.clear();
        kept.push_back(std::move(c));
    }
    list.channels = std::move(kept);
    // Groups are collected again because a group may have lost its last channel above. The set
    // finds repeats while the vector keeps the order of first appearance.
    list.groups.clear();
    std::set<std::string> seen;
    for (const auto& c : list.channels)
        if (seen.insert(c.group).second) list.groups.push_back(c.group);
    for (const auto& p : list.problems) log_("playlist " + playlistPath_ + ": " + p);
    playlist_ = std::move(list);
    // Must follow the assignment of playlist_, since the categories are mapped from the groups
    // just read.
    categories_ = MapCategories(playlist_, settings_.categories);
    problem_ = playlist_.channels.empty() ? "播放列表中没有可播放的频道：" + playlistPath_ : std::string();
    message = "playlist " + playlistPath_ + ": " + std::to_string(playlist_.channels.size()) + " channels in " +
              std::to_string(playlist_.groups.size()) + " groups, " + std::to_string(playlist_.problems.size()) +
              " entries skipped";
    log_(message);
    return true;
}

std::string Portal::ChannelsJson(const std::vector<const Channel*>& channels, const std::string& origin) const {
    auto absolute = [&](const std::string& u) { return !u.empty() && u[0] == '/' ? origin + u : u; };
    std::string out = "[";
    for (const Channel* c : channels) {
        if (out.size() > 1) out += ",";
        out += "{\"id\":" + JsonString(c->id) + ",\"name\":" + JsonString(c->name) +
               ",\"group\":" + JsonString(c->group) + ",\"logo\":" + JsonString(absolute(c->logo)) +
               ",\"url\":" + JsonString(absolute(c->url)) + ",\"tvgId\":" + JsonString(c->tvgId) +
               ",\"number\":" + JsonString(c->number) + "}";
    }
    return out + "]";
}

// A HEAD reply reports the length the GET body would have, so the size is taken before the body is
// cleared. For GET no length header is added here.
PortalReply Portal::Json(int status, std::string body, bool head) const {
    PortalReply r{status, "Content-Type: application/json\r\nCache-Control: no-cache\r\n", std::move(body)};
    if (head) {
        r.headers += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        r.body.clear();
    }
    return r;
}

PortalReply Portal::Page(const std::string& file, const std::string& title, const std::string& category,
                         const std::string& layout, bool head) {
    std::ifstream in(settings_.www + "/" + file, std::ios::binary);
    if (!in) {
        log_("page " + settings_.www + "/" + file + " cannot be read");
        return {500, "Content-Type: text/plain; charset=utf-8\r\n", "page missing: " + file + "\n"};
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReplaceAll(body, "{{title}}", HtmlEscape(title));
    ReplaceAll(body, "{{category}}", HtmlEscape(category));
    // The layout goes in unescaped; Answer passes fixed words or an empty string here, and a new
    // caller should do the same.
    ReplaceAll(body, "{{layout}}", layout);
    PortalReply r{200, "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-cache\r\n", std::move(body)};
    if (head) {
        r.headers += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        r.body.clear();
    }
    return r;
}

PortalReply Portal::ApiStatus(const std::string&, const std::string&, bool head) {
    std::string groups;
    // A channel without a group adds an empty name, which still yields two quotes, so the comma
    // test works from the second group on.
    for (const auto& g : playlist_.groups) groups += (groups.empty() ? "" : ",") + JsonString(g);
    GuideStatus guide = guide_->Status();
    return Json(200,
                "{\"channels\":" + std::to_string(playlist_.channels.size()) + ",\"groups\":[" + groups +
                    "],\"problem\":" + JsonString(problem_) + ",\"guide\":{\"state\":" + JsonString(guide.state) +
                    ",\"loads\":" + std::to_string(guide.loads) + ",\"programmes\":" + std::to_string(guide.programmes) +
                    ",\"channels\":" + std::to_string(guide.channels) + ",\"loadedAt\":" +
                    std::to_string(guide.loadedAt) + ",\"seconds\":" + std::to_string(guide.seconds) +
                    ",\"problem\":" + JsonString(guide.problem) + "}}",
                head);
}

PortalReply Portal::ApiChannels(const std::string& query, const std::string& origin, bool head) {
    bool bad = false;
    auto category = QueryValue(query, "category", bad);
    if (bad) return Json(400, "{\"error\":\"bad escape in the query\"}", head);
    std::vector<const Channel*> picked;
    // No category, the live page's path and "/tv/" all select the full playlist. Any other value
    // must match a category's path exactly.
    if (!category || *category == LivePage().path || *category == "/tv/") {
        for (const auto& c : playlist_.channels) picked.push_back(&c);
    } else {
        auto it = std::find_if(categories_.begin(), categories_.end(),
                               [&](const CategoryGroups& g) { return g.path == *category; });
        if (it == categories_.end())
            return Json(404, "{\"error\":" + JsonString("no category " + *category) + "}", head);
        // Walks the channels rather than the category's groups, so the result keeps playlist order
        // and a channel appears once even if its group is listed twice. A category without groups
        // gives an empty array, not a 404.
        for (const auto& c : playlist_.channels)
            if (std::find(it->groups.begin(), it->groups.end(), c.group) != it->groups.end()) picked.push_back(&c);
    }
    return Json(200, ChannelsJson(picked, origin), head);
}

namespace {

// Title and description are dereferenced without a test, so an entry must have both set.
std::string ProgrammeJson(const GuideEntry& e) {
    return "{\"start\":" + std::to_string(e.start) + ",\"stop\":" + std::to_string(e.stop) +
           ",\"title\":" + JsonString(*e.title) + ",\"desc\":" + JsonString(*e.desc) + "}";
}

// A time of the query in Unix seconds: its value, the fallback when absent, nothing when bad.
std::optional<int64_t> QueryTime(const std::string& query, const char* key, int64_t fallback, bool& bad) {
    auto v = QueryValue(query, key, bad);
    if (!v) return fallback;
    char* end = nullptr;
    errno = 0;
    long long t = v->empty() ? 0 : std::strtoll(v->c_str(), &end, 10);
    // The empty test comes first because end is still null for an empty value. "12x" fails since
    // end stops at the x, and a number too large for long long fails through errno.
    if (v->empty() || errno != 0 || *end != '\0') return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace

// Without from and to the window is the next 86400 seconds, one day; the default for to counts
// from now, not from a given from. The escape test precedes the others because a badly escaped
// value may be cut short and would otherwise be reported as a missing channel or a wrong time.
PortalReply Portal::ApiGuide(const std::string& query, const std::string&, bool head) {
    bool bad = false;
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    auto channel = QueryValue(query, "channel", bad);
    auto from = QueryTime(query, "from", now, bad), to = QueryTime(query, "to", now + 86400, bad);
    if (bad) return Json(400, "{\"error\":\"bad escape in the query\"}", head);
    if (!channel) return Json(400, "{\"error\":\"channel= is missing\"}", head);
    if (!from || !to) return Json(400, "{\"error\":\"from= and to= are Unix seconds\"}", head);
    if (std::none_of(playlist_.channels.begin(), playlist_.channels.end(),
                     [&](const Channel& c) { return c.id == *channel; }))
        return Json(404, "{\"error\":" + JsonString("no channel " + *channel) + "}", head);
    std::string out = "[";
    // While no guide is available, a known channel gets an empty array with status 200; an unknown
    // one has already got its 404.
    if (auto guide = guide_->Current())
        for (const auto& e : guide->Between(*channel, *from, *to)) out += (out.size() > 1 ? "," : "") + ProgrammeJson(e);
    return Json(200, out + "]", head);
}

// The ids come from the guide, not from the playlist, so a channel the guide does not list is
// absent from the reply. A missing current or following programme is written as null.
PortalReply Portal::ApiNow(const std::string& query, const std::string&, bool head) {
    bool bad = false;
    auto at = QueryTime(query, "at", static_cast<int64_t>(std::time(nullptr)), bad);
    if (bad || !at) return Json(400, "{\"error\":\"at= is Unix seconds\"}", head);
    std::string out = "[";
    if (auto guide = guide_->Current()) {
        for (const auto& id : guide->Channels()) {
            auto [now, next] = guide->NowNext(id, *at);
            out += (out.size() > 1 ? "," : "") + std::string("{\"id\":") + JsonString(id) +
                   ",\"now\":" + (now ? ProgrammeJson(*now) : "null") +
                   ",\"next\":" + (next ? ProgrammeJson(*next) : "null") + "}";
        }
    }
    return Json(200, out + "]", head);
}

// Order matters: pages are tried before /api/, and the file mounts come last. A status of 0 tells
// the caller that the request is not for the portal.
PortalReply Portal::Answer(const PortalRequest& q) {
    size_t mark = q.target.find('?');
    std::string path = q.target.substr(0, mark), query = mark == std::string::npos ? "" : q.target.substr(mark + 1);
    bool head = q.method == "HEAD", read = head || q.method == "GET";
    // The live page's own path is compared with the whole target, query included; the /tv forms
    // are compared without the query.
    if (q.target == LivePage().path || path == "/tv/" || path == "/tv")
        return Page("channels.html", LivePage().title, LivePage().path, "live", head);
    for (const auto& page : PlayerPages())
        if (path == page.path) return Page("channels.html", page.title, page.path, "player", head);
    if (path == ParkingPath()) return Page("cs.htm", "", "", "", head);
    if (path.compare(0, 5, "/api/") == 0) {
        if (!read) return Json(405, "{\"error\":\"only GET is answered here\"}", head);
        using Api = PortalReply (Portal::*)(const std::string&, const std::string&, bool);
        // Each entry pairs a path with a member function of the same signature, so a new interface
        // needs one more line here and a matching method.
        static const std::pair<const char*, Api> kApi[] = {{"/api/status", &Portal::ApiStatus},
                                                           {"/api/channels", &Portal::ApiChannels},
                                                           {"/api/guide", &Portal::ApiGuide},
                                                           {"/api/now", &Portal::ApiNow}};
        for (const auto& [name, api] : kApi)
            if (path == name) return (this->*api)(query, q.host.empty() ? std::string() : "http://" + q.host, head);
        return Json(404, "{\"error\":\"no such interface\"}", head);
    }
    if (!read) return {};
    // The path goes on still percent-encoded, because Serve decodes it itself; decoding here as
    // well would turn "%2541" into "A".
    FileReply f = files_.Serve({q.method, path, q.range, q.ifNoneMatch, q.ifModifiedSince});
    // An ordinary missing file comes back with an empty refusal, so it does not fill the log.
    if (!f.refusal.empty()) log_("refused " + q.target + ": " + f.refusal);
    return {f.status, std::move(f.headers), std::move(f.body)};
}

}  // namespace jc::ref::portal
