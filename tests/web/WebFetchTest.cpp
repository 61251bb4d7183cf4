// 网页_访问 against a real HTTP server on loopback: the request bytes as the server received
// them, bodies of awkward sizes and broken replies, the decoding modes, message handling during
// the reads, and the bad-method box.
#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <memory>
#include <sstream>

#include "support/LoopbackHttpServer.h"
#include "WebTestKit.h"
#include "support/RecordingSeam.h"
#include "web/WebFetch.h"
#include "web/WebUrl.h"

namespace jc {
namespace {

using test::HttpConnection;
using test::LoopbackHttpServer;
using test::OkReply;
using namespace webtest;

class WebFetchRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(WebFetchRequest, ServerReceivesTheExpectedBytes) {
    const RequestCase& c = GetParam();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Listening());
    server.ReplyWith(OkReply("done"));
    const std::string port = std::to_string(server.Port());

    FetchCall call = c.call;
    call.url = Replace(call.url, "{P}", port);
    FetchResult r = FetchWithin(call);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(AsText(r.body), "done");
    EXPECT_EQ(r.url, Replace(c.normalisedUrl, "{P}", port)) << "the caller's url is normalised in place";

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    ExpectRequest(c, requests[0], port);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebFetchRequest, ::testing::ValuesIn(RequestCases()),
                         [](const ::testing::TestParamInfo<RequestCase>& i) { return std::string(i.param.name); });

TEST(WebFetch, GetWithCookiesLeavesTheCookieLineAndABlankLineInTheCallersHeaders) {
    LoopbackHttpServer server;
    server.ReplyWith(OkReply("ok"));
    FetchCall call{"127.0.0.1:" + std::to_string(server.Port()) + "/c", 0, "X-A: 1\r\n", "", "u=9"};
    FetchResult r = FetchWithin(call);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.headers, "X-A: 1\r\n" + kAcceptHeaderLine + "\r\nReferer: " + r.url +
                             "\r\nAccept-Language: zh-cn\r\nCookie: u=9\r\n\r\n");
}

// A host in capitals, port 8080 and a path with a query: the Host line carries the host in
// small letters and the port. Port 8080 is used when it is free on this machine.
TEST(WebFetch, HostPortAndQueryFromTheUrl) {
    auto server = std::make_unique<LoopbackHttpServer>(8080);
    if (!server->Listening()) server = std::make_unique<LoopbackHttpServer>();
    ASSERT_TRUE(server->Listening());
    server->ReplyWith(OkReply("q"));
    const std::string port = std::to_string(server->Port());
    FetchResult r = FetchWithin({"LOCALHOST:" + port + "/a?b=1"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(AsText(r.body), "q");
    auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    ParsedRequest p = Parse(requests[0]);
    EXPECT_EQ(p.lines[0], "GET /a?b=1 HTTP/1.1") << requests[0];
    EXPECT_GT(p.IndexOf("Host: localhost:" + port), 0) << requests[0];
    EXPECT_GT(p.IndexOf("Referer: http://LOCALHOST:" + port + "/a?b=1"), 0) << requests[0];
    if (server->Port() != 8080) std::printf("port 8080 was taken; used %s\n", port.c_str());
}


TEST(WebFetch, BodiesOfAwkwardSizesArriveWhole) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{2048},
                        size_t{70000}, size_t{300000}}) {
        LoopbackHttpServer server;
        const std::string body = PatternBytes(size);
        server.ReplyWith(OkReply(body));
        FetchResult r = FetchWithin({"127.0.0.1:" + std::to_string(server.Port()) + "/b"});
        ASSERT_TRUE(r.finished) << size;
        EXPECT_EQ(r.body.size(), size);
        EXPECT_TRUE(AsText(r.body) == body) << "body of " << size << " bytes differs";
    }
}

TEST(WebFetch, BodyWithoutLengthEndsWhenTheServerCloses) {
    LoopbackHttpServer server;
    const std::string body = PatternBytes(5000);
    server.ReplyWith("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
    FetchResult r = FetchWithin({"127.0.0.1:" + std::to_string(server.Port()) + "/nolen"});
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(AsText(r.body) == body);
}

TEST(WebFetch, ChunkedBodyIsJoined) {
    LoopbackHttpServer server;
    server.ReplyWith("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                     "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
    FetchResult r = FetchWithin({"127.0.0.1:" + std::to_string(server.Port()) + "/chunked"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(AsText(r.body), "hello world");
}

TEST(WebFetch, ServerClosingMidBodyGivesWhatArrivedWithoutHanging) {
    LoopbackHttpServer server;
    const std::string full = PatternBytes(5000);
    server.SetScript([&](HttpConnection& c, const std::string&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + full.substr(0, 3000));
    });
    FetchResult r = FetchWithin({"127.0.0.1:" + std::to_string(server.Port()) + "/cut"});
    ASSERT_TRUE(r.finished) << "the fetch hung on a cut reply";
    // All 3000 bytes arrived before the close: they are what comes back, no more, no other.
    EXPECT_EQ(r.body.size(), 3000u);
    EXPECT_TRUE(AsText(r.body) == full.substr(0, r.body.size()));
}

TEST(WebFetch, ServerClosingWithoutReplyGivesEmptyBytes) {
    LoopbackHttpServer server;
    server.SetScript([](HttpConnection&, const std::string&) {});
    FetchResult r = FetchWithin({"127.0.0.1:" + std::to_string(server.Port()) + "/silent"});
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.body.empty());
}

TEST(WebFetch, UnreachablePortGivesEmptyBytesAndBlankHeaders) {
    int port;
    {
        LoopbackHttpServer probe;  // a port that was free a moment ago and is closed now
        port = probe.Port();
    }
    FetchResult r = FetchWithin({"127.0.0.1:" + std::to_string(port) + "/x"});
    ASSERT_TRUE(r.finished) << "the fetch hung on a closed port";
    EXPECT_TRUE(r.body.empty());
    // No reply, no status line. Windows fails the header query (the text stays blanks); Wine
    // answers it with a bare line break.
    EXPECT_NE(r.responseHeaders, "(untouched)");
    EXPECT_EQ(r.responseHeaders.find("HTTP/"), std::string::npos);
    EXPECT_EQ(r.responseHeaders.find_first_not_of(" \r\n"), std::string::npos) << r.responseHeaders;
    std::printf("header text after a refused connection: %s\n",
                r.responseHeaders == std::string(2048, ' ') ? "2048 blanks" : "line breaks only");
}

TEST(WebFetch, ResponseHeadersComeBackRaw) {
    LoopbackHttpServer server;
    server.ReplyWith(OkReply("b", "X-Reply: yes\r\n"));
    FetchResult r = FetchWithin({"127.0.0.1:" + std::to_string(server.Port()) + "/h"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.responseHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.responseHeaders;
    EXPECT_NE(r.responseHeaders.find("\r\nX-Reply: yes\r\n"), std::string::npos) << r.responseHeaders;
    EXPECT_EQ(r.responseHeaders.substr(r.responseHeaders.size() - 4), "\r\n\r\n");

    // Headers beyond the 2048-byte buffer are not returned: the text is all blanks.
    server.ReplyWith(OkReply("b", "X-Big: " + std::string(3000, 'z') + "\r\n"));
    FetchResult big = FetchWithin({"127.0.0.1:" + std::to_string(server.Port()) + "/big"});
    ASSERT_TRUE(big.finished);
    EXPECT_EQ(AsText(big.body), "b");
    EXPECT_EQ(big.responseHeaders, std::string(2048, ' '));
}

// The reply bodies are real UTF-8 and Big5 bytes; the results are GBK.
TEST(WebFetch, DecodingModes) {
    LoopbackHttpServer server;
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";        // 中文
    const std::string big5 = "\xA4\xA4\xA4\xE5";                // 中文
    const std::string big5Traditional = "\xC5\xE9\xA8\x7C";     // 體育
    const std::string gbkTraditional = "\xF3\x77\xD3\xFD";      // 體育
    const std::string gbkSimplified = "\xCC\xE5\xD3\xFD";       // 体育
    std::string reply;
    server.SetScript([&](HttpConnection& c, const std::string&) { c.Send(OkReply(reply)); });
    auto fetch = [&](const std::string& body, int mode) {
        reply = body;
        FetchResult r = FetchWithin({"127.0.0.1:" + std::to_string(server.Port()) + "/d", 0, "", "", "", mode});
        EXPECT_TRUE(r.finished);
        return AsText(r.body);
    };
    EXPECT_EQ(fetch(utf8, kWebUtf8ToGbk), "中文");
    EXPECT_EQ(fetch(utf8, kWebUtf8ToGbk).size(), 4u);
    EXPECT_EQ(fetch(big5, kWebBig5ToGbk), "中文");
    // The text ends at the first zero byte, in both modes.
    EXPECT_EQ(fetch(utf8 + std::string(1, '\0') + utf8, kWebUtf8ToGbk), "中文");
    EXPECT_EQ(fetch(big5 + std::string(1, '\0') + big5, kWebBig5ToGbk), "中文");
    // Raw and unknown modes keep every byte, zeros included.
    const std::string withZero = utf8 + std::string(1, '\0') + "x";
    EXPECT_EQ(fetch(withZero, kWebRaw), withZero);
    EXPECT_EQ(fetch(withZero, 7), withZero);
    EXPECT_EQ(fetch("", kWebUtf8ToGbk), "");

    // Traditional to simplified: expected where the platform has the mapping; elsewhere the
    // traditional text comes through as GBK, nothing lost.
    wchar_t mapped[4] = {};
    const wchar_t traditional[] = L"\u9AD4\u80B2";  // 體育
    int n = LCMapStringW(MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT),
                         LCMAP_SIMPLIFIED_CHINESE, traditional, 2, mapped, 4);
    const DWORD mapError = GetLastError();
    const bool platformMaps = n == 2 && mapped[0] == L'\u4F53';
    std::printf("traditional-to-simplified mapping on this platform: %s (LCMapStringW gave %d, error %lu)\n",
                platformMaps ? "yes" : "no", n, static_cast<unsigned long>(mapError));
    EXPECT_EQ(fetch(big5Traditional, kWebBig5ToGbk), platformMaps ? gbkSimplified : gbkTraditional);
    EXPECT_EQ(fetch("\xBE\xC7\xB2\xDF", kWebBig5ToGbk), platformMaps ? "学习" : "\x8C\x57\xC1\x95");  // 學習
}

// Between reads the fetch handles the calling thread's waiting messages: after the first 1024
// bytes the server posts a message to a window of the fetching thread and holds the rest of the
// body back until that message has been handled.
HANDLE g_probeHandled = nullptr;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP + 7 && g_probeHandled) SetEvent(g_probeHandled);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(WebFetch, HandlesWaitingMessagesBetweenReads) {
    g_probeHandled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"JcWebPumpProbe";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);

    LoopbackHttpServer server;
    const std::string body = PatternBytes(3000);
    bool releasedByMessage = false;
    server.SetScript([&](HttpConnection& c, const std::string&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n" + body.substr(0, 1024));
        PostMessageW(hwnd, WM_APP + 7, 0, 0);
        releasedByMessage = WaitForSingleObject(g_probeHandled, 8000) == WAIT_OBJECT_0;
        c.Send(body.substr(1024));
    });
    std::string url = "127.0.0.1:" + std::to_string(server.Port()) + "/slow";
    WebBytes got = 网页_访问(url);  // on this thread, which owns the window
    EXPECT_TRUE(releasedByMessage) << "the posted message was not handled while the body came in";
    EXPECT_TRUE(AsText(got) == body);
    DestroyWindow(hwnd);
    CloseHandle(g_probeHandled);
    g_probeHandled = nullptr;
}

TEST(WebFetch, BadMethodShowsTheBoxAndSendsNothing) {
    LoopbackHttpServer server;
    test::RecordingSeam seam;
    SetSeam(&seam);
    for (int method : {2, -1, 100}) {
        std::string url = " 127.0.0.1:" + std::to_string(server.Port()) + "/m ";
        std::string headers = "X-Keep: 1\r\n", responseHeaders = "before";
        WebBytes got = 网页_访问(url, method, &headers, "data", "c=1", 0, &responseHeaders);
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(headers, "X-Keep: 1\r\n");
        EXPECT_EQ(responseHeaders, "before");
    }
    SetSeam(nullptr);
    auto boxes = seam.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& b : boxes) {
        EXPECT_EQ(b.text, "【网页_访问】命令的第二个【访问方式】参数有误,请返回修改");
        EXPECT_EQ(b.caption, "友情提醒");
        EXPECT_EQ(b.style, 0u);
    }
    Sleep(200);
    EXPECT_EQ(server.Connections(), 0);
}

TEST(WebFetch, UnresolvableHostGivesEmptyBytes) {
    FetchResult r = FetchWithin({"no-such-host.invalid/x"});
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.body.empty());
}

}  // namespace
}  // namespace jc
