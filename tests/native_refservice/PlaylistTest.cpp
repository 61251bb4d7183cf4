// The playlist reader on the shapes real users' files take: each case gives the channels
// (name, group, address) and groups it must yield, and the lines of the entries it must skip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portal/Playlist.h"

namespace jc::ref::portal {
namespace {

// Checks the playlist reader on texts in memory, with no service or network. Cases builds a table
// of playlists with their expected results, and both parameterized tests run over every row: one
// compares the outcome of ParsePlaylist with the row, the other feeds the same text in pieces to a
// PlaylistParser and expects what the whole read gave. The plain tests at the end cover what the
// rows do not compare: attributes, options, headers, the guide address, channel ids and the
// resolving of references on its own.
struct Want {
    std::string name, group, url;
};

// The groups are listed once each, in the order they first appear, with "" standing for channels
// that have no group. Line numbers count from 1, and blank lines count too.
struct Case {
    const char* label;
    std::string text;
    std::vector<Want> channels;
    std::vector<std::string> groups;
    std::vector<size_t> skippedLines;  // lines named by the problems, in order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Relative addresses are resolved against this location: "streams/r.m3u8" lands under /lists/,
// "../up.mp4" and "/root.ts" at the root of the host, and "//cdn.test/n.m3u8" takes over only the
// scheme.
const std::string kBase = "http://portal.test/lists/tv.m3u";

// The rows also fix which group wins: an #EXTGRP line counts whether it stands before or after its
// #EXTINF, but group-title beats it, and the beaten name "Ignored" must not turn up among the
// groups.
std::vector<Case> Cases() {
    const std::string longName(200000, 'x');
    // This line is 16 + 300000 + 5 = 300021 characters long and must still be accepted, so
    // PlaylistParser::kMaxLine cannot go below that. The row for a line over the limit takes its
    // length from the constant and follows any change.
    const std::string longUrl = "http://cdn.test/" + std::string(300000, 'a') + ".m3u8";
    return {
        {"header with guide, durations -1 0 and 12.5",
         "#EXTM3U url-tvg=\"http://g.test/e.xml\"\n#EXTINF:-1 group-title=\"新闻\",CCTV-13\nhttp://a.test/13.m3u8\n"
         "#EXTINF:0,Zero\nhttp://a.test/0.mp4\n#EXTINF:12.5 group-title=News,Twelve\nhttp://a.test/12.ts\n",
         {{"CCTV-13", "新闻", "http://a.test/13.m3u8"}, {"Zero", "", "http://a.test/0.mp4"},
          {"Twelve", "News", "http://a.test/12.ts"}},
         {"新闻", "", "News"},
         {}},
        {"no header at all",
         "#EXTINF:-1,One\nhttp://a.test/1\n", {{"One", "", "http://a.test/1"}}, {""}, {}},
        {"attributes in any order and letter case, spaces around =, bare values",
         "#EXTM3U\n#EXTINF:-1 TVG-ID=\"a.cn\" Group-Title = \"Sport\" tvg-logo=logo.png tvg-chno=7,Sport 7\nhttp://a.test/7\n",
         {{"Sport 7", "Sport", "http://a.test/7"}}, {"Sport"}, {}},
        {"quoted values with commas and spaces; a name with commas",
         "#EXTINF:-1 group-title=\"Films, Series & More\" tvg-name=\"A, B\",Name, with, commas\nhttp://a.test/f\n",
         {{"Name, with, commas", "Films, Series & More", "http://a.test/f"}}, {"Films, Series & More"}, {}},
        {"#EXTGRP before and after #EXTINF; group-title wins over it",
         "#EXTGRP:Kids\n#EXTINF:-1,K1\nhttp://a.test/k1\n#EXTINF:-1,K2\n#EXTGRP:Music\nhttp://a.test/k2\n"
         "#EXTGRP:Ignored\n#EXTINF:-1 group-title=\"Own\",K3\nhttp://a.test/k3\n",
         {{"K1", "Kids", "http://a.test/k1"}, {"K2", "Music", "http://a.test/k2"}, {"K3", "Own", "http://a.test/k3"}},
         {"Kids", "Music", "Own"},
         {}},
        {"option lines and blank lines between an entry and its address",
         "\n#EXTM3U\n\n#EXTINF:-1,Opt\n#EXTVLCOPT:http-user-agent=VLC\n\n#KODIPROP:inputstream=x\n# a comment\n\n"
         "http://a.test/o\n\n",
         {{"Opt", "", "http://a.test/o"}}, {""}, {}},
        {"CRLF line ends and a byte-order mark",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1 group-title=\"A\",Crlf\r\nhttp://a.test/c\r\n",
         {{"Crlf", "A", "http://a.test/c"}}, {"A"}, {}},
        {"a CRLF counts as one line end in the line numbers logged",
         "#EXTM3U\r\n#EXTINF:-1,Ok\r\nhttp://a.test/ok\r\n#EXTINF:-1 no-comma=1\r\nhttp://a.test/bad\r\n",
         {{"Ok", "", "http://a.test/ok"}}, {""}, {4}},
        {"lone CR line ends",
         "#EXTM3U\r#EXTINF:-1,Mac\rhttp://a.test/m\r#EXTINF:-1,Mac2\rhttp://a.test/m2",
         {{"Mac", "", "http://a.test/m"}, {"Mac2", "", "http://a.test/m2"}}, {""}, {}},
        {"names saved as GB18030",
         "#EXTINF:-1 group-title=\"\xD1\xEB\xCA\xD3\",\xD7\xDB\xBA\xCF\xC6\xB5\xB5\xC0\nhttp://a.test/z\n",
         {{"综合频道", "央视", "http://a.test/z"}}, {"央视"}, {}},
        {"an entry without an address is dropped and logged",
         "#EXTM3U\n#EXTINF:-1,Lost\n#EXTINF:-1,Kept\nhttp://a.test/k\n#EXTINF:-1,LostAtEnd\n",
         {{"Kept", "", "http://a.test/k"}}, {""}, {2, 5}},
        {"an address without #EXTINF is named after itself",
         "#EXTM3U\nhttp://a.test/bare.m3u8\n", {{"http://a.test/bare.m3u8", "", "http://a.test/bare.m3u8"}}, {""}, {}},
        {"the same tvg-id on several channels keeps them all",
         "#EXTINF:-1 tvg-id=\"x\",X HD\nhttp://a.test/x1\n#EXTINF:-1 tvg-id=\"x\",X SD\nhttp://a.test/x2\n",
         {{"X HD", "", "http://a.test/x1"}, {"X SD", "", "http://a.test/x2"}}, {""}, {}},
        {"relative addresses resolve against the playlist's location",
         "#EXTINF:-1,Rel\nstreams/r.m3u8\n#EXTINF:-1,Up\n../up.mp4\n#EXTINF:-1,Root\n/root.ts\n"
         "#EXTINF:-1,Net\n//cdn.test/n.m3u8\n",
         {{"Rel", "", "http://portal.test/lists/streams/r.m3u8"}, {"Up", "", "http://portal.test/up.mp4"},
          {"Root", "", "http://portal.test/root.ts"}, {"Net", "", "http://cdn.test/n.m3u8"}},
         {""},
         {}},
        {"a |Header=value tail is kept apart from the address",
         "#EXTINF:-1,Hdr\nhttp://a.test/h.m3u8|User-Agent=Foo&Referer=http://r.test/\n",
         {{"Hdr", "", "http://a.test/h.m3u8"}}, {""}, {}},
        {"very long lines",
         "#EXTINF:-1," + longName + "\n" + longUrl + "\n", {{longName, "", longUrl}}, {""}, {}},
        {"a line over the limit is skipped with its entry",
         "#EXTINF:-1,Huge\nhttp://a.test/" + std::string(PlaylistParser::kMaxLine + 10, 'h') +
             "\n#EXTINF:-1,After\nhttp://a.test/after\n",
         {{"After", "", "http://a.test/after"}}, {""}, {2}},
        {"bad entries: unclosed quote, no comma, a script address; the rest kept",
         "#EXTM3U\n#EXTINF:-1 group-title=\"Open,Broken\nhttp://a.test/b1\n#EXTINF:-1 tvg-id=\"n\"\nhttp://a.test/b2\n"
         "#EXTINF:-1,Script\njavascript:alert(1)\n#EXTINF:-1,Spaced\nhttp://a.test/has space\n"
         "#EXTINF:-1,Good\nhttp://a.test/good\n",
         {{"Good", "", "http://a.test/good"}}, {""}, {2, 4, 6, 8}},
    };
}

class PlaylistShapes : public ::testing::TestWithParam<Case> {};

TEST_P(PlaylistShapes, GivesTheChannelsAndGroupsAndLogsSkippedLines) {
    const Case& c = GetParam();
    Playlist p = ParsePlaylist(c.text, kBase);
    // Asserted rather than expected, because the loop below indexes p.channels by the row's count
    // and would run past the end of a shorter list.
    ASSERT_EQ(p.channels.size(), c.channels.size()) << c.label;
    for (size_t i = 0; i < c.channels.size(); ++i) {
        EXPECT_EQ(p.channels[i].name, c.channels[i].name) << c.label << " #" << i;
        EXPECT_EQ(p.channels[i].group, c.channels[i].group) << c.label << " #" << i;
        EXPECT_EQ(p.channels[i].url, c.channels[i].url) << c.label << " #" << i;
        // The table holds no ids; their values are compared by the tests further down.
        EXPECT_FALSE(p.channels[i].id.empty());
    }
    // Comparing the whole vector also checks the order and that no group is listed twice.
    EXPECT_EQ(p.groups, c.groups) << c.label;
    ASSERT_EQ(p.problems.size(), c.skippedLines.size()) << c.label << ": " << ::testing::PrintToString(p.problems);
    for (size_t i = 0; i < c.skippedLines.size(); ++i)
        EXPECT_EQ(p.problems[i].rfind("line " + std::to_string(c.skippedLines[i]) + ": ", 0), 0u)
            << c.label << ": " << p.problems[i];
}

// The playlist is read the same whatever the chunks it arrives in (a CRLF or a UTF-8
// character cut between two reads included).
TEST_P(PlaylistShapes, ChunkBoundariesChangeNothing) {
    const Case& c = GetParam();
    // One byte at a time is too slow for the long cases; an odd chunk size still cuts lines.
    const size_t step = c.text.size() > 4096 ? 4093 : 1;
    Playlist whole = ParsePlaylist(c.text, kBase);
    PlaylistParser chunked(kBase);
    // substr shortens the last piece to what is left. The views point into the row's text, which
    // outlives the parser.
    for (size_t i = 0; i < c.text.size(); i += step) chunked.Feed(std::string_view(c.text).substr(i, step));
    // Finish has to follow the last Feed: the row with lone CRs stops without a line end, so only
    // here can its last address be known to be complete.
    Playlist p = chunked.Finish();
    ASSERT_EQ(p.channels.size(), whole.channels.size()) << c.label;
    for (size_t i = 0; i < p.channels.size(); ++i) {
        EXPECT_EQ(p.channels[i].name, whole.channels[i].name);
        EXPECT_EQ(p.channels[i].id, whole.channels[i].id);
    }
    EXPECT_EQ(p.problems, whole.problems);
}

// Rows are numbered by position in the test names, so inserting one in the middle renames all that
// follow.
INSTANTIATE_TEST_SUITE_P(Table, PlaylistShapes, ::testing::ValuesIn(Cases()));

TEST(Playlist, KeepsAttributesOptionsHeadersAndGuide) {
    Playlist p = ParsePlaylist(
        "#EXTM3U x-tvg-url=\"http://g.test/guide.xml.gz\"\n"
        "#EXTINF:-1 tvg-id=\"cctv1.cn\" tvg-name=\"CCTV1\" tvg-logo=\"logos/1.png\" tvg-chno=\"1\" catchup=\"append\","
        "CCTV-1 综合\n#EXTVLCOPT:http-referrer=http://r.test/\nhttp://a.test/1.m3u8|Referer=http://r.test/&X=1\n",
        kBase);
    ASSERT_EQ(p.channels.size(), 1u);
    const Channel& c = p.channels[0];
    // The guide address is read from x-tvg-url here, whereas the table's first row spells the
    // attribute url-tvg.
    EXPECT_EQ(p.guideUrl, "http://g.test/guide.xml.gz");
    EXPECT_EQ(c.tvgId, "cctv1.cn");
    EXPECT_EQ(c.tvgName, "CCTV1");
    EXPECT_EQ(c.number, "1");
    // The logo is resolved like a channel address: "logos/1.png" against /lists/tv.m3u.
    EXPECT_EQ(c.logo, "http://portal.test/lists/logos/1.png");
    // Everything after the | is kept as one string; the & does not split it.
    EXPECT_EQ(c.headers, "Referer=http://r.test/&X=1");
    EXPECT_EQ(c.options, std::vector<std::string>{"#EXTVLCOPT:http-referrer=http://r.test/"});
    // Attributes that also have a field of their own stay in this list, in the order written:
    // tvg-id, tvg-name, tvg-logo, tvg-chno, then catchup at index 4.
    ASSERT_EQ(c.attributes.size(), 5u);
    // The outer parentheses keep the macro from taking the commas inside the pair as separators of
    // its arguments.
    EXPECT_EQ(c.attributes[4], (std::pair<std::string, std::string>{"catchup", "append"}));
}

TEST(Playlist, IdsAreStableAcrossReadsAndDistinctForRepeats) {
    // The first and third entries are the same in name and address, so only their being repeated
    // can set their ids apart.
    const std::string text = "#EXTINF:-1,A\nhttp://a.test/a\n#EXTINF:-1,B\nhttp://a.test/b\n#EXTINF:-1,A\nhttp://a.test/a\n";
    Playlist first = ParsePlaylist(text, kBase), second = ParsePlaylist(text, kBase);
    ASSERT_EQ(first.channels.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(first.channels[i].id, second.channels[i].id);
    EXPECT_NE(first.channels[0].id, first.channels[1].id);
    EXPECT_NE(first.channels[0].id, first.channels[2].id);
    // Adding a channel in front does not change the ids of the others.
    Playlist third = ParsePlaylist("#EXTINF:-1,New\nhttp://a.test/new\n" + text, kBase);
    // The old first channel now stands second; an id made from the position would have changed.
    EXPECT_EQ(third.channels[1].id, first.channels[0].id);
}

TEST(Playlist, ServicePathBaseResolvesToServicePaths) {
    EXPECT_EQ(ResolveReference("/media/sample.m3u8", "ch1/index.m3u8"), "/media/ch1/index.m3u8");
    // One ".." leads from /media/ to the root and the other two have nowhere left to go. The
    // result is a path of the service.
    EXPECT_EQ(ResolveReference("/media/sample.m3u8", "../../../etc/passwd"), "/etc/passwd");
    // The query of the base is dropped and that of the reference kept. A base without a path, as
    // in the next line, gets the missing slash.
    EXPECT_EQ(ResolveReference("http://h.test/a/b.m3u?x=1", "c.ts?t=2"), "http://h.test/a/c.ts?t=2");
    EXPECT_EQ(ResolveReference("http://h.test", "c.ts"), "http://h.test/c.ts");
}

}  // namespace
}  // namespace jc::ref::portal
