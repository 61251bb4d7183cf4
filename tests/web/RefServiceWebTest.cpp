// The fetch and the IP-location lookup against the project's reference service: its HTTP log
// holds every request exactly as received, its routes serve the awkward replies.
#include <gtest/gtest.h>

#include "WebTestKit.h"
#include "support/RefServiceControl.h"
#include "web/IpLocation.h"
#include "web/WebFetch.h"

namespace jc {
namespace {

using namespace webtest;
using test::RefServiceControl;

class AtRefService : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so an unreachable service is
        // reported once, with its last error.
        ASSERT_TRUE(control_.Ping()) << "reference service not reachable: " << control_.LastError();
        ASSERT_TRUE(control_.Reset(false));
        port_ = std::to_string(control_.Ports().http);
        ASSERT_NE(port_, "0");
    }
    // Gives host:port and target without a scheme; the fetch has to cope with that form.
    std::string Url(const std::string& target) { return test::RefServiceHost() + ":" + port_ + target; }

    RefServiceControl control_;
    std::string port_;
};

TEST_F(AtRefService, RequestBytesAsReceived) {
    // Taken by value, because the host is rewritten in each case below.
    for (RequestCase c : RequestCases()) {
        SCOPED_TRACE(c.name);
        // The cases name the loopback address; the service may listen on another one.
        const std::string at = test::RefServiceHost() + ":{P}";
        // Only the host changes here. The {P} mark stays in the url, the normalised url and the
        // expected lines, and is filled with the port later.
        c.call.url = Replace(c.call.url, "127.0.0.1:{P}", at);
        c.normalisedUrl = Replace(c.normalisedUrl, "127.0.0.1:{P}", at);
        for (std::string& line : c.linesInOrder) line = Replace(line, "127.0.0.1:{P}", at);
        const std::string target = TargetOf(c);
        ASSERT_TRUE(control_.AddRoute(target, 200, "", "done"));
        // Emptied just before the fetch, so the single log entry expected below can only come from
        // this case.
        ASSERT_TRUE(control_.ClearHttpLog());
        FetchCall call = c.call;
        call.url = Replace(call.url, "{P}", port_);
        FetchResult r = FetchWithin(call);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(AsText(r.body), "done");
        EXPECT_EQ(r.url, Replace(c.normalisedUrl, "{P}", port_));
        auto log = control_.WaitForHttp(1);
        ASSERT_EQ(log.size(), 1u);
        ExpectRequest(c, log[0], port_);
        // Takes the route away again, so the next case starts without it even if it uses the same
        // target.
        control_.RemoveRoute(target);
    }
}

TEST_F(AtRefService, BodiesAndBrokenReplies) {
    // No body, exactly 1024 bytes, one byte more than 64 KB, and a long body that needs many
    // reads.
    for (size_t size : {size_t{0}, size_t{1024}, size_t{65537}, size_t{200000}}) {
        const std::string target = "/fill" + std::to_string(size);
        ASSERT_TRUE(control_.AddFilledRoute(target, size));
        FetchResult r = FetchWithin({Url(target)});
        ASSERT_TRUE(r.finished) << size;
        // ASSERT and not EXPECT, because the loop below indexes the body up to size.
        ASSERT_EQ(r.body.size(), size);
        bool pattern = true;
        // The expected fill is the alphabet over and over: byte 0 is a, byte 25 is z and byte 26
        // is a again.
        for (size_t i = 0; i < size; ++i) pattern = pattern && r.body[i] == 'a' + i % 26;
        EXPECT_TRUE(pattern) << "body of " << size << " bytes differs";
    }

    const std::string sent = PatternBytes(3000);
    // The route is given a length of 5000 but only 3000 bytes to send, so the fetch must end on
    // the close and not wait for the other 2000.
    ASSERT_TRUE(control_.AddCutRoute("/cut", 5000, sent));
    FetchResult cut = FetchWithin({Url("/cut")});
    ASSERT_TRUE(cut.finished) << "the fetch hung on a cut reply";
    // The 3000 bytes sent before the close, not an empty body.
    EXPECT_EQ(cut.body.size(), 3000u);
    // Compared only over the length received, so a body of the wrong size fails above and this
    // line still tells whether its bytes are the right ones.
    EXPECT_TRUE(AsText(cut.body) == sent.substr(0, cut.body.size()));

    ASSERT_TRUE(control_.AddRawRoute("/nothing", ""));
    FetchResult nothing = FetchWithin({Url("/nothing")});
    ASSERT_TRUE(nothing.finished);
    EXPECT_TRUE(nothing.body.empty());
}

TEST_F(AtRefService, DecodingModesOnServedBodies) {
    // The same two characters are served as six UTF-8 bytes here and as four Big5 bytes on the
    // next route; both fetches must give the same text.
    ASSERT_TRUE(control_.AddRoute("/utf8", 200, "Content-Type: text/plain; charset=utf-8\r\n", "\xE4\xB8\xAD\xE6\x96\x87"));
    ASSERT_TRUE(control_.AddRoute("/big5", 200, "Content-Type: text/plain; charset=big5\r\n", "\xA4\xA4\xA4\xE5"));
    // The last value picks the decoding; the empty ones before it leave headers, data and cookies
    // unset.
    FetchResult u = FetchWithin({Url("/utf8"), 0, "", "", "", kWebUtf8ToGbk});
    FetchResult b = FetchWithin({Url("/big5"), 0, "", "", "", kWebBig5ToGbk});
    ASSERT_TRUE(u.finished && b.finished);
    EXPECT_EQ(AsText(u.body), "中文");
    EXPECT_EQ(AsText(b.body), "中文");
    EXPECT_NE(u.responseHeaders.find("charset=utf-8"), std::string::npos) << u.responseHeaders;
}

TEST_F(AtRefService, PublicIpLocationFromTheService) {
    const std::string host = test::RefServiceHost() + ":" + port_;

    // The service's own answer: the caller's address and its default location.
    std::string location;
    // Has to come before SetIpLocation, which replaces the answer this query checks.
    EXPECT_EQ(QueryPublicIpLocation(host, location), "127.0.0.1");
    EXPECT_EQ(location, "北京市");

    ASSERT_TRUE(control_.SetIpLocation("203.0.113.77", "内蒙古自治区呼和浩特市"));
    // Drops the first query's request, so the log then holds only the second one.
    ASSERT_TRUE(control_.ClearHttpLog());
    EXPECT_EQ(QueryPublicIpLocation(host, location), "203.0.113.77");
    EXPECT_EQ(location, "内蒙古自治区呼和浩特市");

    auto log = control_.WaitForHttp(1);
    ASSERT_EQ(log.size(), 1u);
    ParsedRequest p = Parse(log[0]);
    EXPECT_EQ(p.lines[0], "GET /cityjson?ie=gb2312 HTTP/1.1");
    int accept = p.IndexOf(kAcceptHeaderLine);
    int referer = p.IndexOf("Referer: http://" + test::RefServiceHost() + ":" + port_ + "/cityjson?ie=gb2312");
    int language = p.IndexOf("Accept-Language: zh-cn");
    EXPECT_GT(accept, 0);
    EXPECT_GT(referer, accept);
    EXPECT_GT(language, referer);
    EXPECT_GT(p.IndexOf("Host: " + test::RefServiceHost() + ":" + port_), 0);
    EXPECT_GT(p.IndexOf(kAgentLine), 0);
    EXPECT_EQ(p.body, "");
    control_.Reset(false);
}

}  // namespace
}  // namespace jc
