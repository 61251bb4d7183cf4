// The portal's HTTP side against the running service: byte ranges, content types, validators
// and path escapes on a table of requests; the JSON interface; the playlist and category
// settings; RELOAD, PLAYLIST and GUIDE, and a playlist that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "portal/Categories.h"

namespace jc::ref::test {
namespace {

// Runs the portal over HTTP on files made afresh for each test. PortalFixture lays out a media and
// a www folder in a temporary one, PortalConfig points a Config at them, and each test then starts
// its own LocalService, sends requests with Request and control lines with Ctl. A playlist has to
// be written before the service starts; later changes to it are followed by RELOAD. Movie gives
// the 1000 bytes of a.mp4, against which the ranges are measured.
std::string Movie() {
    std::string m;
    // Byte i is i * 7 modulo 256, so byte 37 is 259 - 256 = 3. As 7 is odd, the values repeat only
    // after 256 bytes, and a range cut a few bytes off does not compare equal.
    for (int i = 0; i < 1000; ++i) m += static_cast<char>(i * 7);
    return m;
}

// A media folder with one of each kind of file, a secret beside it and links pointing out.
struct PortalFixture : ::testing::Test {
    // Must stay ahead of media and www: members are initialized in the order they are declared,
    // and both of those call dir.Path().
    TempDir dir;
    std::string media = dir.Path() + "/media", www = dir.Path() + "/www";
    // Written next to the media folder, not in it, so a reply that contains this text has left the
    // folder.
    const std::string secret = "SECRET-OUTSIDE-THE-FOLDER";

    void SetUp() override {
        mkdir(media.c_str(), 0755);
        mkdir((media + "/sub").c_str(), 0755);
        mkdir(www.c_str(), 0755);
        Write(media + "/a.mp4", Movie());
        Write(media + "/sub/index.m3u8", "#EXTM3U\n");
        Write(media + "/sub/seg0.ts", std::string(188, 'G'));
        Write(media + "/logo.png", "\x89PNG\r\n\x1a\n");
        Write(www + "/portal.js", "var x = 1;\n");
        // The portal fills in the names in double braces. PagesCarryTheirCategory compares whole
        // pages with this text, so a change here has to be made there as well.
        Write(www + "/channels.html", "<title>{{title}}</title><body class=\"{{layout}}\"><!-- {{category}} -->");
        Write(www + "/cs.htm", "<body></body>");
        Write(dir.Path() + "/secret.txt", secret);
        // These links lead outside without any ".." in the request: out.txt straight to the
        // secret, up to the folder that holds it.
        symlink((dir.Path() + "/secret.txt").c_str(), (media + "/out.txt").c_str());
        symlink(dir.Path().c_str(), (media + "/up").c_str());
    }
    // An empty playlist gives a portal without channels, for which /api/channels answers "[]".
    Config PortalConfig(const std::string& playlist) {
        Config c;
        c.portal.www = www;
        c.portal.media = media;
        c.portal.lib = www;
        c.portal.playlist = playlist;
        return c;
    }
};

TEST_F(PortalFixture, RangesTypesValidatorsAndEscapesOnATableOfRequests) {
    LocalService s("", PortalConfig(""));
    const std::string movie = Movie(), n = std::to_string(movie.size());
    const struct {
        const char* method;
        std::string target, headers;
        int status;
        std::string type, contentRange, body;  // body "*": anything but the secret
    } cases[] = {
        {"GET", "/media/a.mp4", "", 200, "video/mp4", "(none)", movie},
        {"GET", "/media/a.mp4", "Range: bytes=0-9\r\n", 206, "video/mp4", "bytes 0-9/" + n, movie.substr(0, 10)},
        {"GET", "/media/a.mp4", "Range: bytes=990-\r\n", 206, "video/mp4", "bytes 990-999/" + n, movie.substr(990)},
        {"GET", "/media/a.mp4", "Range: bytes=-5\r\n", 206, "video/mp4", "bytes 995-999/" + n, movie.substr(995)},
        {"GET", "/media/a.mp4", "Range: bytes=500-5000\r\n", 206, "video/mp4", "bytes 500-999/" + n, movie.substr(500)},
        {"GET", "/media/a.mp4", "Range: bytes=1000-\r\n", 416, "video/mp4", "bytes */" + n, ""},
        {"GET", "/media/a.mp4", "Range: bytes=9-2\r\n", 200, "video/mp4", "(none)", movie},
        {"GET", "/media/a.mp4", "Range: bytes=0-1,4-5\r\n", 200, "video/mp4", "(none)", movie},
        {"HEAD", "/media/a.mp4", "Range: bytes=0-9\r\n", 206, "video/mp4", "bytes 0-9/" + n, ""},
        {"GET", "/media/sub/index.m3u8", "", 200, "application/vnd.apple.mpegurl", "(none)", "#EXTM3U\n"},
        {"GET", "/media/sub/seg0.ts", "", 200, "video/mp2t", "(none)", std::string(188, 'G')},
        {"GET", "/media/logo.png", "", 200, "image/png", "(none)", "\x89PNG\r\n\x1a\n"},
        {"GET", "/portal/portal.js", "", 200, "application/javascript", "(none)", "var x = 1;\n"},
        {"GET", "/api/channels", "", 200, "application/json", "(none)", "[]"},
        {"GET", "/media/../secret.txt", "", 403, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/%2e%2e/secret.txt", "", 403, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/%2E%2E%2Fsecret.txt", "", 403, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/sub/..%2f..%2fsecret.txt", "", 403, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/..%5csecret.txt", "", 403, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/out.txt", "", 403, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/up/secret.txt", "", 403, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/" + dir.Path() + "/secret.txt", "", 404, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/%00", "", 400, "text/plain; charset=utf-8", "(none)", "*"},
        {"GET", "/media/missing.mp4", "", 404, "text/plain; charset=utf-8", "(none)", "*"},
    };
    // Rows that climb out, by plain or escaped dots, slashes or a backslash, or through a link,
    // must give 403. An absolute path after /media/ is looked for inside the folder and gives 404,
    // and a zero byte gives 400.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.headers);
        Reply r = Request(s, c.method, c.target, c.headers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.Header("Content-Type"), c.type);
        // Header answers "(none)" for a header that is not there, so those rows require its
        // absence.
        EXPECT_EQ(r.Header("Content-Range"), c.contentRange);
        // Checked on every row, as the "*" rows do not compare the body any further.
        EXPECT_EQ(r.body.find(secret), std::string::npos);
        if (c.body != "*") EXPECT_EQ(r.body, c.body);
        // The table's one HEAD row asks for bytes 0-9, so its Content-Length must be 10 though no
        // body comes. A HEAD row for another length would need a different number here.
        if (c.status == 206 || c.status == 200)
            EXPECT_EQ(r.Header("Content-Length"), std::to_string(c.method == std::string("HEAD") ? 10 : c.body.size()));
    }
}

TEST_F(PortalFixture, EtagAndLastModifiedAnswerNotModified) {
    LocalService s("", PortalConfig(""));
    Reply first = Request(s, "GET", "/media/a.mp4");
    const std::string etag = first.Header("ETag"), modified = first.Header("Last-Modified");
    // Without this check a missing header would be sent back below as the text "(none)".
    ASSERT_NE(etag, "(none)");
    ASSERT_NE(modified, "(none)");
    Reply same = Request(s, "GET", "/media/a.mp4", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(same.status, 304);
    EXPECT_EQ(same.body, "");
    EXPECT_EQ(same.Header("Content-Length"), "(none)");
    // A date equal to the file's own counts as not modified.
    EXPECT_EQ(Request(s, "GET", "/media/a.mp4", "If-Modified-Since: " + modified + "\r\n").status, 304);
    EXPECT_EQ(Request(s, "GET", "/media/a.mp4", "If-None-Match: \"other\"\r\n").status, 200);
    // A changed file is a new version.
    Write(media + "/a.mp4", Movie() + "more");
    // Last-Modified counts whole seconds and both writes may fall within the same one, so the
    // change is checked through the tag.
    Reply changed = Request(s, "GET", "/media/a.mp4", "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.Header("ETag"), etag);
}

// The entries differ in how they give their address: relative to the list, absolute on another
// host, in a subfolder, and as a path of the service. The first name has quotes and angle brackets
// for the JSON to escape, and the last entry returns to the first group.
const char* kPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-id=\"a\" tvg-chno=\"1\" tvg-logo=\"logo.png\" group-title=\"新闻\",新闻 \"一\" <台>\n"
    "a.mp4\n"
    "#EXTINF:-1 group-title=\"体育\",Sport\nhttp://cdn.test/s.m3u8\n"
    "#EXTINF:-1 group-title=\"电影\",Film\nsub/index.m3u8\n"
    "#EXTINF:-1 group-title=\"新闻\",News 2\n/media/a.mp4\n";

TEST_F(PortalFixture, ChannelsAsJsonWithAbsoluteAddressesAndDefaultCategories) {
    // Written before the service starts, as no RELOAD follows in this test.
    Write(media + "/list.m3u8", kPlaylist);
    LocalService s("", PortalConfig(media + "/list.m3u8"));
    Reply all = Request(s, "GET", "/api/channels");
    ASSERT_EQ(all.status, 200);
    // Only the start is fixed here, because the value of the id is not known to this test.
    EXPECT_EQ(all.body.find("[{\"id\":\""), 0u);
    // Compared as one piece, so the order of the fields counts too. The list lies in the media
    // folder, which turns its "a.mp4" into /media/a.mp4 with host and port in front.
    EXPECT_NE(all.body.find("\"name\":\"新闻 \\\"一\\\" \\u003c台\\u003e\",\"group\":\"新闻\","
                            "\"logo\":\"http://portal.test:8080/media/logo.png\","
                            "\"url\":\"http://portal.test:8080/media/a.mp4\",\"tvgId\":\"a\",\"number\":\"1\"}"),
              std::string::npos)
        << all.body;
    EXPECT_NE(all.body.find("\"url\":\"http://cdn.test/s.m3u8\""), std::string::npos);
    EXPECT_NE(all.body.find("\"url\":\"http://portal.test:8080/media/sub/index.m3u8\""), std::string::npos);
    // The first groups in playlist order go to the category pages in table order.
    const struct {
        const char* category;
        std::vector<std::string> names;
    } categories[] = {{"/cmp.swf", {"新闻 \\\"一\\\" \\u003c台\\u003e", "News 2"}},
                      {"/dy/cmp.swf", {"Sport"}},
                      {"/yy/cmp.swf", {"Film"}},
                      {"/zy/cmp.swf", {}},
                      {"/tv/?s", {"新闻 \\\"一\\\" \\u003c台\\u003e", "Sport", "Film", "News 2"}}};
    // Three groups meet four pages: 新闻 goes to /cmp.swf, 体育 to /dy/cmp.swf, 电影 to /yy/cmp.swf, and
    // /zy/cmp.swf is left with none. "News 2" stands last in the list but follows its group to the
    // first page. /tv/?s shows every channel in playlist order.
    for (const auto& c : categories) {
        SCOPED_TRACE(c.category);
        // Only "/tv/?s" has a 't' at index 1. It is sent percent-encoded and the others with plain
        // slashes, so both spellings are covered.
        Reply r = Request(s, "GET", std::string("/api/channels?category=") + (c.category[1] == 't' ? "%2Ftv%2F%3Fs" : c.category));
        ASSERT_EQ(r.status, 200);
        size_t at = 0;
        for (const auto& name : c.names) {
            // Each search starts where the last name was found, so the names must come in this
            // order.
            at = r.body.find("\"name\":\"" + name + "\"", at);
            ASSERT_NE(at, std::string::npos) << r.body;
        }
        EXPECT_EQ(r.body == "[]", c.names.empty());
    }
    Reply unknown = Request(s, "GET", "/api/channels?category=/nope");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.Header("Content-Type"), "application/json");
    EXPECT_NE(unknown.body.find("\"error\":"), std::string::npos);
    EXPECT_EQ(Request(s, "POST", "/api/channels").status, 405);
    // "%zz" is not a valid escape, which gives 400 rather than the 404 of an unknown category.
    EXPECT_EQ(Request(s, "GET", "/api/channels?category=%zz").status, 400);
}

TEST_F(PortalFixture, OperatorCategorySettingsPickTheGroups) {
    Write(media + "/list.m3u8", kPlaylist);
    Config c = PortalConfig(media + "/list.m3u8");
    std::string error;
    // The value is a page path, "=", and group names separated by "|"; the spaces around them are
    // not part of the names.
    ASSERT_TRUE(ParseConfig({"--category", "/yy/cmp.swf = 新闻 | 电影"}, c, error)) << error;
    // The refused setting is given the same c that starts the service. The checks below show that
    // the earlier setting is still in force after it.
    EXPECT_FALSE(ParseConfig({"--category", "/nope = 新闻"}, c, error));
    LocalService s("", c);
    Reply music = Request(s, "GET", "/api/channels?category=/yy/cmp.swf");
    EXPECT_NE(music.body.find("\"name\":\"Film\""), std::string::npos);
    EXPECT_NE(music.body.find("\"name\":\"News 2\""), std::string::npos);
    EXPECT_EQ(music.body.find("\"name\":\"Sport\""), std::string::npos);
    // The groups nobody named fill the other pages in order.
    EXPECT_NE(Request(s, "GET", "/api/channels?category=/cmp.swf").body.find("\"name\":\"Sport\""), std::string::npos);
    // 体育 is the only group not named, and /cmp.swf, first in order, has already taken it.
    EXPECT_EQ(Request(s, "GET", "/api/channels?category=/dy/cmp.swf").body, "[]");
}

TEST_F(PortalFixture, ReloadReadsTheNewListWithoutDroppingSessionsAndKeepsTheOldOnFailure) {
    const std::string list = media + "/list.m3u8";
    Write(list, "#EXTINF:-1,One\na.mp4\n");
    LocalService s("", PortalConfig(list));
    Client session(s.P().session);
    // The service may count a connection a little after Connect returned, so this polls for up to
    // 500 * 10 ms = 5 seconds and then gives the last count.
    auto sessions = [&s] {
        for (int i = 0; i < 500 && s.Ctl("CLIENTS").status != "1"; ++i) usleep(10000);
        return s.Ctl("CLIENTS").status;
    };
    ASSERT_EQ(sessions(), "1");

    // The third entry has an unclosed quote: it must be counted as skipped without costing the two
    // good ones.
    Write(list, "#EXTINF:-1,One\na.mp4\n#EXTINF:-1,Two\nsub/index.m3u8\n#EXTINF:-1 broken=\"x,Bad\nx.mp4\n");
    auto reload = s.Ctl("RELOAD");
    EXPECT_TRUE(reload.ok);
    EXPECT_NE(reload.status.find("2 channels"), std::string::npos) << reload.status;
    EXPECT_NE(reload.status.find("1 entries skipped"), std::string::npos) << reload.status;
    EXPECT_NE(Request(s, "GET", "/api/channels").body.find("\"name\":\"Two\""), std::string::npos);
    EXPECT_EQ(s.Ctl("CLIENTS").status, "1");  // the session was not dropped
    // Open tells only that this side still holds its socket; the count above is the service's own
    // view.
    EXPECT_TRUE(session.Open());

    unlink(list.c_str());
    auto failed = s.Ctl("RELOAD");
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.status.find("cannot be read"), std::string::npos);
    // With the file gone, "Two" can only come from the list read earlier.
    EXPECT_NE(Request(s, "GET", "/api/channels").body.find("\"name\":\"Two\""), std::string::npos);
}

// PLAYLIST and GUIDE on one node (nothing to share with): a table of commands, each with its
// reply and the channels served after it.
TEST_F(PortalFixture, PlaylistAndGuideCommandsChangeWhereThePortalReads) {
    const std::string own = media + "/own.m3u8", other = dir.Path() + "/other.m3u8";
    Write(own, "#EXTINF:-1,One\na.mp4\n");
    Write(other, "#EXTINF:-1,Other\nhttp://example.org/o.m3u8\n#EXTINF:-1,Third\nhttp://example.org/t.m3u8\n");
    LocalService s("", PortalConfig(own));
    const struct {
        std::string command;
        bool ok;
        std::string reply;             // part of the reply
        std::string served, notServed;  // channel names in /api/channels afterwards
    } steps[] = {
        {"PLAYLIST " + other, true, "playlist " + other + ": 2 channels", "Other", "One"},
        {"PLAYLIST " + dir.Path() + "/missing.m3u8", false, "cannot be read here", "Other", "One"},
        {"PLAYLIST", false, "takes 1 argument", "Other", "One"},
        {"GUIDE ,", false, "names no file", "Other", "One"},
        {"GUIDE " + dir.Path() + "/guide.xml", true, "playlist " + other, "Other", "One"},
        {"PLAYLIST -", true, "playlist " + own + ": 1 channels", "One", "Other"},
        {"GUIDE -", true, "playlist " + own, "One", "Other"},
    };
    // The steps build on one another. After the first, the other list stays in use through three
    // refused commands and a GUIDE, until "PLAYLIST -" goes back to the configured one. The guide
    // file was never written, yet naming it succeeds.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        auto r = s.Ctl(step.command);
        EXPECT_EQ(r.ok, step.ok) << r.status;
        EXPECT_NE(r.status.find(step.reply), std::string::npos) << r.status;
        // Fetched after refused commands too, to show that they changed nothing.
        std::string channels = Request(s, "GET", "/api/channels").body;
        EXPECT_NE(channels.find("\"name\":\"" + step.served + "\""), std::string::npos) << channels;
        EXPECT_EQ(channels.find("\"name\":\"" + step.notServed + "\""), std::string::npos) << channels;
    }
}

TEST_F(PortalFixture, AMissingPlaylistLeavesThePortalEmptyAndSaysSo) {
    // A list that cannot be read does not stop the service from starting.
    LocalService s("", PortalConfig(dir.Path() + "/no-such-list.m3u8"));
    EXPECT_EQ(Request(s, "GET", "/api/channels").body, "[]");
    Reply status = Request(s, "GET", "/api/status");
    // The path is put into the expected JSON as it is, which holds as long as the temporary
    // folder's name has no character that JSON escapes.
    EXPECT_NE(status.body.find("\"problem\":\"播放列表无法读取：" + dir.Path() + "/no-such-list.m3u8\""),
              std::string::npos)
        << status.body;
    // The rest of the service still answers.
    EXPECT_EQ(Request(s, "GET", "/cityjson").status, 200);
    EXPECT_EQ(Request(s, "GET", "/tv/?s").status, 200);
}

TEST_F(PortalFixture, PagesCarryTheirCategory) {
    LocalService s("", PortalConfig(""));
    // Taken from the portal's own table, so a page added there is tested here without a change.
    for (const auto& page : portal::PlayerPages()) {
        Reply r = Request(s, "GET", page.path);
        EXPECT_EQ(r.body, std::string("<title>") + page.title + "</title><body class=\"player\"><!-- " + page.path + " -->");
    }
    // The live page goes through the same template as the player pages, with the layout "live" in
    // place of "player".
    EXPECT_EQ(Request(s, "GET", "/tv/?s").body, "<title>电视直播</title><body class=\"live\"><!-- /tv/?s -->");
    // Comes from the www folder unchanged.
    EXPECT_EQ(Request(s, "GET", "/cs.htm").body, "<body></body>");
}

}  // namespace
}  // namespace jc::ref::test
