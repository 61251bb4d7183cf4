// The HTTP side: the IP-location reply as the client's own field cutter reads it, the vendor
// and partner pages, every request recorded byte for byte, and the test routes (given
// replies, bodies of a given size, a reply cut off mid-body, raw bytes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "base/TextBetween.h"

namespace jc::ref::test {
namespace {

// Drives the service over real loopback sockets. Each test starts its own LocalService with a
// fresh data folder, sets it up through control lines, sends raw request text and compares the
// bytes that come back. Get writes a request that asks for the connection to close, Fetch sends it
// and splits what arrives into head, body and status, and Lookup runs the client's cutter over a
// body. Routes, location and request log belong to that one service, so the order of steps inside
// a test matters. Within this unnamed namespace Reply hides the struct of the same name in
// Harness.h.
struct Reply {
    std::string head, body;
    int status = 0;
    bool closed = false;
};

// One request on a connection of its own; the reply is read until the server closes.
Reply Fetch(LocalService& s, const std::string& request) {
    Client c(s.P().http);
    c.Send(request);
    std::string all;
    Reply r;
    // Waits for the close for at most the default 3000 ms. A request that leaves the connection
    // open would use up that time and leave closed false.
    r.closed = c.ReceiveUntilClosed(all);
    size_t end = all.find("\r\n\r\n");
    // The head keeps its blank line (hence + 4), so a search for a header with its \r\n also finds
    // the last one. Without a blank line all input counts as head and the body stays empty.
    r.head = all.substr(0, end == std::string::npos ? all.size() : end + 4);
    r.body = end == std::string::npos ? std::string() : all.substr(end + 4);
    // "HTTP/1.1 " is 9 characters long, so "HTTP/1.1 404 ..." is read from "404". Any other start
    // leaves the status at 0.
    if (all.rfind("HTTP/1.1 ", 0) == 0) r.status = std::atoi(all.c_str() + 9);
    return r;
}

// The target goes in as it is, so callers must escape it themselves. "Connection: close" is what
// lets Fetch return without waiting for its time limit.
std::string Get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
}

// What the client's lookup cuts out of the reply, with its own routine and markers.
std::pair<std::string, std::string> Lookup(const std::string& body) {
    // Going through c_str() ends the text at the first zero byte, as in a C string.
    std::string text(body.c_str());
    std::string ipStart = "cip" + std::string(kQuotePlaceholder) + ": " + kQuotePlaceholder,
                ipEnd = kQuotePlaceholder;
    // The end marker includes the closing brace, so it matches a location that stands last in its
    // object, while the address ends at the placeholder alone.
    std::string locStart = "cname" + std::string(kQuotePlaceholder) + ": " + kQuotePlaceholder,
                locEnd = std::string(kQuotePlaceholder) + "}";
    std::string loc = jc::FieldBetween(text, locStart, locEnd);
    return {jc::FieldBetween(text, ipStart, ipEnd), loc};
}

TEST(Http, IpLocationReplyGivesAddressAndLocationToTheClient) {
    LocalService s;
    auto r = Fetch(s, Get("/cityjson?ie=gb2312"));
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.head.find("charset=gb2312"), std::string::npos);
    // Must come before the loop: each IPLOC below replaces the address and location of this same
    // service.
    EXPECT_EQ(Lookup(r.body), std::make_pair(std::string("127.0.0.1"), G("北京市"))) << "defaults";

    struct Case {
        const char* name;
        std::string ip, location;
    };
    const std::vector<Case> cases = {
        {"set", "61.144.1.2", G("广东省深圳市")},
        {"empty address", "", G("上海市")},
        {"empty location", "1.2.3.4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hex turns an empty value into "-", so the line keeps its two arguments; the empty
        // location is sent as the address in hex followed by " -".
        s.Must("IPLOC " + Hex(c.ip) + " " + Hex(c.location));
        EXPECT_EQ(Lookup(Fetch(s, Get("/cityjson?ie=gb2312")).body), std::make_pair(c.ip, c.location));
    }
}

TEST(Http, ServesTheVendorAndPartnerPaths) {
    LocalService s;
    const struct {
        const char* path;
        const char* title;  // UTF-8
    } pages[] = {{"/tv/?s", "电视直播"},   {"/cmp.swf", "经典电视剧"}, {"/dy/cmp.swf", "影视在线"},
                 {"/yy/cmp.swf", "音乐视听"}, {"/zy/cmp.swf", "综艺在线"}, {"/56/cmp.swf", "美女直播"},
                 {"/av/av.swf", "十八禁片"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.path);
        auto r = Fetch(s, Get(page.path));
        EXPECT_EQ(r.status, 200);
        EXPECT_NE(r.head.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
        EXPECT_NE(r.body.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(r.body.find(std::string("<title>") + page.title + "</title>"), std::string::npos);
        // The path inside the page tells apart pages that share one layout, the query of "/tv/?s"
        // included.
        EXPECT_NE(r.body.find(std::string("<!-- ") + page.path + " -->"), std::string::npos);
    }
    // The parking page is empty: a parked pane shows and plays nothing.
    auto parking = Fetch(s, Get("/cs.htm"));
    EXPECT_EQ(parking.status, 200);
    EXPECT_NE(parking.body.find("<body style=\"margin:0\"></body>"), std::string::npos);
    EXPECT_EQ(parking.body.find("<div"), std::string::npos);
    EXPECT_EQ(Fetch(s, Get("/nothing/here")).status, 404);
    // Fetch reads until the close, so body bytes wrongly sent after a HEAD reply would show up
    // here.
    auto head = Fetch(s, "HEAD /cs.htm HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
}

// The body literal is split after \xff because the hex escape would otherwise take in the
// following "ab". Its length of 6 is passed explicitly, since the leading zero byte would end the
// string at once, and it must agree with the Content-Length header.
TEST(Http, RecordsEveryRequestExactlyAsReceived) {
    LocalService s;
    // Odd header case, repeated headers, a body with zero and high bytes, and two requests
    // on one kept-alive connection.
    const std::string post =
        std::string("POST /form?a=1&b=%20 HTTP/1.1\r\nhost: 127.0.0.1:8080\r\nAccept: */*\r\n") +
        "Referer: http://x/cityjson?ie=gb2312\r\nAccept-Language: zh-cn\r\n" +
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\nCookie: a=1\r\n" +
        "cookie: b=2\r\nContent-Length: 6\r\n\r\n" +
        std::string(
            "\x00\xff"
            "ab\r\n",
            6);
    const std::string get = "GET /cs.htm HTTP/1.1\r\nHost: x\r\n\r\n";
    {
        Client c(s.P().http);
        // Both requests leave in one Send, so the service has to find the start of the second by
        // the Content-Length of the first.
        c.Send(post + get);
        std::string first = c.Receive();
        // Both answered on the same connection, in order.
        while (first.find("</body></html>") == std::string::npos) {
            // One Receive may bring only the first reply. The loop goes on until the end of a page
            // has come, and an empty result, meaning time-out, stops it.
            std::string more = c.Receive();
            if (more.empty()) break;
            first += more;
        }
        EXPECT_EQ(first.rfind("HTTP/1.1 404", 0), 0u);
        EXPECT_NE(first.find("HTTP/1.1 200"), std::string::npos);
    }
    {
        Client cut(s.P().http);
        // The client goes out of scope right after this, which ends the connection in the middle
        // of the Host header.
        cut.Send("GET /half HTTP/1.1\r\nHo");
    }
    // Polled, because the third entry can appear only once the service has noticed that the client
    // is gone.
    auto log = s.WaitForData("HTTP-LOG", 3);
    ASSERT_EQ(log.size(), 3u);
    // The hex stands after the first space of a log line. With no space, npos + 1 is 0 and the
    // whole line is taken.
    auto bytes = [](const std::string& line) { return Unhex(line.substr(line.find(' ') + 1)); };
    EXPECT_EQ(bytes(log[0]), post);
    EXPECT_EQ(bytes(log[1]), get);
    EXPECT_EQ(bytes(log[2]), "GET /half HTTP/1.1\r\nHo")
        << "a request cut off by the client, as far as it came";
    s.Must("HTTP-CLEAR");
    EXPECT_TRUE(s.Must("HTTP-LOG").empty());
}

TEST(Http, RoutesAnswerWithTheGivenReply) {
    LocalService s;
    // Different bytes for the same two characters, 6 in UTF-8 and 4 in Big5, show that a route's
    // body goes out unconverted.
    const std::string utf8 = "\xe4\xb8\xad\xe6\x96\x87", big5 = "\xa4\xa4\xa4\xe5";  // 中文 in each
    // The arguments are path, status, headers and body, with "-" for none. The headers here lack a
    // final \r\n while those of /utf8 have one; both must give well-formed lines.
    s.Must("HTTP-ROUTE " + Hex("/moved") + " 302 " + Hex("Location: http://e.example/\r\nX-A: 1") + " -");
    s.Must("HTTP-ROUTE " + Hex("/utf8") + " 200 " + Hex("Content-Type: text/html; charset=utf-8\r\n") + " " +
           Hex(utf8));
    s.Must("HTTP-ROUTE " + Hex("/big5") + " 200 - " + Hex(big5));
    s.Must("HTTP-ROUTE " + Hex("/cityjson?ie=gb2312") + " 200 - " + Hex("var x = {};"));
    auto moved = Fetch(s, Get("/moved"));
    EXPECT_EQ(moved.status, 302);
    EXPECT_NE(moved.head.find("\r\nLocation: http://e.example/\r\nX-A: 1\r\n"), std::string::npos);
    EXPECT_NE(moved.head.find("Content-Length: 0\r\n"), std::string::npos);
    auto u = Fetch(s, Get("/utf8"));
    EXPECT_EQ(u.body, utf8);
    EXPECT_NE(u.head.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(Fetch(s, Get("/big5")).body, big5);
    EXPECT_EQ(Fetch(s, Get("/cityjson?ie=gb2312")).body, "var x = {};")
        << "a route overrides a built-in page";
    EXPECT_EQ(s.Ctl("HTTP-UNROUTE " + Hex("/cityjson?ie=gb2312")).status, "1");
    EXPECT_NE(Fetch(s, Get("/cityjson?ie=gb2312")).body.find("cname"), std::string::npos);
}

TEST(Http, BodiesOfAGivenSize) {
    LocalService s;
    // Each round replaces the route of the one before. 70000 is more than 16 bits can count.
    for (size_t size : {size_t(0), size_t(1024), size_t(70000)}) {
        SCOPED_TRACE(size);
        s.Must("HTTP-ROUTE-FILL " + Hex("/fill") + " " + std::to_string(size));
        auto r = Fetch(s, Get("/fill"));
        EXPECT_NE(r.head.find("Content-Length: " + std::to_string(size) + "\r\n"), std::string::npos);
        ASSERT_EQ(r.body.size(), size);
        // The filler runs through a to z. 997 is 38 * 26 + 9, so each sample moves on by 9
        // letters: index 0 is 'a', index 997 is 'j'.
        for (size_t i = 0; i < size; i += 997) EXPECT_EQ(r.body[i], static_cast<char>('a' + i % 26));
    }
}

TEST(Http, CutAndRawRepliesEndWithTheServerClosing) {
    LocalService s;
    // Announces 5000 bytes but sends 1200, so the close comes with 3800 still owed.
    s.Must("HTTP-ROUTE-CUT " + Hex("/cut") + " 5000 " + Hex(std::string(1200, 'z')));
    auto cut = Fetch(s, "GET /cut HTTP/1.1\r\nHost: x\r\n\r\n");  // keep-alive asked, closed anyway
    EXPECT_TRUE(cut.closed);
    EXPECT_NE(cut.head.find("Content-Length: 5000\r\n"), std::string::npos);
    EXPECT_EQ(cut.body, std::string(1200, 'z'));

    const std::string raw = "HTTP/1.0 200 OK\n\nno proper head";
    s.Must("HTTP-ROUTE-RAW " + Hex("/raw") + " " + Hex(raw));
    // Read without Fetch, because the whole stream has to match. This reply has no \r\n\r\n at
    // which to split it.
    Client c(s.P().http);
    c.Send("GET /raw HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string all;
    EXPECT_TRUE(c.ReceiveUntilClosed(all));
    EXPECT_EQ(all, raw);
}

TEST(Http, MalformedRequestsGetAnErrorAndAreRecorded) {
    LocalService s;
    // Nothing here asks for a close, so closing after the 400 is the service's own doing.
    auto r = Fetch(s, "BROKEN\r\n\r\n");
    EXPECT_EQ(r.status, 400);
    EXPECT_TRUE(r.closed);
    auto log = s.Must("HTTP-LOG");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(Unhex(log[0].substr(log[0].find(' ') + 1)), "BROKEN\r\n\r\n");
}

}  // namespace
}  // namespace jc::ref::test
