// The programme guide against the running service: small XMLTV guides on tables (times,
// offsets, shifts, missing stops, overlaps, duplicates; matching; encodings, entities and
// languages) with the programmes /api/guide and /api/now must answer; gzip, xz and plain
// copies of one guide; a cut gzip, broken XML and a failed download keeping the guide before.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <tuple>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "base/ServiceProtocol.h"
#include "Text.h"
#include "portal/Guide.h"
#include "portal/GuideSource.h"

namespace jc::ref::test {
namespace {

// Today's midnight UTC: the guides of the tables are written around it, inside the window.
int64_t Midnight() {
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Unix time has 86400 seconds in each day, so the remainder is the time since midnight UTC.
    // For 1000000000 the remainder is 6400 and the result 999993600.
    return now - now % 86400;
}

// "D" in a table's guide stands for today's date (YYYYMMDD, UTC), "Y" for yesterday's, "O" for
// the day before (more than a day back whatever the time of day).
std::string Dated(std::string text) {
    // gmtime_r keeps the date in UTC, in step with Midnight(), whatever the time zone of the
    // machine. The buffer needs nine bytes: eight digits and the closing zero.
    auto date = [](int64_t t) {
        time_t tt = static_cast<time_t>(t);
        std::tm tm{};
        gmtime_r(&tt, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
        return std::string(buf);
    };
    std::string today = date(Midnight()), yesterday = date(Midnight() - 86400), older = date(Midnight() - 2 * 86400);
    std::string out;
    // A letter is replaced only right after a quote and before a digit or another quote. So
    // "D1200" gets the date followed by 1200 and a bare "D" the date alone, while a title such as
    // Discovery stays as it is. The index tests come before the neighbours are read.
    for (size_t i = 0; i < text.size(); ++i) {
        // Only where a time attribute begins: start="D..." / stop="D...".
        if ((text[i] == 'D' || text[i] == 'Y' || text[i] == 'O') && i > 0 && text[i - 1] == '"' && i + 1 < text.size() &&
            (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '"'))
            out += text[i] == 'D' ? today : text[i] == 'Y' ? yesterday : older;
        else
            out += text[i];
    }
    return out;
}

// The declaration can be replaced by the caller; it has to stay the very first thing in the
// document for an XML parser to accept it.
std::string Tv(const std::string& body, const std::string& declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
    return declaration + "\n<tv generator-info-name=\"test\">\n" + body + "</tv>\n";
}

// An empty stop leaves the attribute out altogether, which is how the tables write a programme
// without an end. The description is always "about " and the title; AsJson builds its expectation
// on the same rule.
std::string Programme(const std::string& channel, const std::string& start, const std::string& stop,
                      const std::string& title) {
    return "<programme channel=\"" + channel + "\" start=\"" + start + "\"" +
           (stop.empty() ? "" : " stop=\"" + stop + "\"") + "><title>" + title + "</title><desc>about " + title +
           "</desc></programme>\n";
}

struct Expected {
    int64_t start, stop;  // seconds after today's midnight UTC
    std::string title;
};

// Writes the exact text /api/guide must answer, key order and lack of blanks included, since the
// tests compare whole strings. Titles go in unescaped, so only plain ones may be used here. An
// empty list gives "[]".
std::string AsJson(const std::vector<Expected>& list) {
    std::string out = "[";
    // The string starts as "[", so a length above 1 means that an entry is already there and a
    // comma is due.
    for (const auto& e : list)
        out += (out.size() > 1 ? "," : "") + std::string("{\"start\":") + std::to_string(Midnight() + e.start) +
               ",\"stop\":" + std::to_string(Midnight() + e.stop) + ",\"title\":\"" + e.title +
               "\",\"desc\":\"about " + e.title + "\"}";
    return out + "]";
}

// Gives each test its own folder and helpers that talk to the service over HTTP. No service exists
// until Start has run, and the request helpers dereference it without a check, so Start comes
// first. After that a test waits with WaitLoads before it asks for programmes, because guides load
// in the background.
struct GuideFixture : ::testing::Test {
    // Declared first: the paths below are built from it, and members are destroyed in reverse
    // order, so the service is gone before the folder.
    TempDir dir;
    std::string media = dir.Path() + "/media", playlist = dir.Path() + "/media/list.m3u8",
                guide = dir.Path() + "/guide.dat";
    std::unique_ptr<LocalService> service;

    void SetUp() override {
        // The playlist is written into this folder later, so the folder must exist before Start.
        mkdir(media.c_str(), 0755);
        Write(media + "/a.mp4", "movie");
    }

    // Writes the playlist, turns the settings into a Config through the same parser as command
    // line arguments and starts a service on it. A failed ASSERT leaves only this function, not
    // the calling test. Called again without a reset, it would build the new service while the old
    // one is still running.
    void Start(const std::string& m3u, const std::vector<std::string>& settings = {}) {
        // The file has to be there before the service is built with its path.
        Write(playlist, m3u);
        Config c;
        c.portal.www = c.portal.lib = dir.Path();
        c.portal.media = media;
        std::vector<std::string> args = {"--playlist", playlist};
        args.insert(args.end(), settings.begin(), settings.end());
        std::string error;
        ASSERT_TRUE(ParseConfig(args, c, error)) << error;
        service = std::make_unique<LocalService>("", c);
    }

    std::string Status() { return Request(*service, "GET", "/api/status").body; }

    // Reads the counter of guide loads from the status text; failed loads count as well. Without
    // the field it gives -1, which is below any number waited for, so WaitLoads just goes on
    // asking.
    int Loads() {
        std::smatch m;
        // The match keeps iterators into the searched string, so the text must live in a variable
        // until the number has been read.
        std::string s = Status();
        return std::regex_search(s, m, std::regex("\"loads\":(\\d+)")) ? std::stoi(m[1]) : -1;
    }

    // Waits (with a deadline) until the guide has been tried `loads` times in all.
    bool WaitLoads(int loads) {
        // The steady clock is used because a change of the system time must not shorten or stretch
        // the wait.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            if (Loads() >= loads) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Channel ids by name, from /api/channels.
    std::map<std::string, std::string> Ids() {
        std::map<std::string, std::string> ids;
        std::string body = Request(*service, "GET", "/api/channels").body;
        // Relies on "name" following "id" directly in each channel object. A name holding an
        // escaped quote would be cut at it, so the playlists here use plain names.
        std::regex item("\"id\":\"([^\"]*)\",\"name\":\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), item); it != std::sregex_iterator(); ++it)
            ids[(*it)[2]] = (*it)[1];
        return ids;
    }

    std::string GuideOf(const std::string& id) {
        // Asks from two days back to three days ahead. That is wider than the narrow guide window
        // of one case, so a programme which should have been dropped would show up in the answer.
        return Request(*service, "GET",
                       "/api/guide?channel=" + id + "&from=" + std::to_string(Midnight() - 2 * 86400) +
                           "&to=" + std::to_string(Midnight() + 3 * 86400))
            .body;
    }

    // Title now on air per channel id at a time after today's midnight; "-" for a gap.
    std::map<std::string, std::string> NowTitles(int64_t at) {
        std::map<std::string, std::string> titles;
        std::string body = Request(*service, "GET", "/api/now?at=" + std::to_string(Midnight() + at)).body;
        // Group 1 is the channel id, group 2 either null or the beginning of the programme, group
        // 3 the title. Channels the service leaves out get no entry in the map, which is different
        // from the "-" of a gap.
        std::regex item("\\{\"id\":\"([^\"]*)\",\"now\":(null|\\{\"start\":-?\\d+,\"stop\":-?\\d+,\"title\":\"([^\"]*)\")");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), item); it != std::sregex_iterator(); ++it)
            titles[(*it)[1]] = (*it)[2] == "null" ? "-" : std::string((*it)[3]);
        return titles;
    }
};

// Seconds in an hour, so that the tables can write 13:00 as 13 * H.
const int64_t H = 3600;

// One row: a single playlist channel, a guide for it and the programmes that must come out. The D,
// Y and O marks are still in the text and are filled in when the file is written.
struct TimeCase {
    const char* what;
    std::string tvgAttributes;  // of the one playlist channel
    std::vector<std::string> settings;
    std::string programmes;  // "c1" is the guide's channel
    std::vector<Expected> expected;
};

// Every row gets a guide file and a service of its own, so nothing loaded for one row can help the
// next.
TEST_F(GuideFixture, TimesOffsetsShiftsStopsOverlapsAndDuplicatesOnATable) {
    // Some rows worked out: 20:00 at +0800 is 12:00 UTC, and 06:00 at -0600 is 12:00 too. A shift
    // of -4.5 moves 12:00 to 7:30, and the operator's 1 on top makes it 8:30. "D" alone means
    // 00:00 and "D01" 01:00. "D126000" is bad because minute 60 does not exist. The O programme
    // ended at least 35 hours ago, outside a window of one day.
    const std::vector<TimeCase> cases = {
        {"UTC without an offset", "", {}, Programme("c1", "D120000", "D130000", "A"), {{12 * H, 13 * H, "A"}}},
        {"a positive offset", "", {}, Programme("c1", "D200000 +0800", "D210000 +0800", "A"), {{12 * H, 13 * H, "A"}}},
        {"a negative offset", "", {}, Programme("c1", "D060000 -0600", "D063000 -0600", "A"),
         {{12 * H, 12 * H + 1800, "A"}}},
        {"shorter prefixes", "", {}, Programme("c1", "D1200", "D13", "A") + Programme("c1", "D", "D01", "B"),
         {{0, 1 * H, "B"}, {12 * H, 13 * H, "A"}}},
        {"a missing stop ends at the next start; the last one without a stop is dropped", "", {},
         Programme("c1", "D120000", "", "A") + Programme("c1", "D130000", "D140000", "B") +
             Programme("c1", "D150000", "", "C"),
         {{12 * H, 13 * H, "A"}, {13 * H, 14 * H, "B"}}},
        {"an overlap is trimmed: the later start wins", "", {},
         Programme("c1", "D120000", "D133000", "A") + Programme("c1", "D130000", "D140000", "B"),
         {{12 * H, 13 * H, "A"}, {13 * H, 14 * H, "B"}}},
        {"exact duplicates are dropped", "", {},
         Programme("c1", "D120000", "D130000", "A") + Programme("c1", "D120000", "D130000", "A") +
             Programme("c1", "D130000", "D140000", "B"),
         {{12 * H, 13 * H, "A"}, {13 * H, 14 * H, "B"}}},
        {"out of order in the file", "", {},
         Programme("c1", "D130000", "D140000", "B") + Programme("c1", "D120000", "D130000", "A"),
         {{12 * H, 13 * H, "A"}, {13 * H, 14 * H, "B"}}},
        {"tvg-shift in hours", "tvg-shift=\"2\"", {}, Programme("c1", "D120000", "D130000", "A"),
         {{14 * H, 15 * H, "A"}}},
        {"a negative decimal tvg-shift", "tvg-shift=\"-4.5\"", {}, Programme("c1", "D120000", "D130000", "A"),
         {{7 * H + 1800, 8 * H + 1800, "A"}}},
        {"tvg-shift 0", "tvg-shift=\"0\"", {}, Programme("c1", "D120000", "D130000", "A"), {{12 * H, 13 * H, "A"}}},
        {"the operator's shift adds to the channel's", "tvg-shift=\"-4.5\"", {"--guide-shift", "1"},
         Programme("c1", "D120000", "D130000", "A"), {{8 * H + 1800, 9 * H + 1800, "A"}}},
        {"a bad time skips that programme only", "", {},
         Programme("c1", "D126000", "D130000", "Bad") + Programme("c1", "tomorrow", "D130000", "Bad2") +
             Programme("c1", "D130000", "D140000", "B"),
         {{13 * H, 14 * H, "B"}}},
        {"a stop before the start is dropped", "", {},
         Programme("c1", "D130000", "D120000", "Back") + Programme("c1", "D130000", "D140000", "B"),
         {{13 * H, 14 * H, "B"}}},
        {"outside the window (one day back) is not kept", "", {"--guide-window", "1,1"},
         Programme("c1", "O120000", "O130000", "Old") + Programme("c1", "D120000", "D130000", "A"),
         {{12 * H, 13 * H, "A"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(guide, Dated(Tv("<channel id=\"c1\"><display-name>One</display-name></channel>\n" + c.programmes)));
        std::vector<std::string> settings = {"--guide", guide};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        Start("#EXTM3U\n#EXTINF:-1 tvg-id=\"c1\" " + c.tvgAttributes + ",One\na.mp4\n", settings);
        // Without this wait the question could come before the guide is in and get an empty list.
        ASSERT_TRUE(WaitLoads(1)) << Status();
        EXPECT_EQ(GuideOf(Ids()["One"]), AsJson(c.expected));
        // Ends this service before the next row overwrites the guide file and starts another.
        service.reset();
    }
}

// Each guide channel has one programme whose title names its id, so the title on air tells which
// guide channel a playlist entry was matched to. The rows cover ids in another case, also outside
// ASCII, underscores against blanks in both directions, display names, and two entries sharing one
// id.
TEST_F(GuideFixture, MatchingByIdNameAndDisplayNameOnATable) {
    std::string channels =
        "<channel id=\"CCTV1.cn\"><display-name>CCTV-1</display-name></channel>\n"
        "<channel id=\"Первый.ru\"><display-name>Pervyi</display-name></channel>\n"
        "<channel id=\"湖南卫视\"><display-name>Hunan</display-name></channel>\n"
        "<channel id=\"ds\"><display-name>Discovery Science</display-name></channel>\n"
        "<channel id=\"under\"><display-name>Nat_Geo</display-name></channel>\n"
        "<channel id=\"byname\"><display-name lang=\"zh\">霁川电影</display-name><display-name>Film</display-name></channel>\n"
        "<channel id=\"shared.id\"><display-name>Shared</display-name></channel>\n"
        "<channel id=\"prio\"><display-name>Other</display-name></channel>\n";
    std::string programmes;
    for (const char* id : {"CCTV1.cn", "Первый.ru", "湖南卫视", "ds", "under", "byname", "shared.id", "prio"})
        programmes += Programme(id, "D120000", "D130000", std::string("on ") + id);
    Write(guide, Dated(Tv(channels + programmes)));
    Start("#EXTM3U\n"
          "#EXTINF:-1 tvg-id=\"cctv1.CN\",Id in another case\na.mp4\n"
          "#EXTINF:-1 tvg-id=\"ПЕРВЫЙ.RU\",Cyrillic id\na.mp4\n"
          "#EXTINF:-1 tvg-id=\"湖南卫视\",Chinese id\na.mp4\n"
          "#EXTINF:-1 tvg-name=\"Discovery_Science\",Name with underscores\na.mp4\n"
          "#EXTINF:-1 tvg-name=\"Nat Geo\",Name with spaces\na.mp4\n"
          "#EXTINF:-1,霁川电影\na.mp4\n"
          "#EXTINF:-1 tvg-id=\"shared.id\",Shared one\na.mp4\n"
          "#EXTINF:-1 tvg-id=\"shared.id\",Shared two\na.mp4\n"
          "#EXTINF:-1 tvg-id=\"prio\" tvg-name=\"Discovery Science\",Film\na.mp4\n"
          "#EXTINF:-1 tvg-id=\"none\" tvg-name=\"none\",Nothing\na.mp4\n",
          {"--guide", guide});
    ASSERT_TRUE(WaitLoads(1)) << Status();
    auto ids = Ids();
    // One minute past twelve, inside the single programme each guide channel has.
    auto now = NowTitles(12 * H + 60);
    // The Film entry could match three ways: its id gives prio, its tvg-name gives ds, its own
    // name gives byname. Only "on prio" shows the right order of preference.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"Id in another case", "on CCTV1.cn"},   {"Cyrillic id", "on Первый.ru"},
        {"Chinese id", "on 湖南卫视"},            {"Name with underscores", "on ds"},
        {"Name with spaces", "on under"},         {"霁川电影", "on byname"},
        {"Shared one", "on shared.id"},           {"Shared two", "on shared.id"},
        {"Film", "on prio"},  // tvg-id before tvg-name before the name
    };
    for (const auto& [name, title] : table) {
        SCOPED_TRACE(name);
        // The check comes before the lookup because operator[] would quietly add an empty id for
        // an unknown name.
        ASSERT_EQ(ids.count(name), 1u);
        EXPECT_EQ(now[ids[name]], title);
    }
    EXPECT_EQ(now.count(ids["Nothing"]), 0u) << "a channel without a guide is not listed";
    // Equal sizes mean that no channel beyond those in the table was given a guide.
    EXPECT_EQ(now.size(), table.size());
}

// Unlike TimeCase this holds the complete file, since the encoding and the declaration are part of
// what is tested.
struct TextCase {
    const char* what;
    std::string document;  // bytes of the whole file
    std::vector<std::string> settings;
    std::string title, desc;  // as the JSON must carry them
};

// The programme always runs from 12:00 to 13:00; only the text differs. It must come out as UTF-8
// with JSON escapes, whatever encoding and markup it had in the file.
TEST_F(GuideFixture, EncodingsEntitiesAndLanguagesOnATable) {
    auto doc = [](const std::string& programme) {
        return Dated(Tv("<channel id=\"c1\"><display-name>One</display-name></channel>\n"
                        "<programme channel=\"c1\" start=\"D120000\" stop=\"D130000\">" + programme + "</programme>\n"));
    };
    // No channel element is written: the tvg-id in the playlist has to match the programme's
    // channel attribute by itself.
    auto gbkDoc = [](const char* encoding) {
        std::string text = Dated("<?xml version=\"1.0\" encoding=\"" + std::string(encoding) +
                                 "\"?>\n<tv><programme channel=\"c1\" start=\"D120000\" stop=\"D130000\">"
                                 "<title>新闻联播</title><desc>今日要闻 &amp; 天气</desc></programme></tv>\n");
        // The dates are filled in first and the whole document is converted after that. ASCII
        // bytes stay the same in GBK, so the parser can still read the declaration that names the
        // encoding.
        return G(text);
    };
    const std::vector<TextCase> cases = {
        {"UTF-8 with entities", doc("<title>Tom &amp; Jerry &lt;3 &#x4E2D;&#25991;</title><desc>&quot;x&quot;</desc>"), {},
         "Tom \\u0026 Jerry \\u003c3 中文", "\\\"x\\\""},
        {"GB2312 declared", gbkDoc("GB2312"), {}, "新闻联播", "今日要闻 \\u0026 天气"},
        {"GBK declared", gbkDoc("GBK"), {}, "新闻联播", "今日要闻 \\u0026 天气"},
        {"UTF-16 with a byte-order mark",
         Convert(Dated("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<tv><programme channel=\"c1\" start=\"D120000\" "
                       "stop=\"D130000\"><title>新闻联播</title></programme></tv>\n"),
                 "UTF-16", "UTF-8")
             .value_or(""),
         {}, "新闻联播", ""},
        {"the first title without a language setting",
         doc("<title lang=\"zh\">新闻</title><title lang=\"en\">News</title><desc lang=\"zh\">中</desc><desc lang=\"en\">E</desc>"),
         {}, "新闻", "中"},
        {"the operator's language",
         doc("<title lang=\"zh\">新闻</title><title lang=\"en\">News</title><desc lang=\"zh\">中</desc><desc lang=\"en\">E</desc>"),
         {"--guide-language", "en"}, "News", "E"},
        {"a language no title has gives the first",
         doc("<title lang=\"zh\">新闻</title><title lang=\"en\">News</title>"), {"--guide-language", "ru"}, "新闻", ""},
        {"CDATA and blanks around", doc("<title>\n  <![CDATA[A <b> B]]>  \n</title>"), {}, "A \\u003cb\\u003e B", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(guide, c.document);
        std::vector<std::string> settings = {"--guide", guide};
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        // This playlist has no #EXTM3U line, and its channel must be read all the same.
        Start("#EXTINF:-1 tvg-id=\"c1\",One\na.mp4\n", settings);
        ASSERT_TRUE(WaitLoads(1)) << Status();
        // Written out by hand because AsJson would put "about " and the title as the description.
        EXPECT_EQ(GuideOf(Ids()["One"]), "[{\"start\":" + std::to_string(Midnight() + 12 * H) + ",\"stop\":" +
                                             std::to_string(Midnight() + 13 * H) + ",\"title\":\"" + c.title +
                                             "\",\"desc\":\"" + c.desc + "\"}]");
        service.reset();
    }
}

// Runs the real tool through the shell, so gzip and xz must be installed. Both scratch files are
// overwritten by each call; that does no harm, as the result is read into memory before the
// function returns.
std::string Compressed(const std::string& tool, const std::string& bytes, const std::string& dir) {
    std::string in = dir + "/to-compress", out = dir + "/compressed";
    Write(in, bytes);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(std::system((tool + " -c " + in + " > " + out).c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Channels a, b and c with a programme for each hour of today, from hh:00 to hh:59, titled by id,
// hour and suffix: "b5-new" is channel b at five in the guide marked "-new". The suffix lets a
// test see which version of the guide an answer came from. The tests mostly ask at 5 * H + 100,
// which is 05:01:40, well inside that hour's programme.
std::string ThreeChannelGuide(const std::string& suffix) {
    std::string body;
    for (const char* id : {"a", "b", "c"}) {
        body += "<channel id=\"" + std::string(id) + "\"><display-name>" + id + "</display-name></channel>\n";
    }
    for (const char* id : {"a", "b", "c"})
        for (int h = 0; h < 24; ++h) {
            // The mark, six digits and the closing zero take eight bytes. Dated replaces the mark
            // later, in the finished string, so the longer date never has to fit here.
            char start[16], stop[16];
            std::snprintf(start, sizeof start, "D%02d0000", h);
            std::snprintf(stop, sizeof stop, "D%02d5900", h);
            body += Programme(id, start, stop, std::string(id) + std::to_string(h) + suffix);
        }
    return Dated(Tv(body));
}

// The first line with its line break is 8 characters long. Tests that need a header of their own
// use kThree + 8 to skip it, so that line must not change without them.
const char* kThree = "#EXTM3U\n#EXTINF:-1 tvg-id=\"a\",A\na.mp4\n#EXTINF:-1 tvg-id=\"b\",B\na.mp4\n"
                     "#EXTINF:-1 tvg-id=\"c\",C\na.mp4\n";

TEST_F(GuideFixture, GzipXzAndPlainCopiesGiveTheSameAnswers) {
    std::string plain = ThreeChannelGuide("");
    // The two-member copy is split at half the byte count, wherever that falls in the XML. Neither
    // half is a document alone, so the unpacked parts have to be joined before parsing.
    std::vector<std::pair<const char*, std::string>> copies = {
        {"plain", plain}, {"gzip", Compressed("gzip", plain, dir.Path())}, {"xz", Compressed("xz", plain, dir.Path())},
        // Two gzip members one after the other are one document.
        {"gzip in two members",
         Compressed("gzip", plain.substr(0, plain.size() / 2), dir.Path()) +
             Compressed("gzip", plain.substr(plain.size() / 2), dir.Path())}};
    std::string first;
    for (const auto& [kind, bytes] : copies) {
        SCOPED_TRACE(kind);
        Write(guide, bytes);  // the same name every time: the content says what it is
        Start(kThree, {"--guide", guide});
        ASSERT_TRUE(WaitLoads(1)) << Status();
        // Three channels with 24 programmes each: none was lost or merged.
        EXPECT_NE(Status().find("\"programmes\":72"), std::string::npos) << Status();
        std::string answers;
        auto ids = Ids();
        // The channels are asked for in a fixed order so that the joined answers can be compared.
        // The /api/now answer carries channel ids, so these must also be the same from one service
        // to the next.
        for (const char* n : {"A", "B", "C"}) answers += GuideOf(ids[n]);
        answers += Request(*service, "GET", "/api/now?at=" + std::to_string(Midnight() + 5 * H + 100)).body;
        // The plain copy comes first and becomes the measure for the packed ones.
        if (first.empty())
            first = answers;
        else
            EXPECT_EQ(answers, first);
        // Equal answers would prove nothing if all were empty, so one known title is looked for.
        EXPECT_NE(answers.find("\"title\":\"b5\""), std::string::npos);
        service.reset();
    }
}

TEST_F(GuideFixture, ACutGzipBrokenXmlOrAFailedDownloadKeepThePreviousGuide) {
    std::string good = ThreeChannelGuide("");
    Write(guide, Compressed("gzip", good, dir.Path()));
    // Reload period 0: the load counts below rely on RELOAD being the only thing that starts
    // another load.
    Start(kThree, {"--guide", guide, "--guide-reload", "0"});
    ASSERT_TRUE(WaitLoads(1)) << Status();
    std::string before = NowTitles(5 * H + 100)[Ids()["B"]];
    // Later checks compare with this title, so the good guide must be in use before anything is
    // broken.
    ASSERT_EQ(before, "b5");

    // The bad files are made from a guide with other titles. Had the service taken over any part
    // of one, "-new" would show in the answers.
    std::string newer = Compressed("gzip", ThreeChannelGuide("-new"), dir.Path());
    // Each row has the bytes and a piece of the reason the status must give. The damaged gzip
    // keeps its length, with 200 bytes overwritten from offset 40. The broken XML has good
    // programmes before the fault, and these must not get in either.
    const std::vector<std::tuple<const char*, std::string, std::string>> bad = {
        {"gzip cut in half", newer.substr(0, newer.size() / 2), "ends early"},
        {"gzip with damaged bytes", newer.substr(0, 40) + std::string(200, '\x55') + newer.substr(240), "guide.dat"},
        {"xz cut short", Compressed("xz", ThreeChannelGuide("-new"), dir.Path()).substr(0, 300), "xz data"},
        {"XML broken part way", ThreeChannelGuide("-new").substr(0, 2000) + "<programme <<", "line "},
        {"an empty file", "", "no element found"},
        {"not XML at all", "\x89PNG\r\n\x1a\n....", "line 1"},
    };
    int loads = 1;
    for (const auto& [what, bytes, reason] : bad) {
        SCOPED_TRACE(what);
        Write(guide, bytes);
        // The answer to RELOAD means only that a load was asked for, so the counter has to be
        // awaited before the status says anything about this file.
        ASSERT_TRUE(service->Ctl("RELOAD").ok);
        ASSERT_TRUE(WaitLoads(++loads)) << Status();
        std::string status = Status();
        EXPECT_NE(status.find("\"state\":\"failed\""), std::string::npos) << status;
        EXPECT_NE(status.find(reason), std::string::npos) << status;
        EXPECT_NE(status.find("the guide loaded before stays"), std::string::npos) << status;
        EXPECT_EQ(NowTitles(5 * H + 100)[Ids()["B"]], "b5");
    }
    // A good file again is taken.
    Write(guide, newer);
    ASSERT_TRUE(service->Ctl("RELOAD").ok);
    ASSERT_TRUE(WaitLoads(++loads));
    EXPECT_EQ(NowTitles(5 * H + 100)[Ids()["B"]], "b5-new");
    EXPECT_NE(Status().find("\"state\":\"ready\""), std::string::npos);
}

TEST_F(GuideFixture, PlaylistHeaderNamesSeveralHttpSourcesAndRELOADReadsThemAgain) {
    // Neither the settings nor the playlist name a guide, so nothing is loaded and the counter
    // starts from zero; the first RELOAD below makes it 1.
    Start(kThree, {"--guide-reload", "0"});
    EXPECT_NE(Status().find("\"state\":\"none\""), std::string::npos);
    // The service's own HTTP port serves the guides (operator routes): one gzip, one xz.
    std::string partA = ThreeChannelGuide(""), partB = Dated(Tv(Programme("c", "D230000", "D235900", "late-c")));
    // Both give channel c a programme at 23:00: the source named later wins.
    service->Must("HTTP-ROUTE " + Hex("/epg/a.xml") + " 200 - " + Hex(Compressed("gzip", partA, dir.Path())));
    // The names mislead on purpose: a.xml holds gzip and b.gz holds xz, so the format has to be
    // found from the content.
    service->Must("HTTP-ROUTE " + Hex("/epg/b.gz") + " 200 - " + Hex(Compressed("xz", partB, dir.Path())));
    std::string base = "http://127.0.0.1:" + std::to_string(service->P().http);
    // The list has a comma followed by a blank, and the blank must not become part of the second
    // address.
    Write(playlist, std::string("#EXTM3U url-tvg=\"") + base + "/epg/a.xml, " + base + "/epg/b.gz\"\n" + (kThree + 8));
    ASSERT_TRUE(service->Ctl("RELOAD").ok);
    ASSERT_TRUE(WaitLoads(1)) << Status();
    EXPECT_EQ(NowTitles(23 * H + 60)[Ids()["C"]], "late-c") << Status();
    // Channel a is only in the first source, so both sources are merged and the second does not
    // replace the first.
    EXPECT_EQ(NowTitles(23 * H + 60)[Ids()["A"]], "a23");

    // A download cut short (and one answered 404) keep that guide.
    service->Must("HTTP-ROUTE-CUT " + Hex("/epg/b.gz") + " 100000 " + Hex(std::string(50, 'x')));
    ASSERT_TRUE(service->Ctl("RELOAD").ok);
    ASSERT_TRUE(WaitLoads(2)) << Status();
    // The first source can still be fetched, yet one failed download is enough to keep the whole
    // earlier guide, not a mix.
    EXPECT_NE(Status().find("the guide loaded before stays"), std::string::npos) << Status();
    service->Must("HTTP-UNROUTE " + Hex("/epg/b.gz"));
    ASSERT_TRUE(service->Ctl("RELOAD").ok);
    ASSERT_TRUE(WaitLoads(3)) << Status();
    EXPECT_NE(Status().find("404"), std::string::npos) << Status();
    EXPECT_EQ(NowTitles(23 * H + 60)[Ids()["C"]], "late-c");
}

// Holds a load open half way through the document and shows that sessions and pages are answered
// from the earlier guide meanwhile, then lets it finish.
TEST_F(GuideFixture, SessionsAndPagesAreAnsweredWhileAGuideLoadsAndTheNewOneComesInWhole) {
    Write(guide, ThreeChannelGuide(""));
    Start(kThree, {"--guide", guide, "--guide-reload", "0"});
    ASSERT_TRUE(WaitLoads(1));
    // The next load reads a named pipe, which this test feeds: the loader waits in the middle of
    // the document for as long as the test wants.
    std::string fifo = dir.Path() + "/guide.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Write(playlist, "#EXTM3U url-tvg=\"" + fifo + "\"\n" + (kThree + 8));
    ASSERT_TRUE(service->Ctl("RELOAD").ok);
    int fd = -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A plain blocking open would hang the test if the loader never opened the pipe. With
    // O_NONBLOCK the open fails at once while there is no reader, so it can be tried again until
    // the deadline.
    while (fd < 0 && std::chrono::steady_clock::now() < until) {
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails until the loader opened it
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fd, 0) << "the loader never opened the guide";
    std::string newer = ThreeChannelGuide("-new");
    size_t half = newer.size() / 2;
    // The whole guide is about ten kilobytes, so half of it fits into the empty pipe and is
    // written in one go even though the descriptor does not block.
    ASSERT_EQ(write(fd, newer.data(), half), static_cast<ssize_t>(half));

    // The pipe is still open for writing, so the loader sees no end of file and stays in this
    // state for the checks that follow.
    EXPECT_NE(Status().find("\"state\":\"loading\""), std::string::npos) << Status();
    Client session(service->P().session);
    ASSERT_TRUE(session.Send(jc::VersionReportMessage("v1.0.2", "1.2.3.4", G("广东省深圳市"))));
    EXPECT_FALSE(session.Receive().empty()) << "no verdict while the guide loads";
    EXPECT_EQ(NowTitles(5 * H + 100)[Ids()["B"]], "b5") << "the guide before is served until the new one is whole";

    // Clears O_NONBLOCK, so that writing the rest waits for the reader if the pipe is full, where
    // it could otherwise stop short.
    fcntl(fd, F_SETFL, 0);
    ASSERT_EQ(write(fd, newer.data() + half, newer.size() - half), static_cast<ssize_t>(newer.size() - half));
    // Closing the only writing end is what tells the loader that the document is complete; without
    // it the load would not end.
    close(fd);
    ASSERT_TRUE(WaitLoads(2)) << Status();
    EXPECT_EQ(NowTitles(5 * H + 100)[Ids()["B"]], "b5-new");
}

TEST_F(GuideFixture, TheReloadPeriodReadsTheGuideAgain) {
    Write(guide, ThreeChannelGuide(""));
    Start(kThree, {"--guide", guide, "--guide-reload", "1s"});
    ASSERT_TRUE(WaitLoads(1));
    EXPECT_EQ(NowTitles(5 * H + 100)[Ids()["A"]], "a5");
    Write(guide, ThreeChannelGuide("-later"));
    // Read after the new file was written. A load already under way at that moment may still have
    // read the old content, so one more is not enough. With a count of 1, load 2 may be such a
    // one, while load 3 began after the write; hence the wait for two more.
    int loads = Loads();
    // Within a few periods (no RELOAD) the new file is in use.
    ASSERT_TRUE(WaitLoads(loads + 2)) << Status();
    EXPECT_EQ(NowTitles(5 * H + 100)[Ids()["A"]], "a5-later");
}

TEST_F(GuideFixture, GuideAndNowAnswerBadQueriesClearly) {
    Write(guide, ThreeChannelGuide(""));
    Start(kThree, {"--guide", guide});
    ASSERT_TRUE(WaitLoads(1));
    std::string a = Ids()["A"];
    // An unknown channel is 404, while a missing or malformed parameter is 400. A negative time is
    // a proper number and gets 200, but "12x" is refused for the letter after the digits.
    const std::vector<std::pair<std::string, int>> table = {
        {"/api/guide?channel=" + a, 200},           {"/api/guide", 400},
        {"/api/guide?channel=nope", 404},           {"/api/guide?channel=" + a + "&from=abc", 400},
        {"/api/guide?channel=%zz", 400},            {"/api/now", 200},
        {"/api/now?at=12x", 400},                   {"/api/now?at=-5", 200},
    };
    for (const auto& [target, status] : table) EXPECT_EQ(Request(*service, "GET", target).status, status) << target;
    // from/to pick the programmes overlapping the interval, and nothing when it is empty.
    std::string body = Request(*service, "GET", "/api/guide?channel=" + a + "&from=" + std::to_string(Midnight() + 5 * H + 1800) +
                                                    "&to=" + std::to_string(Midnight() + 7 * H)).body;
    // The interval is 05:30 to 07:00. The programme from 05:00 to 05:59 overlaps it and a6 lies
    // inside; a4 ended at 04:59, and a7 starts exactly at the end, which does not count. The
    // quotes in the search keep the description "about a5" from matching.
    EXPECT_NE(body.find("\"a5\""), std::string::npos);
    EXPECT_NE(body.find("\"a6\""), std::string::npos);
    EXPECT_EQ(body.find("\"a7\""), std::string::npos);
    EXPECT_EQ(body.find("\"a4\""), std::string::npos);
}

}  // namespace
}  // namespace jc::ref::test
