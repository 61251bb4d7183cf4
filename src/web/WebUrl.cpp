/*
 * Does the string work around an HTTP request without touching the network. NormaliseUrl comes
 * first: SplitHttpUrl and AppendRequestHeaders take the url as it stands, one to cut out host,
 * path and port, the other to write the Referer line. Trimming and lowering step by whole GBK
 * characters, because a second byte may have the value of an ASCII letter. Apart from constant
 * strings, the functions work only on their arguments.
 */
#include "web/WebUrl.h"

#include <vector>

namespace jc {

// A const at namespace scope is private to its file by default; the extern declaration in the
// header is what makes these two visible elsewhere.
const char kAcceptLine[] =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded\r\n";

namespace {

constexpr char kFullWidthSpace[] = "\xA1\xA1";

// A byte from 0x80 up starts a two-byte character. A lone one at the very end counts as 1, so
// walks never step past the text.
size_t CharLength(const std::string& s, size_t i) {
    return static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters lowered; two-byte characters left whole.
std::string LowerAscii(const std::string& s) {
    std::string out = s;
    // Skipping second bytes matters: one in the range 0x41 to 0x5A would otherwise be "lowered"
    // into a different character.
    for (size_t i = 0; i < out.size(); i += CharLength(out, i)) out[i] = Lower(out[i]);
    return out;
}

size_t FindIgnoringCase(const std::string& text, const std::string& needle, size_t from) {
    if (needle.size() > text.size()) return std::string::npos;
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && Lower(text[i + k]) == Lower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string::npos;
}

void RemoveAll(std::string& s, const std::string& what) {
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
}

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0; }

}  // namespace

std::string TrimBlanks(const std::string& text) {
    // Character starts, so that the end is trimmed by whole characters too.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) starts.push_back(i);
    auto isBlankAt = [&](size_t k) {
        size_t at = starts[k];
        size_t len = (k + 1 < starts.size() ? starts[k + 1] : text.size()) - at;
        return (len == 1 && text[at] == ' ') || (len == 2 && text.compare(at, 2, kFullWidthSpace) == 0);
    };
    // first and last bound a half-open range of characters, not bytes. For "  ab " they end as 2
    // and 4, giving "ab"; for blanks only they meet and the result is empty.
    size_t first = 0, last = starts.size();
    while (first < last && isBlankAt(first)) ++first;
    while (last > first && isBlankAt(last - 1)) --last;
    if (first == last) return {};
    size_t begin = starts[first], end = last < starts.size() ? starts[last] : text.size();
    return text.substr(begin, end - begin);
}

void NormaliseUrl(std::string& url) {
    url = TrimBlanks(url);
    if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) url = "http://" + url;
}

HttpTarget SplitHttpUrl(const std::string& url) {
    HttpTarget t;
    std::string host = url;
    RemoveAll(host, "https://");
    RemoveAll(host, "http://");
    // The slash cut comes before the colon cut: "Host:8080/a?b=1" becomes "Host:8080", then
    // "Host".
    host = host.substr(0, host.find('/'));
    host = host.substr(0, host.find(':'));
    t.host = LowerAscii(host);

    // The host is looked for after the scheme: searched from the first character, a host such
    // as "t" or "ps" would be found inside "https://" and the path would begin there.
    size_t schemeEnd = StartsWith(url, "https://") ? 8 : StartsWith(url, "http://") ? 7 : 0;
    // t.host is already lower case while url keeps its own spelling, so the search ignores case.
    // The path is then cut from url and keeps its case.
    size_t hostAt = FindIgnoringCase(url, t.host, schemeEnd);
    size_t slash = hostAt == std::string::npos ? std::string::npos : url.find('/', hostAt);
    t.path = slash == std::string::npos ? "/" : url.substr(slash);

    std::string authority;
    if (FindIgnoringCase(url.substr(0, 7), "http://", 0) != 0) {
        // For an https url the first slash belongs to the scheme, so authority is just "https:".
        // Its colon has no digits after it, and the port comes out as 0.
        authority = url.substr(0, url.find('/'));
    } else {
        size_t end = url.find('/', 7);
        authority = end == std::string::npos ? url.substr(7) : url.substr(7, end - 7);
    }
    size_t colon = authority.find(':');
    if (colon == std::string::npos) {
        t.port = 80;
    } else {
        long port = 0;
        // Stops at the first character that is not a digit. "8080" builds up as 8, 80, 808, 8080;
        // "70000" passes the limit on its last digit and becomes 65536, which 网页_访问 refuses.
        for (size_t i = colon + 1; i < authority.size() && authority[i] >= '0' && authority[i] <= '9'; ++i) {
            port = port * 10 + (authority[i] - '0');
            if (port > 65535) {  // no such port: stays out of range rather than wrapping
                port = 65536;
                break;
            }
        }
        t.port = port;
    }
    return t;
}

bool ContainsIgnoringCase(const std::string& text, const std::string& needle) {
    return FindIgnoringCase(text, needle, 0) != std::string::npos;
}

void AppendRequestHeaders(std::string& extraHeaders, const std::string& url, bool post, const std::string& postData,
                          const std::string& cookies) {
    // The colon and space are part of the name searched for, so an existing "Accept-Language: "
    // line does not pass for "Accept: ".
    if (!ContainsIgnoringCase(extraHeaders, "Accept: ")) extraHeaders += kAcceptLine;
    if (!ContainsIgnoringCase(extraHeaders, "Referer: ")) extraHeaders += "Referer: " + url + "\r\n";
    if (!ContainsIgnoringCase(extraHeaders, "Accept-Language: ")) extraHeaders += "Accept-Language: zh-cn\r\n";
    if (post && !postData.empty()) {
        extraHeaders += kFormContentType;
        // Counts bytes, and must equal the length 网页_访问 hands to HttpSendRequestA.
        extraHeaders += "Content-Length: " + std::to_string(postData.size()) + "\r\n";
    }
    // Comes last because its double line break closes the header block.
    if (!cookies.empty()) extraHeaders += "Cookie: " + cookies + "\r\n\r\n";
}

}  // namespace jc
