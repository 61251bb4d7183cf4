/*
 * Parses requests from the front of buffer_, which Feed extends and a complete request shortens.
 * Next looks for the end of the head, checks the request line, the headers and the body length,
 * and takes the request out once its whole body is there. NeedMore and Bad leave buffer_ as it
 * was, so after NeedMore the caller must feed more bytes, and the head is then parsed afresh.
 */
#include "HttpRequestReader.h"

#include "Text.h"

namespace jc::ref {

const std::string* FindHeader(const HttpRequest& r, std::string_view name) {
    for (const auto& h : r.headers)
        if (EqualsNoCase(h.first, name)) return &h.second;
    return nullptr;
}

static std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// Compares whole comma-separated items: "Upgrade, close" holds "close", but "closed" does not.
static bool ContainsToken(std::string_view value, std::string_view token) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        std::string item = Trim(
            value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (EqualsNoCase(item, token)) return true;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return false;
}

HttpRequestReader::Result HttpRequestReader::Next(HttpRequest& out) {
    out = HttpRequest();
    // Leading blank lines between requests are tolerated (RFC 9112, 2.2).
    size_t skip = 0;
    while (skip < buffer_.size() && (buffer_[skip] == '\r' || buffer_[skip] == '\n')) ++skip;
    // Heads may end in CRLF or bare LF blank lines; the earlier of the two ends this request, as
    // the later may belong to its body or to a following request.
    size_t crlf = buffer_.find("\r\n\r\n", skip), lf = buffer_.find("\n\n", skip);
    size_t headEnd;
    if (crlf == std::string::npos && lf == std::string::npos) {
        if (buffer_.size() - skip > kMaxHead) {
            out.raw = buffer_;
            out.errorStatus = 431;
            return Result::Bad;
        }
        return Result::NeedMore;
    }
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf))
        headEnd = crlf + 4;
    else
        headEnd = lf + 2;
    // head and lines are views into buffer_, valid only until the erase at the end; what goes into
    // out is copied.
    std::string_view head(buffer_.data() + skip, headEnd - skip);
    auto bad = [&](int status) {
        out.raw = buffer_.substr(0, headEnd);
        out.errorStatus = status;
        return Result::Bad;
    };
    if (head.size() > kMaxHead) return bad(431);

    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < head.size()) {
        size_t nl = head.find('\n', at);
        // The head ends with a newline, so nl is found for every line.
        std::string_view line = head.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        at = nl + 1;
    }
    if (lines.empty()) return bad(400);
    std::string_view requestLine = lines[0];
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || sp1 == 0 || sp2 == sp1 + 1)
        return bad(400);
    out.method = std::string(requestLine.substr(0, sp1));
    out.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    out.version = std::string(requestLine.substr(sp2 + 1));
    // "HTTP/2.0" gives 505. A target with a blank, as in "GET /a b HTTP/1.1", leaves "b HTTP/1.1"
    // as the version and gives 400.
    if (!StartsWith(out.version, "HTTP/1.")) return bad(out.version.rfind("HTTP/", 0) == 0 ? 505 : 400);
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos || colon == 0) return bad(400);
        out.headers.emplace_back(std::string(lines[i].substr(0, colon)), Trim(lines[i].substr(colon + 1)));
    }

    size_t bodyLength = 0;
    bool haveLength = false;
    for (const auto& h : out.headers) {
        if (!EqualsNoCase(h.first, "Content-Length")) continue;
        // At most 12 digits, so stoull cannot overflow: 999999999999 passes here and gets 413
        // below, while 13 digits get 400.
        if (h.second.empty() || h.second.find_first_not_of("0123456789") != std::string::npos ||
            h.second.size() > 12)
            return bad(400);
        size_t v = std::stoull(h.second);
        // Equal repeated lengths are accepted; different ones leave the end of the body undecided.
        if (haveLength && v != bodyLength) return bad(400);
        bodyLength = v;
        haveLength = true;
    }
    if (FindHeader(out, "Transfer-Encoding")) return bad(501);
    if (bodyLength > kMaxBody) return bad(413);
    if (buffer_.size() - headEnd < bodyLength) return Result::NeedMore;

    const std::string* connection = FindHeader(out, "Connection");
    if (out.version == "HTTP/1.0")
        out.keepAlive = connection && ContainsToken(*connection, "keep-alive");
    else
        out.keepAlive = !(connection && ContainsToken(*connection, "close"));
    // raw leaves out the skipped blank lines, but the erase drops them too: for two skipped bytes
    // and an 18-byte head, headEnd is 20, raw gets 18 bytes and 20 are erased.
    out.raw = buffer_.substr(skip, headEnd - skip + bodyLength);
    out.body = buffer_.substr(headEnd, bodyLength);
    buffer_.erase(0, headEnd + bodyLength);
    return Result::Complete;
}

}  // namespace jc::ref
