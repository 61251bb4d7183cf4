// The text side of a fetch: url normal form, host/path/port, and the header lines added to the
// caller's extra headers.
#include <gtest/gtest.h>

#include "web/WebUrl.h"

namespace jc {
namespace {

TEST(WebUrl, NormalisesBlanksAndScheme) {
    struct C {
        std::string in, out;
    };
    const std::vector<C> cases = {
        {" example.com/a ", "http://example.com/a"},
        {"\xA1\xA1 example.com \xA1\xA1", "http://example.com"},  // full-width spaces
        {"http://example.com/", "http://example.com/"},
        {"https://example.com/", "https://example.com/"},
        {"HTTP://example.com/", "http://HTTP://example.com/"},  // capitals are no scheme
        {"   ", "http://"},
        {"", "http://"},
        // The second byte of 啊 (B0 A1) followed by A1 is not a full-width space.
        {"x\xB0\xA1\xA1\xA1", "http://x\xB0\xA1"},
        {"x\xB0\xA1", "http://x\xB0\xA1"},
        {"a b", "http://a b"},
    };
    for (const C& c : cases) {
        std::string url = c.in;
        NormaliseUrl(url);
        EXPECT_EQ(url, c.out) << "[" << c.in << "]";
    }
}

TEST(WebUrl, SplitsHostPathAndPort) {
    struct C {
        std::string url, host, path;
        long port;
    };
    const std::vector<C> cases = {
        {"http://Host:8080/a?b=1", "host", "/a?b=1", 8080},
        {"http://www.Example.COM", "www.example.com", "/", 80},
        {"http://example.com/", "example.com", "/", 80},
        {"http://example.com/x/y.php?q=a/b#f", "example.com", "/x/y.php?q=a/b#f", 80},
        {"http://example.com:/p", "example.com", "/p", 0},
        {"http://example.com:12ab/p", "example.com", "/p", 12},
        {"http://example.com:99999/p", "example.com", "/p", 65536},  // out of range, not wrapped
        {"http://127.0.0.1:18080/cityjson?ie=gb2312", "127.0.0.1", "/cityjson?ie=gb2312", 18080},
        // No TLS: an https url goes to the HTTP default port.
        {"https://secure.example.com/p", "secure.example.com", "/p", 0},
        {"https://secure.example.com:8443/p", "secure.example.com", "/p", 0},
        // Host names that also occur inside the scheme still give the path after the host.
        {"http://t/x", "t", "/x", 80},
        {"http://p:81/y", "p", "/y", 81},
        {"https://ps/z", "ps", "/z", 0},
        {"http://", "", "/", 80},
    };
    for (const C& c : cases) {
        HttpTarget t = SplitHttpUrl(c.url);
        EXPECT_EQ(t.host, c.host) << c.url;
        EXPECT_EQ(t.path, c.path) << c.url;
        EXPECT_EQ(t.port, c.port) << c.url;
    }
}

TEST(WebUrl, AppendsHeaderLinesInOrderOnlyWhenAbsent) {
    const std::string url = "http://h/p";
    const std::string accept = kAcceptLine;
    const std::string referer = "Referer: http://h/p\r\n";
    const std::string lang = "Accept-Language: zh-cn\r\n";
    struct C {
        const char* name;
        std::string given;
        bool post;
        std::string data, cookies, expected;
    };
    const std::vector<C> cases = {
        {"get_plain", "", false, "", "", accept + referer + lang},
        {"get_with_cookies", "", false, "", "a=1; b=2", accept + referer + lang + "Cookie: a=1; b=2\r\n\r\n"},
        {"get_ignores_post_data", "", false, "x=1", "", accept + referer + lang},
        {"post_with_data", "", true, "x=1&y=22", "",
         accept + referer + lang + kFormContentType + "Content-Length: 8\r\n"},
        {"post_with_data_and_cookies", "", true, "x", "c=3",
         accept + referer + lang + kFormContentType + "Content-Length: 1\r\nCookie: c=3\r\n\r\n"},
        {"post_without_data", "", true, "", "", accept + referer + lang},
        {"lower_case_accept_given", "accept: text/plain\r\n", false, "", "",
         "accept: text/plain\r\n" + referer + lang},
        {"all_three_given", "REFERER: x\r\nAccept: */*\r\naccept-language: en\r\n", false, "", "",
         "REFERER: x\r\nAccept: */*\r\naccept-language: en\r\n"},
        // "Accept: " is searched as a piece of text: Accept-Language alone does not hold it.
        {"only_accept_language_given", "Accept-Language: en\r\n", false, "", "",
         "Accept-Language: en\r\n" + accept + referer},
    };
    for (const C& c : cases) {
        std::string headers = c.given;
        AppendRequestHeaders(headers, url, c.post, c.data, c.cookies);
        EXPECT_EQ(headers, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace jc
