/*
 * Builds the service's start-up settings from command-line flags and from files of "key = value"
 * lines. ParseConfig walks the flags and hands each key and value to Apply, which checks the value
 * and stores it in the shared Config. The key "config" makes Apply call ReadConfigFile, which
 * sends its lines back through Apply, so flags and file lines obey the same rules and take effect
 * in the order they are met. The first bad value ends the parse with false and a message in error,
 * and settings applied before it stay in the Config.
 */
#include "Config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "Text.h"
#include "portal/GuideSource.h"

namespace jc::ref {

// These folders are fixed when the program is built. They are only the starting point, since the
// portal-www, portal-media and portal-lib settings replace them in Apply.
portal::PortalSettings Config::DefaultPortalSettings() {
    portal::PortalSettings p;
    p.www = JC_PORTAL_WWW;
    p.media = JC_PORTAL_MEDIA;
    p.lib = JC_PORTAL_LIB;
    return p;
}

// The defaults in parentheses are typed by hand and repeat the member initialisers of Config, so
// the two must change together. Each key named here also needs its branch in Apply.
std::string ConfigUsage() {
    return "usage: jc-refservice [options]\n"
           "       jc-refservice ctl [--host ADDR] [--control-port N] COMMAND [ARG...]\n"
           "options (also as 'key = value' lines of a --config file, without the dashes):\n"
           "  --config FILE         read settings from FILE\n"
           "  --host ADDR           listen address of the session, submission and HTTP ports (127.0.0.1)\n"
           "  --session-port N      main session (52000)\n"
           "  --submit-port N       feedback and program submissions (5200)\n"
           "  --http-port N         HTTP pages and IP location (18080)\n"
           "  --control-port N      operator control, loopback only (52100)\n"
           "                        a port of 0 lets the system choose\n"
           "  --data DIR            durable storage of submissions (jc-refservice-data)\n"
           "  --store URI           postgresql://... : keep verdict, refused addresses, announcements\n"
           "                        and submissions in PostgreSQL, shared by every node using it\n"
           "  --node NAME           this node's name in the shared store (host name and pid)\n"
           "  --proxy-protocol yes|no  connections begin with a PROXY v1 line naming the viewer (no)\n"
           "  --verdict KIND        current | ban | none (current)\n"
           "  --open-flag TEXT      broadcast-open flag of the current verdict (是)\n"
           "  --cip ADDR            address in the IP-location reply (default: the caller's)\n"
           "  --cname TEXT          location in the IP-location reply (北京市)\n"
           "  --refuse ADDR[,ADDR]  addresses that are refused\n"
           "  --log-limit N         records kept in each in-memory log (100000)\n"
           "  --playlist FILE       the channels' M3U/M3U8 playlist (the sample playlist)\n"
           "  --category 'PATH = GROUP|GROUP'\n"
           "                        the playlist groups of one player page (repeatable; pages not\n"
           "                        named take the remaining groups in playlist order)\n"
           "  --portal-www DIR      the portal's pages; --portal-media DIR its sample content;\n"
           "  --portal-lib DIR      the folder hls.js is served from\n"
           "  --guide FILE|URL[,...] XMLTV programme guides (gzip, xz or plain; repeatable), besides\n"
           "                        the playlist header's url-tvg / x-tvg-url\n"
           "  --guide-window BACK,AHEAD  days of programmes kept before and after now (1,7)\n"
           "  --guide-shift HOURS   added to every channel's tvg-shift (0; may be negative or -4.5)\n"
           "  --guide-language LANG title/description language where several are given (the first)\n"
           "  --guide-reload N[s|m|h|d]  read the guide again this often (1d; 0: only on RELOAD)\n";
}

namespace {

// Accepts a whole decimal number from 0 to 65535 and leaves port untouched on failure. strtol
// reports overflow only through errno, hence the reset before the call.
bool ParsePort(const std::string& key, const std::string& value, uint16_t& port, std::string& error) {
    char* end = nullptr;
    errno = 0;
    long v = value.empty() ? -1 : std::strtol(value.c_str(), &end, 10);
    // The empty test must come first: strtol was not called in that case, so end is still null and
    // must not be dereferenced. "80x" fails because end stops at the x.
    if (value.empty() || errno != 0 || *end != '\0' || v < 0 || v > 65535) {
        error = "bad value for " + key + ": '" + value + "' (expected a port number 0..65535)";
        return false;
    }
    port = static_cast<uint16_t>(v);
    return true;
}

// Stores the value in the bytes of charset, not as UTF-8. Text that the charset cannot express is
// refused here at start-up, and out keeps its earlier value.
bool ParseText(const std::string& key, const std::string& value, const char* charset, std::string& out,
               std::string& error) {
    auto converted = Convert(value, charset, "UTF-8");
    if (!converted) {
        error = "bad value for " + key + ": '" + value + "' is not UTF-8 text that " + charset + " can hold";
        return false;
    }
    out = *converted;
    return true;
}

bool NonEmpty(const std::string& key, const std::string& value, std::string& out, std::string& error) {
    if (value.empty()) {
        error = "bad value for " + key + ": empty";
        return false;
    }
    out = value;
    return true;
}

// Declared ahead because Apply and ReadConfigFile call each other.
bool ReadConfigFile(const std::string& path, Config& config, std::string& error, int depth);

// Single-valued settings overwrite what was there, so the last one wins, while refuse, guide and
// category add to their lists each time they appear. depth is the number of config files currently
// open around this setting, 0 for a flag.
bool Apply(const std::string& key, const std::string& value, Config& config, std::string& error, int depth) {
    if (key == "config") return ReadConfigFile(value, config, error, depth + 1);
    if (key == "host") return NonEmpty(key, value, config.host, error);
    if (key == "session-port") return ParsePort(key, value, config.sessionPort, error);
    if (key == "submit-port") return ParsePort(key, value, config.submitPort, error);
    if (key == "http-port") return ParsePort(key, value, config.httpPort, error);
    if (key == "control-port") return ParsePort(key, value, config.controlPort, error);
    if (key == "data") return NonEmpty(key, value, config.dataDir, error);
    if (key == "store") {
        // An empty value is allowed and selects SQLite, so a later empty store setting can undo an
        // address given earlier.
        if (!value.empty() && value.rfind("postgresql://", 0) != 0 && value.rfind("postgres://", 0) != 0) {
            error = "bad value for store: '" + value + "' (expected postgresql://... or nothing for SQLite)";
            return false;
        }
        config.store = value;
        return true;
    }
    if (key == "node") return NonEmpty(key, value, config.node, error);
    if (key == "proxy-protocol") {
        if (value != "yes" && value != "no") {
            error = "bad value for proxy-protocol: '" + value + "' (expected yes or no)";
            return false;
        }
        config.proxyProtocol = value == "yes";
        return true;
    }
    if (key == "verdict") {
        if (value == "current")
            config.verdict.kind = Verdict::Current;
        else if (value == "ban")
            config.verdict.kind = Verdict::Ban;
        else if (value == "none")
            config.verdict.kind = Verdict::None;
        else {
            error = "bad value for verdict: '" + value + "' (expected current, ban or none)";
            return false;
        }
        return true;
    }
    if (key == "open-flag") return ParseText(key, value, "GBK", config.verdict.openFlag, error);
    if (key == "cip") {
        // Converted into a local string because config.cip is an optional, which must stay unset
        // when the conversion fails.
        std::string cip;
        if (!ParseText(key, value, "GB2312", cip, error)) return false;
        config.cip = cip;
        return true;
    }
    if (key == "cname") return ParseText(key, value, "GB2312", config.cname, error);
    if (key == "refuse") {
        std::stringstream list(value);
        std::string item;
        // Empty items are dropped, so "a,,b" adds two addresses and an empty value adds none.
        while (std::getline(list, item, ','))
            if (!item.empty()) config.refused.push_back(item);
        return true;
    }
    if (key == "log-limit") {
        char* end = nullptr;
        long long v = value.empty() ? -1 : std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || v < 1) {
            error = "bad value for log-limit: '" + value + "' (expected a positive number)";
            return false;
        }
        config.logLimit = static_cast<size_t>(v);
        return true;
    }
    if (key == "playlist") {
        config.portal.playlist = value;
        return true;
    }
    if (key == "guide") {
        // The sources are appended, so guides from several flags or file lines add up in the order
        // given.
        auto sources = portal::SplitGuideSources(value, std::string());
        if (sources.empty()) {
            error = "bad value for guide: no file or address";
            return false;
        }
        config.portal.guide.sources.insert(config.portal.guide.sources.end(), sources.begin(), sources.end());
        return true;
    }
    if (key == "guide-window") {
        long long back = -1, ahead = -1;
        char tail = 0;
        // The trailing %c is there to fail: "1,7" yields exactly 2 conversions, "1,7x" yields 3
        // and "1" yields 1, so only a clean pair passes. Blanks around the comma and at the end
        // are accepted.
        if (std::sscanf(value.c_str(), "%lld , %lld %c", &back, &ahead, &tail) != 2 || back < 0 || ahead < 0 ||
            back > 366 || ahead > 366) {
            error = "bad value for guide-window: '" + value + "' (expected DAYS_BACK,DAYS_AHEAD, each 0..366)";
            return false;
        }
        config.portal.guide.daysBack = back;
        config.portal.guide.daysAhead = ahead;
        return true;
    }
    if (key == "guide-shift") {
        auto hours = portal::ParseShiftHours(value);
        if (!hours) {
            error = "bad value for guide-shift: '" + value + "' (expected hours, such as 8 or -4.5)";
            return false;
        }
        config.portal.guide.shiftHours = *hours;
        return true;
    }
    if (key == "guide-language") {
        config.portal.guide.language = value;
        return true;
    }
    if (key == "guide-reload") {
        char* end = nullptr;
        long long n = value.empty() ? -1 : std::strtoll(value.c_str(), &end, 10);
        // A bare number counts as seconds. With a suffix, "6h" gives n = 6 and unit = 3600, stored
        // as 21600 seconds.
        long long unit = 1;
        if (n >= 0 && *end) {
            std::string u(end);
            // The whole rest of the text must be one known letter. Anything else, such as "hr",
            // sets unit to 0, which the next check refuses.
            unit = u == "s" ? 1 : u == "m" ? 60 : u == "h" ? 3600 : u == "d" ? 86400 : 0;
        }
        if (n < 0 || unit == 0 || n > 366LL * 86400) {
            error = "bad value for guide-reload: '" + value + "' (expected a period such as 3600, 30m, 6h, 1d or 0)";
            return false;
        }
        config.portal.guide.reloadSeconds = n * unit;
        return true;
    }
    if (key == "category") {
        // Parsed into a local first, so a malformed setting adds nothing to the list.
        std::pair<std::string, std::vector<std::string>> setting;
        if (!portal::ParseCategorySetting(value, setting, error)) return false;
        config.portal.categories.push_back(std::move(setting));
        return true;
    }
    // Pairs each folder key with the field it fills, so the three share one empty check. A further
    // folder setting needs only another pair here.
    for (auto [name, folder] : {std::pair<const char*, std::string*>{"portal-www", &config.portal.www},
                                {"portal-media", &config.portal.media},
                                {"portal-lib", &config.portal.lib}}) {
        // key is a std::string, so this compares the text and not the pointers.
        if (key != name) continue;
        if (value.empty()) {
            error = "bad value for " + key + ": empty";
            return false;
        }
        *folder = value;
        return true;
    }
    // An unknown key is an error rather than being skipped, so a misspelt setting stops the
    // start-up instead of quietly leaving a default in force.
    error = "unknown setting '" + key + "'";
    return false;
}

// The carriage return is stripped too, because getline leaves it at the end of each line in a file
// with CRLF line endings.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Paths are opened as written, so a relative one is looked up from the working directory and not
// from the folder of the file that names it.
bool ReadConfigFile(const std::string& path, Config& config, std::string& error, int depth) {
    // A file named by a flag has depth 1 and each nested file adds one, so eight levels are read
    // and the ninth is refused. This is also what ends a file that includes itself.
    if (depth > 8) {
        error = "config files include each other too deeply at " + path;
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot read config file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        // Only a # at the start of a line makes a comment; later in the line it belongs to the
        // value.
        if (t.empty() || t[0] == '#') continue;
        // The split is at the first equals sign, so a category line keeps its own: "category =
        // PATH = GROUP" gives the value "PATH = GROUP".
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            error = path + ":" + std::to_string(number) + ": expected 'key = value'";
            return false;
        }
        std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
        if (!Apply(key, value, config, error, depth)) {
            // Each level puts its own place in front, so an error in an included file reads
            // "outer:3: inner:7: message".
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    // The loop ends alike at the end of the file and on a read error. Without this test a
    // half-read file would pass as complete.
    if (in.bad()) {
        error = "cannot read config file " + path;
        return false;
    }
    return true;
}

}  // namespace

bool ParseConfig(const std::vector<std::string>& args, Config& config, std::string& error) {
    // These two defaults are filled in before the flags are read, so a flag still replaces them,
    // and only where the caller left them empty.
    if (config.verdict.openFlag.empty()) config.verdict.openFlag = ToGbk("是");
    if (config.cname.empty()) config.cname = W().defaultLocation;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0 || a.size() == 2) {
            error = "unexpected argument '" + a + "'";
            return false;
        }
        // Both "--host=ADDR" and "--host ADDR" are accepted. An equals sign inside the flag word
        // itself decides for the first form.
        std::string key = a.substr(2), value;
        size_t eq = key.find('=');
        if (eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it begins with, which is what lets "--guide-shift
            // -4.5" work.
            value = args[++i];
        } else {
            error = "missing value for --" + key;
            return false;
        }
        if (!Apply(key, value, config, error, 0)) return false;
    }
    // Two listeners on one fixed port would only fail later with a less helpful message.
    std::set<uint16_t> seen;
    for (uint16_t p : {config.sessionPort, config.submitPort, config.httpPort, config.controlPort}) {
        // Port 0 may be repeated, since the system then picks a free port for each listener.
        // insert reports false in second when a fixed port was already seen.
        if (p != 0 && !seen.insert(p).second) {
            error = "port " + std::to_string(p) + " is given to more than one service";
            return false;
        }
    }
    return true;
}

}  // namespace jc::ref
