// Marker extraction on GBK text: the case rule, start positions, the quote placeholder, and the
// rule that a marker only matches where a character begins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextBetween.h"
#include "support/GbkLiteral.h"

namespace jc {
namespace {

using test::G;

struct Case {
    const char* name;
    std::string text, start, end;
    int startPosition;
    bool caseSensitive;
    std::string expected;
};

std::vector<Case> TextCases() {
    return {
        {"markers_c_d", "abcXYdef", "c", "d", 0, false, "XY"},
        {"capital_start_marker_ignores_case", "abcXYdef", "C", "d", 0, false, "XY"},
        {"capital_start_marker_case_sensitive", "abcXYdef", "C", "d", 0, true, ""},
        {"capital_end_marker_ignores_case", "abcXYdef", "c", "D", 0, false, "XY"},
        {"non_letters_compare_exactly", "a[b]c{d}", "[", "]", 0, false, "b"},
        {"end_marker_only_before_start", "XdYcZ", "c", "d", 0, false, ""},
        {"adjacent_markers", "abcdef", "c", "d", 0, false, ""},
        {"start_marker_missing", "abcdef", "q", "d", 0, false, ""},
        {"end_marker_missing", "abcdef", "b", "q", 0, false, ""},
        {"first_match_wins", "c1dc2d", "c", "d", 0, false, "1"},
        {"multi_byte_markers", "<ip>1.2.3.4</ip>", "<ip>", "</ip>", 0, false, "1.2.3.4"},
        {"empty_text", "", "a", "b", 0, false, ""},
        {"marker_longer_than_text", "ab", "abc", "b", 0, false, ""},
        {"end_marker_longer_than_rest", "abc", "a", "cdef", 0, false, ""},
        {"positions_zero_and_one_are_the_first_byte_0", "c1d", "c", "d", 0, false, "1"},
        {"positions_zero_and_one_are_the_first_byte_1", "c1d", "c", "d", 1, false, "1"},
        {"negative_position_is_the_first_byte", "c1d", "c", "d", -5, false, "1"},
        {"position_skips_earlier_start_marker", "c1dxc2345d", "c", "d", 4, false, "2345"},
        {"position_on_the_start_marker", "c1dxc2345d", "c", "d", 5, false, "2345"},
        {"position_past_the_last_start_marker", "c1dxc2345d", "c", "d", 6, false, ""},
        {"position_past_the_end_of_text", "c1d", "c", "d", 99, false, ""},
        // The end marker is searched in the rest from the same start position.
        {"end_search_uses_the_same_position", "xxabQQb", "a", "b", 3, false, "bQQ"},
        {"end_search_position_past_the_rest", "xxxxaXb", "a", "b", 5, false, ""},
        // Chinese text: GBK characters compared byte for byte.
        {"chinese_markers", G("地址：北京市；"), G("地址："), G("；"), 0, false, G("北京市")},
        // \x81\x61 is one GBK character whose second byte is the letter a: "ab" must not match there.
        {"no_match_at_a_second_byte", "\x81" "abXcabYc", "ab", "c", 0, false, "Y"},
        {"no_match_at_a_second_byte_case_sensitive", "\x81" "abXcabYc", "ab", "c", 0, true, "Y"},
        {"no_match_across_two_characters", G("中文内容"), "\xD0\xCE", G("容"), 0, false, ""},
        {"end_marker_not_at_a_second_byte", "[\x81" "]x]", "[", "]", 0, false, "\x81]x"},
        // Second bytes that are letters fold too when case does not matter.
        {"second_byte_letters_fold", "\x81" "AQz", "\x81" "a", "z", 0, false, "Q"},
        {"second_byte_letters_exact", "\x81" "AQz", "\x81" "a", "z", 0, true, ""},
        // Bytes at or above 0x80 never fold.
        {"high_bytes_do_not_fold", G("甲乙丙"), G("甲"), G("丙"), 0, false, G("乙")},
        // A lead byte at the very end stands alone.
        {"lone_lead_byte_at_the_end", "abQ\x81", "b", "\x81", 0, false, "Q"},
        {"marker_running_past_a_lone_lead_byte", "abQ\x81", "b", "\x81@", 0, false, ""},
        {"placeholder_then_x", "a\"xBz", G("#引号x"), "z", 0, false, "B"},
        {"placeholder_in_both_markers", "k=\"v\";", G("=#引号"), G("#引号;"), 0, false, "v"},
        {"placeholder_twice", "\"\"v\"\"", G("#引号#引号"), G("#引号#引号"), 0, false, "v"},
        {"placeholder_never_matches_itself", G("#引号v#引号"), G("#引号"), G("#引号"), 0, false, ""},
        {"empty_start_marker_matches_at_the_start", "abc", "", "c", 0, false, "ab"},
        {"empty_end_marker_gives_empty_text", "abc", "a", "", 0, false, ""},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TextBetweenTable : public ::testing::TestWithParam<Case> {};

TEST_P(TextBetweenTable, CutsTheExpectedText) {
    const Case& c = GetParam();
    std::string start = c.start, end = c.end;
    EXPECT_EQ(TextBetween(c.text, start, end, c.startPosition, c.caseSensitive), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextBetweenTable, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(FieldBetween, MatchesExactlyFromTheFirstCharacter) {
    struct F {
        std::string text, start, end, expected;
    };
    const std::vector<F> cases = {
        {"abcXYdef", "c", "d", "XY"},
        {"abcXYdef", "C", "d", ""},
        {"abcXYdef", "c", "D", ""},
        {"\x81" "abXcabYc", "ab", "c", "Y"},
        {"c1dc2d", "c", "d", "1"},
        {"XdYcZ", "c", "d", ""},
    };
    for (const F& f : cases) {
        std::string s = f.start, e = f.end;
        EXPECT_EQ(FieldBetween(f.text, s, e), f.expected) << f.text << " / " << f.start << " / " << f.end;
    }
}

TEST(TextBetween, WritesThePlaceholderReplacementBackIntoTheMarkers) {
    std::string start = G("cname#引号: #引号"), end = G("#引号}");
    TextBetween("whatever", start, end);
    EXPECT_EQ(start, "cname\": \"");
    EXPECT_EQ(end, "\"}");

    std::string s2 = G("#引号x#引号"), e2 = "y";
    FieldBetween("no match here", s2, e2);
    EXPECT_EQ(s2, "\"x\"");
    EXPECT_EQ(e2, "y");

    // Markers given as literals are accepted too.
    EXPECT_EQ(FieldBetween("a\"b\"", G("a#引号"), G("#引号")), "b");
}

TEST(TextBetween, MarkersWithoutThePlaceholderStayAsTheyWere) {
    std::string start = G("#引"), end = "\"";
    TextBetween(G("#引x\""), start, end);
    EXPECT_EQ(start, G("#引"));
    EXPECT_EQ(end, "\"");
}

// The IP-location reply: "cip" holds the address, "cname" is the last field, closed by the brace.
TEST(FieldBetween, CutsTheIpLocationReplyFields) {
    const std::string reply = G(R"(var returnCitySN = {"cip": "203.0.113.7", "cid": "110000", "cname": "北京市"};)");
    EXPECT_EQ(FieldBetween(reply, G("cname#引号: #引号"), G("#引号}")), G("北京市"));
    EXPECT_EQ(FieldBetween(reply, G("cip#引号: #引号"), G("#引号")), "203.0.113.7");

    const std::string noName = R"(var returnCitySN = {"cip": "203.0.113.7", "cid": "110000"};)";
    EXPECT_EQ(FieldBetween(noName, G("cname#引号: #引号"), G("#引号}")), "");
    EXPECT_EQ(FieldBetween(noName, G("cip#引号: #引号"), G("#引号")), "203.0.113.7");
}

TEST(FindAtCharacter, ReportsOnlyCharacterStarts) {
    const std::string text = "\x81" "a" "a" "\xB0\xA1" "a";  // [81 61] [61] [B0 A1] [61]
    EXPECT_EQ(FindAtCharacter(text, "a", 0, true), 2u);
    EXPECT_EQ(FindAtCharacter(text, "a", 3, true), 5u);
    // From the middle of a character the search resumes at the next character.
    EXPECT_EQ(FindAtCharacter(text, "\xA1", 4, true), std::string::npos);
    EXPECT_EQ(FindAtCharacter(text, "", 1, true), 2u);
    EXPECT_EQ(FindAtCharacter(text, "", text.size(), true), text.size());
    EXPECT_EQ(FindAtCharacter(text, "a", text.size() + 1, true), std::string::npos);
}

}  // namespace
}  // namespace jc
