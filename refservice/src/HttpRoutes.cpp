#include "HttpRoutes.h"

#include <cctype>
#include <optional>
#include <sstream>

#include "ServiceState.h"
#include "Text.h"

namespace jc::ref {

namespace {

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 416:
            return "Range Not Satisfiable";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

// True when a header line of that name holds the word (both case-insensitive).
bool HeaderSays(const std::string& headers, std::string_view name, std::string_view word) {
    std::istringstream in(headers);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || !EqualsNoCase(std::string_view(line).substr(0, colon), name))
            continue;
        std::string value = line.substr(colon + 1);
        for (char& ch : value) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (value.find(word) != std::string::npos) return true;
    }
    return false;
}

// Every value holds the empty word.
bool HasHeaderLine(const std::string& headers, std::string_view name) {
    return HeaderSays(headers, name, "");
}

std::string Response(int status, const std::string& headers, const std::string& body, bool head, bool close,
                     const char* defaultType = "text/html; charset=gbk") {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    r += headers;
    if (!HasHeaderLine(headers, "Content-Type") && !body.empty())
        r += std::string("Content-Type: ") + defaultType + "\r\n";
    // A 304 carries no body and says nothing of the length of the one it stands for.
    if (!HasHeaderLine(headers, "Content-Length") && status != 304)
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!HasHeaderLine(headers, "Connection"))
        r += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    r += "\r\n";
    if (!head) r += body;
    return r;
}

// One request on its way to its answer.
struct Exchange {
    ServiceState& state;
    const HttpRequest& request;
    const std::string& peer;
    std::string path;  // the target without its query
    bool head;
    bool& closeAfter;
};

std::optional<std::string> OperatorRoute(Exchange& x) {
    auto route = x.state.routes.find(x.request.target);
    if (route == x.state.routes.end()) return std::nullopt;
    const TestRoute& rt = route->second;
    switch (rt.kind) {
        case TestRoute::Kind::Normal:
            if (HeaderSays(rt.headers, "Connection", "close")) x.closeAfter = true;
            return Response(rt.status, rt.headers, rt.body, x.head, x.closeAfter);
        case TestRoute::Kind::Cut: {
            // Announces more than it sends, then the connection is closed mid-body.
            x.closeAfter = true;
            std::string resp = "HTTP/1.1 200 OK\r\n" + rt.headers;
            if (!HasHeaderLine(rt.headers, "Content-Type"))
                resp += "Content-Type: application/octet-stream\r\n";
            resp += "Content-Length: " + std::to_string(rt.declaredLength) + "\r\nConnection: close\r\n\r\n";
            return resp + rt.body;
        }
        case TestRoute::Kind::Raw:
            x.closeAfter = true;
            return rt.body;
    }
    return std::nullopt;
}

std::optional<std::string> CityJson(Exchange& x) {
    if (x.path != "/cityjson") return std::nullopt;
    // The script-style object the client cuts "cip" and "cname" out of; "cname" comes
    // last, directly followed by the closing brace.
    std::string body = "var returnCitySN = {\"cip\": \"" + (x.state.cip ? *x.state.cip : x.peer) +
                       "\", \"cid\": \"110000\", \"cname\": \"" + x.state.cname + "\"};";
    return Response(200, "", body, x.head, x.closeAfter, "application/javascript; charset=gb2312");
}

// The panes' pages, the portal's own pages, its JSON and its files.
std::optional<std::string> Portal(Exchange& x) {
    auto header = [&x](const char* name) {
        const std::string* v = FindHeader(x.request, name);
        return v ? *v : std::string();
    };
    portal::PortalReply page = x.state.portal.Answer({x.request.method, x.request.target, header("Host"),
                                                      header("Range"), header("If-None-Match"),
                                                      header("If-Modified-Since")});
    if (page.status == 0) return std::nullopt;
    return Response(page.status, page.headers, page.body, x.head, x.closeAfter);
}

// Tried in this order; the first that knows the request answers it. A new route is a row here.
using Route = std::optional<std::string> (*)(Exchange&);
constexpr Route kRoutes[] = {OperatorRoute, CityJson, Portal};

}  // namespace

std::string AnswerHttp(ServiceState& state, const HttpRequest& r, const std::string& peer,
                       bool& closeAfter) {
    if (r.errorStatus) {
        closeAfter = true;
        return Response(r.errorStatus, "", std::string(Reason(r.errorStatus)) + "\n", false, true,
                        "text/plain");
    }
    Exchange x{state, r, peer, r.target.substr(0, r.target.find('?')), r.method == "HEAD", closeAfter};
    for (Route route : kRoutes)
        if (auto answer = route(x)) return std::move(*answer);
    return Response(404, "", "Not Found\n", x.head, closeAfter, "text/plain");
}

}  // namespace jc::ref
