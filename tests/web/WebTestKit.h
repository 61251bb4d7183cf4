// Shared by the fetch tests against the loopback server and against the reference service:
// a fetch with a time limit, a request taken apart into lines, and the table of request cases
// with their expected lines.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/WebFetch.h"

namespace jc::webtest {

const std::string kAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
const std::string kAcceptHeaderLine =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

struct FetchCall {
    FetchCall(std::string u, int m = 0, std::string h = "", std::string p = "", std::string c = "", int d = 0)
        : url(std::move(u)), method(m), headers(std::move(h)), postData(std::move(p)), cookies(std::move(c)), mode(d) {}
    std::string url;
    int method;
    std::string headers, postData, cookies;
    int mode;
};

struct FetchResult {
    bool finished = false;
    WebBytes body;
    std::string url, headers, responseHeaders = "(untouched)";
};

// Runs the fetch on a thread of its own and gives up after timeoutMs, so that a hang fails the
// test instead of stalling the run.
inline FetchResult FetchWithin(const FetchCall& call, int timeoutMs = 20000) {
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        FetchResult r;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call] {
        FetchResult r;
        r.url = call.url;
        r.headers = call.headers;
        r.body = 网页_访问(r.url, call.method, &r.headers, call.postData, call.cookies, call.mode, &r.responseHeaders);
        r.finished = true;
        std::lock_guard<std::mutex> lock(shared->m);
        shared->r = std::move(r);
        shared->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(shared->m);
    shared->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return shared->r.finished; });
    return shared->r;
}

inline std::string AsText(const WebBytes& b) { return std::string(b.begin(), b.end()); }

// The head of a request as lines (without their line breaks), and the body after the blank line.
struct ParsedRequest {
    std::vector<std::string> lines;
    std::string body;
    int IndexOf(const std::string& line) const {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == line) return static_cast<int>(i);
        return -1;
    }
    int CountStartingWith(const std::string& prefix, bool ignoreCase = false) const {
        int n = 0;
        for (const auto& l : lines) {
            std::string a = l.substr(0, prefix.size()), b = prefix;
            if (ignoreCase) {
                for (auto* s : {&a, &b})
                    for (char& c : *s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            }
            n += a == b;
        }
        return n;
    }
};

inline ParsedRequest Parse(const std::string& raw) {
    ParsedRequest p;
    size_t end = raw.find("\r\n\r\n");
    std::string head = raw.substr(0, end);
    p.body = end == std::string::npos ? "" : raw.substr(end + 4);
    for (size_t at = 0; at <= head.size();) {
        size_t nl = head.find("\r\n", at);
        if (nl == std::string::npos) nl = head.size();
        p.lines.push_back(head.substr(at, nl - at));
        at = nl + 2;
    }
    return p;
}

// Every occurrence of from, searched after the text put in (so a replacement that contains
// from, or equals it, ends).
inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

struct RequestCase {
    const char* name;
    FetchCall call;              // "{P}" in the url stands for the server's port
    std::string normalisedUrl;   // "{P}" as above
    std::string requestLine;
    std::vector<std::string> linesInOrder;  // must all be there, in this order
    std::vector<std::string> absentPrefixes;  // no line may begin with these (case ignored)
    std::string body;
};

inline std::vector<RequestCase> RequestCases() {
    const std::string referer = "Referer: http://127.0.0.1:{P}";
    return {
        {"get_with_cookies",
         {"127.0.0.1:{P}/page?x=1", 0, "", "", "sid=42; lang=zh"},
         "http://127.0.0.1:{P}/page?x=1",
         "GET /page?x=1 HTTP/1.1",
         {kAcceptHeaderLine, referer + "/page?x=1", "Accept-Language: zh-cn", "Cookie: sid=42; lang=zh"},
         {"Content-Type:", "Content-Length:"},
         ""},
        {"post_with_data",
         {"http://127.0.0.1:{P}/submit", 1, "", "name=%D6%D0&n=2", ""},
         "http://127.0.0.1:{P}/submit",
         "POST /submit HTTP/1.1",
         {kAcceptHeaderLine, referer + "/submit", "Accept-Language: zh-cn",
          "Content-Type: application/x-www-form-urlencoded", "Content-Length: 15"},
         {"Cookie:"},
         "name=%D6%D0&n=2"},
        {"post_with_data_and_cookies",
         {"http://127.0.0.1:{P}/submit", 1, "", "a=1", "k=v"},
         "http://127.0.0.1:{P}/submit",
         "POST /submit HTTP/1.1",
         {kAcceptHeaderLine, referer + "/submit", "Accept-Language: zh-cn",
          "Content-Type: application/x-www-form-urlencoded", "Content-Length: 3", "Cookie: k=v"},
         {},
         "a=1"},
        {"post_without_data",
         {"http://127.0.0.1:{P}/empty", 1, "", "", ""},
         "http://127.0.0.1:{P}/empty",
         "POST /empty HTTP/1.1",
         {kAcceptHeaderLine, referer + "/empty", "Accept-Language: zh-cn"},
         // The HTTP layer may state a length of 0 itself; the routine adds no length or type.
         {"Content-Type:", "Content-Length: 1", "Content-Length: 2", "Cookie:"},
         ""},
        {"lower_case_accept_given",
         {"http://127.0.0.1:{P}/h", 0, "accept: text/plain\r\nX-Trace: 7\r\n", "", ""},
         "http://127.0.0.1:{P}/h",
         "GET /h HTTP/1.1",
         {"accept: text/plain", "X-Trace: 7", referer + "/h", "Accept-Language: zh-cn"},
         {"Accept: image/"},
         ""},
        {"blanks_and_no_scheme",
         {"  \xA1\xA1" "127.0.0.1:{P}/blank?q=1 \xA1\xA1 ", 0, "", "", ""},
         "http://127.0.0.1:{P}/blank?q=1",
         "GET /blank?q=1 HTTP/1.1",
         {kAcceptHeaderLine, referer + "/blank?q=1", "Accept-Language: zh-cn"},
         {},
         ""},
        {"no_path",
         {"http://127.0.0.1:{P}", 0, "", "", ""},
         "http://127.0.0.1:{P}",
         "GET / HTTP/1.1",
         {"Host: 127.0.0.1:{P}", kAcceptHeaderLine, referer, "Accept-Language: zh-cn"},
         {},
         ""},
    };
}

inline std::string PatternBytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);  // zero bytes included
    return s;
}

inline void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// The request as the server received it against the case: request line, agent, the case's lines
// in their order, one line each of Accept, Referer and Accept-Language, no forbidden line, body.
inline void ExpectRequest(const RequestCase& c, const std::string& raw, const std::string& port) {
    ParsedRequest p = Parse(raw);
    SCOPED_TRACE("request as received:\n" + raw);
    ASSERT_FALSE(p.lines.empty());
    EXPECT_EQ(p.lines[0], c.requestLine);
    EXPECT_GT(p.IndexOf(kAgentLine), 0);
    EXPECT_EQ(p.CountStartingWith("User-Agent:", true), 1);
    int last = 0;
    for (const std::string& want : c.linesInOrder) {
        int at = p.IndexOf(Replace(want, "{P}", port));
        EXPECT_GT(at, last) << "missing or out of order: " << want;
        last = std::max(last, at);
    }
    EXPECT_EQ(p.CountStartingWith("Accept:", true), 1) << "exactly one Accept line";
    EXPECT_EQ(p.CountStartingWith("Referer:", true), 1);
    EXPECT_EQ(p.CountStartingWith("Accept-Language:", true), 1);
    for (const std::string& no : c.absentPrefixes) EXPECT_EQ(p.CountStartingWith(no, true), 0) << no;
    EXPECT_EQ(p.body, c.body);
}

// The path and query a case's url asks for.
inline std::string TargetOf(const RequestCase& c) { return c.requestLine.substr(c.requestLine.find(' ') + 1, c.requestLine.rfind(' ') - c.requestLine.find(' ') - 1); }

}  // namespace jc::webtest
