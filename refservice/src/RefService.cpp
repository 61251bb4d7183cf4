#include "RefService.h"

#include <asio.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "ControlCommand.h"
#include "HttpRequestReader.h"
#include "portal/Portal.h"
#include "Protocol.h"
#include "SubmissionStore.h"
#include "Text.h"

namespace jc::ref {

using asio::ip::tcp;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kMaxSubmission = 1024 * 1024;
constexpr size_t kMaxControlLine = 64 * 1024 * 1024;
constexpr size_t kMaxLogBytes = 256 * 1024 * 1024;
// The client sends a submission with one call; its pieces follow each other closely. A
// submission that has not reached its closing word by then is taken as it is.
constexpr milliseconds kSubmissionSettle{500};
constexpr seconds kSubmitIdle{300};
constexpr seconds kHttpIdle{60};

std::string PeerAddress(const tcp::socket& s) {
    asio::error_code ec;
    auto ep = s.remote_endpoint(ec);
    if (ec) return std::string();
    auto a = ep.address();
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}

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

bool HasHeaderLine(const std::string& headers, std::string_view name) {
    std::istringstream in(headers);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsNoCase(std::string_view(line).substr(0, colon), name))
            return true;
    }
    return false;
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

}  // namespace

// ------------------------------------------------------------------ HTTP routes

struct Route {
    enum class Kind { Normal, Cut, Raw } kind = Kind::Normal;
    int status = 200;
    std::string headers;  // raw header lines, each ending in CRLF
    std::string body;
    size_t declaredLength = 0;  // Cut: the Content-Length announced
};

struct SessionRecord {
    uint64_t conn;
    SessionKind kind;
    std::string bytes;
};

// ------------------------------------------------------------------ connections

struct Conn : std::enable_shared_from_this<Conn> {
    Conn(struct RefService::Impl& svc, tcp::socket s, uint64_t id)
        : svc(svc), sock(std::move(s)), id(id), peer(PeerAddress(sock)), timer(sock.get_executor()) {}
    virtual ~Conn() = default;
    virtual void Begin() = 0;

    void Send(std::string bytes) {
        if (closed || bytes.empty()) return;
        out.push_back(std::move(bytes));
        if (!writing) WriteNext();
    }
    void CloseAfterWrite() {
        closing = true;
        if (!writing) Close();
    }
    void Close();

    RefService::Impl& svc;
    tcp::socket sock;
    uint64_t id;
    std::string peer;
    asio::steady_timer timer;
    std::deque<std::string> out;
    bool writing = false, closing = false, closed = false;

  private:
    void WriteNext() {
        writing = true;
        auto self = shared_from_this();
        asio::async_write(sock, asio::buffer(out.front()), [self](const asio::error_code& ec, size_t) {
            self->writing = false;
            if (self->closed) return;
            if (ec) return self->Close();
            self->out.pop_front();
            if (!self->out.empty())
                self->WriteNext();
            else if (self->closing)
                self->Close();
        });
    }
};

struct RefService::Impl {
    explicit Impl(Config c)
        : config(std::move(c)),
          portal(config.portal, [](const std::string& line) { std::fprintf(stderr, "jc-refservice: %s\n", line.c_str()); }) {
        ResetState();
    }

    Config config;
    portal::Portal portal;
    asio::io_context io;
    tcp::acceptor sessionAcceptor{io}, submitAcceptor{io}, httpAcceptor{io}, controlAcceptor{io};
    std::thread thread;
    SubmissionStore store;
    Ports ports;
    bool running = false;

    // Runtime state, touched on the event-loop thread only.
    VerdictSetting verdict;
    std::optional<std::string> cip;
    std::string cname;
    std::set<std::string> refused;
    std::map<std::string, Route> routes;
    std::deque<SessionRecord> sessionLog;
    std::deque<std::pair<uint64_t, std::string>> httpLog;
    size_t sessionLogBytes = 0, httpLogBytes = 0;
    uint64_t nextHttpRecord = 1;
    std::map<uint64_t, std::weak_ptr<Conn>> conns;
    std::set<uint64_t> sessionIds;
    uint64_t nextConn = 1;
    // When set, a session connection is closed this long after a verdict went out to it: the
    // client's handling of a connection lost while it is still acting on the verdict.
    std::optional<milliseconds> dropAfterVerdict;

    void ResetState() {
        verdict = config.verdict;
        dropAfterVerdict.reset();
        cip = config.cip;
        cname = config.cname;
        refused = std::set<std::string>(config.refused.begin(), config.refused.end());
        routes.clear();
        sessionLog.clear();
        httpLog.clear();
        sessionLogBytes = httpLogBytes = 0;
    }

    bool Refused(const std::string& peer, const std::string& reported) const {
        return refused.count(peer) || (!reported.empty() && refused.count(reported));
    }

    static size_t Bytes(const SessionRecord& r) { return r.bytes.size(); }
    static size_t Bytes(const std::pair<uint64_t, std::string>& r) { return r.second.size(); }
    // Oldest records go first once a log holds more records than the limit or more bytes
    // than kMaxLogBytes: a service left running must not grow without end.
    template <typename T>
    void Trim(std::deque<T>& log, size_t& bytes) {
        while (!log.empty() && (log.size() > config.logLimit || bytes > kMaxLogBytes)) {
            bytes -= Bytes(log.front());
            log.pop_front();
        }
    }

    bool Listen(tcp::acceptor& a, const std::string& host, uint16_t port, const char* what, uint16_t& bound,
                std::string& error);
    void Accept(tcp::acceptor& a, std::function<std::shared_ptr<Conn>(tcp::socket, uint64_t)> make);
    void CloseAll();
    std::vector<std::shared_ptr<Conn>> Sessions();

    // Session side.
    void OnSessionData(Conn& c, std::string_view data);
    void DropLater(Conn& c, milliseconds after);
    // Submission side.
    void OnSubmission(Conn& c, std::string message);
    // HTTP side.
    std::string Answer(const HttpRequest& r, const std::string& peer, bool& closeAfter);
    void RecordHttp(std::string raw) {
        httpLogBytes += raw.size();
        httpLog.emplace_back(nextHttpRecord++, std::move(raw));
        Trim(httpLog, httpLogBytes);
    }
    // Control side.
    std::string Execute(const std::string& line);
};

void Conn::Close() {
    if (closed) return;
    closed = true;
    asio::error_code ec;
    timer.cancel();
    sock.shutdown(tcp::socket::shutdown_both, ec);
    sock.close(ec);
    svc.conns.erase(id);
    svc.sessionIds.erase(id);
}

// ------------------------------------------------------------------ main session

struct SessionConn : Conn {
    using Conn::Conn;
    std::vector<char> buf = std::vector<char>(kReadChunk);

    void Begin() override {
        asio::error_code ec;
        sock.set_option(tcp::no_delay(true), ec);
        svc.sessionIds.insert(id);
        Read();
    }
    void Read() {
        auto self = std::static_pointer_cast<SessionConn>(shared_from_this());
        sock.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, size_t n) {
            if (self->closed) return;
            if (ec) return self->Close();
            self->svc.OnSessionData(*self, std::string_view(self->buf.data(), n));
            if (!self->closed) self->Read();
        });
    }
};

void RefService::Impl::OnSessionData(Conn& c, std::string_view data) {
    for (auto& m : SplitSession(data)) {
        if (m.kind == SessionKind::VersionReport) {
            VerdictSetting v = verdict;
            if (Refused(c.peer, ReportedIp(m.bytes))) v.kind = Verdict::Ban;
            std::string reply = VerdictReply(v);
            c.Send(reply);
            if (dropAfterVerdict && !reply.empty()) DropLater(c, *dropAfterVerdict);
        }
        sessionLogBytes += m.bytes.size();
        sessionLog.push_back({c.id, m.kind, std::move(m.bytes)});
    }
    Trim(sessionLog, sessionLogBytes);
}

void RefService::Impl::DropLater(Conn& c, milliseconds after) {
    // The verdict is written out before the close, however short the delay: the close comes
    // after the last queued byte (CloseAfterWrite).
    auto self = c.shared_from_this();
    c.timer.expires_after(after);
    c.timer.async_wait([self](const asio::error_code& ec) {
        if (ec || self->closed) return;
        self->CloseAfterWrite();
    });
}

std::vector<std::shared_ptr<Conn>> RefService::Impl::Sessions() {
    std::vector<std::shared_ptr<Conn>> out;
    for (uint64_t id : sessionIds) {
        auto it = conns.find(id);
        if (it == conns.end()) continue;
        if (auto c = it->second.lock()) out.push_back(c);
    }
    return out;
}

// ------------------------------------------------------------------ submissions

struct SubmitConn : Conn {
    using Conn::Conn;
    std::vector<char> buf = std::vector<char>(kReadChunk);
    std::string pending;
    uint64_t timerRound = 0;

    void Begin() override {
        Arm(kSubmitIdle);
        Read();
    }
    void Arm(std::chrono::steady_clock::duration d) {
        uint64_t round = ++timerRound;
        timer.expires_after(d);
        auto self = std::static_pointer_cast<SubmitConn>(shared_from_this());
        timer.async_wait([self, round](const asio::error_code& ec) {
            if (ec || self->closed || round != self->timerRound) return;
            if (self->pending.empty()) return self->Close();  // idle too long
            self->Finish();
        });
    }
    void Finish() {
        std::string message;
        message.swap(pending);
        svc.OnSubmission(*this, std::move(message));
        if (!closed) Arm(kSubmitIdle);
    }
    void Read() {
        auto self = std::static_pointer_cast<SubmitConn>(shared_from_this());
        sock.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, size_t n) {
            if (self->closed) return;
            if (ec) {
                // The client may send and close at once: what came is still a submission.
                if (!self->pending.empty()) self->Finish();
                return self->CloseAfterWrite();
            }
            self->pending.append(self->buf.data(), n);
            if (SubmissionComplete(self->pending) || self->pending.size() >= kMaxSubmission)
                self->Finish();
            else
                self->Arm(kSubmissionSettle);
            if (!self->closed) self->Read();
        });
    }
};

void RefService::Impl::OnSubmission(Conn& c, std::string message) {
    Submission s;
    SubmissionKind kind = ClassifySubmission(message);
    s.kind = Name(kind);
    s.peer = c.peer;
    s.answer = Refused(c.peer, SubmittedIp(message)) ? W().refused : SubmissionAnswer(kind);
    s.message = std::move(message);
    std::string error;
    // Stored (and synced) before the client is told it arrived.
    if (!store.Add(s, error)) {
        std::fprintf(stderr, "jc-refservice: submission from %s not stored: %s\n", c.peer.c_str(),
                     error.c_str());
        return c.Close();
    }
    c.Send(s.answer);
}

// ------------------------------------------------------------------ HTTP

struct HttpConn : Conn {
    using Conn::Conn;
    std::vector<char> buf = std::vector<char>(kReadChunk);
    HttpRequestReader reader;
    uint64_t timerRound = 0;

    void Begin() override { Read(); }
    void Arm() {
        uint64_t round = ++timerRound;
        timer.expires_after(kHttpIdle);
        auto self = shared_from_this();
        timer.async_wait([self, round, this](const asio::error_code& ec) {
            if (!ec && !closed && round == timerRound) Close();
        });
    }
    void Read() {
        Arm();
        auto self = std::static_pointer_cast<HttpConn>(shared_from_this());
        sock.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, size_t n) {
            if (self->closed || self->closing) return;
            if (ec) {
                // A request cut off by the client's close is recorded as far as it came.
                const std::string& rest = self->reader.Pending();
                if (rest.find_first_not_of("\r\n") != std::string::npos) self->svc.RecordHttp(rest);
                return self->CloseAfterWrite();
            }
            self->reader.Feed(std::string_view(self->buf.data(), n));
            self->Serve();
            if (!self->closed && !self->closing) self->Read();
        });
    }
    void Serve() {
        HttpRequest r;
        for (;;) {
            auto result = reader.Next(r);
            if (result == HttpRequestReader::Result::NeedMore) return;
            svc.RecordHttp(r.raw);
            bool closeAfter = result == HttpRequestReader::Result::Bad || !r.keepAlive;
            Send(svc.Answer(r, peer, closeAfter));
            if (closeAfter) return CloseAfterWrite();
        }
    }
};

static std::string Response(int status, const std::string& headers, const std::string& body, bool head,
                            bool close, const char* defaultType = "text/html; charset=gbk") {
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

std::string RefService::Impl::Answer(const HttpRequest& r, const std::string& peer, bool& closeAfter) {
    if (r.errorStatus) {
        closeAfter = true;
        return Response(r.errorStatus, "", std::string(Reason(r.errorStatus)) + "\n", false, true,
                        "text/plain");
    }
    bool head = r.method == "HEAD";
    auto route = routes.find(r.target);
    if (route != routes.end()) {
        const Route& rt = route->second;
        switch (rt.kind) {
            case Route::Kind::Normal:
                if (HeaderSays(rt.headers, "Connection", "close")) closeAfter = true;
                return Response(rt.status, rt.headers, rt.body, head, closeAfter);
            case Route::Kind::Cut: {
                // Announces more than it sends, then the connection is closed mid-body.
                closeAfter = true;
                std::string resp = "HTTP/1.1 200 OK\r\n" + rt.headers;
                if (!HasHeaderLine(rt.headers, "Content-Type"))
                    resp += "Content-Type: application/octet-stream\r\n";
                resp +=
                    "Content-Length: " + std::to_string(rt.declaredLength) + "\r\nConnection: close\r\n\r\n";
                return resp + rt.body;
            }
            case Route::Kind::Raw:
                closeAfter = true;
                return rt.body;
        }
    }
    std::string path = r.target.substr(0, r.target.find('?'));
    if (path == "/cityjson") {
        // The script-style object the client cuts "cip" and "cname" out of; "cname" comes
        // last, directly followed by the closing brace.
        std::string body = "var returnCitySN = {\"cip\": \"" + (cip ? *cip : peer) +
                           "\", \"cid\": \"110000\", \"cname\": \"" + cname + "\"};";
        return Response(200, "", body, head, closeAfter, "application/javascript; charset=gb2312");
    }
    auto header = [&r](const char* name) {
        const std::string* v = FindHeader(r, name);
        return v ? *v : std::string();
    };
    auto page = portal.Answer({r.method, r.target, header("Host"), header("Range"), header("If-None-Match"),
                               header("If-Modified-Since")});
    if (page.status != 0) return Response(page.status, page.headers, page.body, head, closeAfter);
    return Response(404, "", "Not Found\n", head, closeAfter, "text/plain");
}

// ------------------------------------------------------------------ control

struct ControlConn : Conn {
    using Conn::Conn;
    std::string in;

    void Begin() override { Read(); }
    void Read() {
        auto self = std::static_pointer_cast<ControlConn>(shared_from_this());
        asio::async_read_until(sock, asio::dynamic_buffer(in, kMaxControlLine), '\n',
                               [self](const asio::error_code& ec, size_t n) {
                                   if (self->closed) return;
                                   if (ec) {
                                       if (ec == asio::error::not_found) self->Send("ERR line too long\n");
                                       return self->CloseAfterWrite();
                                   }
                                   std::string line = self->in.substr(0, n - 1);
                                   self->in.erase(0, n);
                                   if (!line.empty() && line.back() == '\r') line.pop_back();
                                   self->Send(self->svc.Execute(line));
                                   if (!self->closed) self->Read();
                               });
    }
};

namespace {

using Impl = RefService::Impl;

// The argument checks the commands share: each tells the operator what is wrong and gives false.
bool Need(const ControlRequest& r, ControlReply& reply, size_t n) {
    if (r.args.size() == n) return true;
    reply.Error(r.command + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
    return false;
}

bool Hex(const ControlRequest& r, ControlReply& reply, size_t i, std::string& out) {
    auto v = HexDecode(r.args[i]);
    if (!v) {
        reply.Error("argument " + std::to_string(i + 1) + " is not hex (use - for empty)");
        return false;
    }
    out = std::move(*v);
    return true;
}

bool Number(const ControlRequest& r, ControlReply& reply, size_t i, size_t max, size_t& out) {
    const std::string& s = r.args[i];
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(s) > max) {
        reply.Error("argument " + std::to_string(i + 1) + " is not a number up to " + std::to_string(max));
        return false;
    }
    out = std::stoull(s);
    return true;
}

size_t SendToSessions(Impl& s, const std::string& bytes) {
    auto list = s.Sessions();
    for (auto& c : list) c->Send(bytes);
    return list.size();
}

struct ControlCommand {
    const char* name;  // upper case, as ParseControlLine gives it
    // The arguments as HELP shows them, one help line each; none for a command without any.
    std::vector<const char*> args;
    void (*run)(Impl& s, const ControlRequest& r, ControlReply& reply);
};

const std::vector<ControlCommand>& ControlCommands();

void SetVerdict(Impl& s, const ControlRequest& r, ControlReply& reply) {
    const auto& a = r.args;
    if (a.empty()) {
        reply.Error("VERDICT needs a kind: current, optional, forced, ban, none, raw");
        return;
    }
    std::string kind = a[0];
    VerdictSetting v = s.verdict;
    bool ok = false;
    if (kind == "current" && a.size() == 2) {
        v.kind = Verdict::Current;
        if (a[1] == "yes")
            v.openFlag = ToGbk("是"), ok = true;
        else if (a[1] == "no")
            v.openFlag = ToGbk("否"), ok = true;
        else if (auto f = HexDecode(a[1]))
            v.openFlag = *f, ok = true;
        else
            reply.Error("the open flag is yes, no or hex bytes");
    } else if ((kind == "optional" || kind == "forced") && a.size() == 4) {
        v.kind = kind == "optional" ? Verdict::Optional : Verdict::Forced;
        ok = Hex(r, reply, 1, v.version) && Hex(r, reply, 2, v.notes) && Hex(r, reply, 3, v.url);
    } else if ((kind == "ban" || kind == "none") && a.size() == 1) {
        v.kind = kind == "ban" ? Verdict::Ban : Verdict::None;
        ok = true;
    } else if (kind == "raw" && a.size() == 2) {
        v.kind = Verdict::Raw;
        ok = Hex(r, reply, 1, v.raw);
    } else {
        reply.Error(
            "usage: VERDICT current yes|no|<hex> | optional|forced <hex version> <hex notes> <hex url>"
            " | ban | none | raw <hex>");
    }
    if (ok) {
        s.verdict = v;
        reply.Ok();
    }
}

// One row per command, in the order HELP lists them.
const std::vector<ControlCommand>& ControlCommands() {
    static const std::vector<ControlCommand> commands = {
        {"PING", {}, [](Impl&, const ControlRequest&, ControlReply& reply) { reply.Ok("PONG"); }},
        {"PORTS",
         {},
         [](Impl& s, const ControlRequest&, ControlReply& reply) {
             reply.Ok("session=" + std::to_string(s.ports.session) +
                      " submit=" + std::to_string(s.ports.submit) + " http=" + std::to_string(s.ports.http) +
                      " control=" + std::to_string(s.ports.control));
         }},
        {"RESET",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 0)) return;
             s.ResetState();
             reply.Ok();
         }},
        // The short forms share the last help line.
        {"VERDICT",
         {"current yes|no|<hex flag>", "optional|forced <hex version> <hex notes> <hex url>",
          "ban | VERDICT none | VERDICT raw <hex reply>"},
         SetVerdict},
        {"IPLOC",
         {"<hex address> <hex location>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string addr, loc;
             if (!Need(r, reply, 2) || !Hex(r, reply, 0, addr) || !Hex(r, reply, 1, loc)) return;
             s.cip = addr;
             s.cname = loc;
             reply.Ok();
         }},
        {"PUSH",
         {"<hex title> <hex content> <hex link>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string title, content, link;
             if (Need(r, reply, 3) && Hex(r, reply, 0, title) && Hex(r, reply, 1, content) &&
                 Hex(r, reply, 2, link))
                 reply.Ok(std::to_string(SendToSessions(s, NoticeMessage(title, content, link))));
         }},
        {"SEND-RAW",
         {"<hex bytes>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string bytes;
             if (!Need(r, reply, 1) || !Hex(r, reply, 0, bytes)) return;
             if (bytes.empty())
                 reply.Error("nothing to send");
             else
                 reply.Ok(std::to_string(SendToSessions(s, bytes)));
         }},
        {"DROP",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 0)) return;
             auto list = s.Sessions();
             for (auto& c : list) c->Close();
             reply.Ok(std::to_string(list.size()));
         }},
        {"DROP-AFTER-VERDICT",
         {"<milliseconds> | off"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 1)) return;
             if (r.args[0] == "off") {
                 s.dropAfterVerdict.reset();
                 reply.Ok();
                 return;
             }
             size_t ms = 0;
             if (!Number(r, reply, 0, 600000, ms)) return;
             s.dropAfterVerdict = milliseconds(ms);
             reply.Ok();
         }},
        {"CLIENTS",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (Need(r, reply, 0)) reply.Ok(std::to_string(s.Sessions().size()));
         }},
        {"SESSION-LOG",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 0)) return;
             for (const auto& rec : s.sessionLog)
                 reply.Data(std::to_string(rec.conn) + " " + Name(rec.kind) + " " + HexPayload(rec.bytes));
             reply.Ok(std::to_string(s.sessionLog.size()));
         }},
        {"SESSION-CLEAR",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 0)) return;
             s.sessionLog.clear();
             s.sessionLogBytes = 0;
             reply.Ok();
         }},
        {"SUBMISSIONS",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 0)) return;
             std::string error;
             auto all = s.store.All(error);
             if (!error.empty()) {
                 reply.Error("store: " + error);
                 return;
             }
             for (const auto& sub : all)
                 reply.Data(std::to_string(sub.id) + " " + sub.kind + " " + HexPayload(sub.peer) + " " +
                            HexPayload(sub.answer) + " " + HexPayload(sub.message));
             reply.Ok(std::to_string(all.size()));
         }},
        {"SUBMISSIONS-CLEAR",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string error;
             if (!Need(r, reply, 0)) return;
             if (s.store.Clear(error))
                 reply.Ok();
             else
                 reply.Error("store: " + error);
         }},
        {"HTTP-LOG",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 0)) return;
             for (const auto& rec : s.httpLog)
                 reply.Data(std::to_string(rec.first) + " " + HexPayload(rec.second));
             reply.Ok(std::to_string(s.httpLog.size()));
         }},
        {"HTTP-CLEAR",
         {},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 0)) return;
             s.httpLog.clear();
             s.httpLogBytes = 0;
             reply.Ok();
         }},
        {"HTTP-ROUTE",
         {"<hex target> <status> <hex header lines> <hex body>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string path;
             Route rt;
             size_t status = 0;
             if (!Need(r, reply, 4) || !Hex(r, reply, 0, path) || !Number(r, reply, 1, 999, status) ||
                 !Hex(r, reply, 2, rt.headers) || !Hex(r, reply, 3, rt.body))
                 return;
             if (status < 100) {
                 reply.Error("status must be 100..999");
             } else if (path.empty()) {
                 reply.Error("empty path");
             } else {
                 rt.status = static_cast<int>(status);
                 if (!rt.headers.empty() && rt.headers.back() != '\n') rt.headers += "\r\n";
                 s.routes[path] = rt;
                 reply.Ok();
             }
         }},
        {"HTTP-ROUTE-FILL",
         {"<hex target> <size>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string path;
             size_t size = 0;
             if (!Need(r, reply, 2) || !Hex(r, reply, 0, path) ||
                 !Number(r, reply, 1, 256u * 1024 * 1024, size))
                 return;
             Route rt;
             rt.headers = "Content-Type: application/octet-stream\r\n";
             rt.body.resize(size);
             for (size_t i = 0; i < size; ++i) rt.body[i] = static_cast<char>('a' + i % 26);
             s.routes[path] = std::move(rt);
             reply.Ok();
         }},
        {"HTTP-ROUTE-CUT",
         {"<hex target> <declared length> <hex body>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string path;
             Route rt;
             rt.kind = Route::Kind::Cut;
             if (!Need(r, reply, 3) || !Hex(r, reply, 0, path) ||
                 !Number(r, reply, 1, 1024u * 1024 * 1024, rt.declaredLength) || !Hex(r, reply, 2, rt.body))
                 return;
             if (rt.body.size() >= rt.declaredLength) {
                 reply.Error("the body must be shorter than the declared length");
             } else {
                 s.routes[path] = std::move(rt);
                 reply.Ok();
             }
         }},
        {"HTTP-ROUTE-RAW",
         {"<hex target> <hex response>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string path;
             Route rt;
             rt.kind = Route::Kind::Raw;
             if (!Need(r, reply, 2) || !Hex(r, reply, 0, path) || !Hex(r, reply, 1, rt.body)) return;
             s.routes[path] = std::move(rt);
             reply.Ok();
         }},
        {"HTTP-UNROUTE",
         {"<hex target>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             std::string path;
             if (Need(r, reply, 1) && Hex(r, reply, 0, path)) reply.Ok(std::to_string(s.routes.erase(path)));
         }},
        {"IP-REFUSE",
         {"<address>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 1)) return;
             s.refused.insert(r.args[0]);
             reply.Ok();
         }},
        {"IP-ALLOW",
         {"<address>"},
         [](Impl& s, const ControlRequest& r, ControlReply& reply) {
             if (!Need(r, reply, 1)) return;
             s.refused.erase(r.args[0]);
             reply.Ok();
         }},
        {"RELOAD",
         {},
         [](Impl& s, const ControlRequest&, ControlReply& reply) {
             // Sessions and connections are untouched: only the channels change.
             std::string message;
             if (s.portal.Load(message))
                 reply.Ok(message);
             else
                 reply.Error(message);
         }},
        {"HELP",
         {},
         [](Impl&, const ControlRequest&, ControlReply& reply) {
             for (const auto& c : ControlCommands()) {
                 if (c.args.empty()) reply.Data(c.name);
                 for (const char* args : c.args) reply.Data(std::string(c.name) + " " + args);
             }
             reply.Ok();
         }},
    };
    return commands;
}

}  // namespace

std::string RefService::Impl::Execute(const std::string& line) {
    ControlReply reply;
    ControlRequest req = ParseControlLine(line);
    if (req.command.empty()) {
        reply.Error("empty command");
        return reply.Text();
    }
    const auto& commands = ControlCommands();
    auto c = std::find_if(commands.begin(), commands.end(),
                          [&](const ControlCommand& row) { return req.command == row.name; });
    if (c == commands.end())
        reply.Error("unknown command " + req.command + " (HELP lists them)");
    else
        c->run(*this, req, reply);
    return reply.Text();
}

// ------------------------------------------------------------------ listeners and life cycle

bool RefService::Impl::Listen(tcp::acceptor& a, const std::string& host, uint16_t port, const char* what,
                              uint16_t& bound, std::string& error) {
    asio::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
        error = "bad listen address '" + host + "' for the " + what + " port";
        return false;
    }
    tcp::endpoint ep(address, port);
    std::string where = host + ":" + std::to_string(port) + " (" + what + ")";
    a.open(ep.protocol(), ec);
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + where + ": " + ec.message();
        asio::error_code ignored;
        a.close(ignored);
        return false;
    }
    bound = a.local_endpoint(ec).port();
    return true;
}

void RefService::Impl::Accept(tcp::acceptor& a,
                              std::function<std::shared_ptr<Conn>(tcp::socket, uint64_t)> make) {
    a.async_accept([this, &a, make](const asio::error_code& ec, tcp::socket s) {
        if (!a.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: try again shortly instead of spinning.
            auto t = std::make_shared<asio::steady_timer>(io, milliseconds(100));
            t->async_wait([this, &a, make, t](const asio::error_code&) {
                if (a.is_open()) Accept(a, make);
            });
            return;
        }
        uint64_t id = nextConn++;
        auto c = make(std::move(s), id);
        conns[id] = c;
        c->Begin();
        Accept(a, make);
    });
}

void RefService::Impl::CloseAll() {
    asio::error_code ec;
    for (auto* a : {&sessionAcceptor, &submitAcceptor, &httpAcceptor, &controlAcceptor}) a->close(ec);
    std::vector<std::shared_ptr<Conn>> all;
    for (auto& [id, weak] : conns)
        if (auto c = weak.lock()) all.push_back(c);
    for (auto& c : all) c->Close();
    conns.clear();
}

RefService::RefService(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

RefService::~RefService() { Stop(); }

bool RefService::Start(std::string& error) {
    Impl& s = *impl_;
    if (s.running || s.io.stopped()) {
        error = "the service is already running or has been stopped";
        return false;
    }
    if (!s.store.Open(s.config.dataDir, error)) return false;
    // A playlist that cannot be read leaves the portal empty; the service runs all the same.
    std::string playlistMessage;
    s.portal.Load(playlistMessage);
    if (!s.Listen(s.controlAcceptor, "127.0.0.1", s.config.controlPort, "control", s.ports.control, error) ||
        !s.Listen(s.sessionAcceptor, s.config.host, s.config.sessionPort, "session", s.ports.session,
                  error) ||
        !s.Listen(s.submitAcceptor, s.config.host, s.config.submitPort, "submission", s.ports.submit,
                  error) ||
        !s.Listen(s.httpAcceptor, s.config.host, s.config.httpPort, "HTTP", s.ports.http, error)) {
        s.CloseAll();
        s.store.Close();
        return false;
    }
    Impl* p = impl_.get();
    s.Accept(s.sessionAcceptor, [p](tcp::socket so, uint64_t id) {
        return std::make_shared<SessionConn>(*p, std::move(so), id);
    });
    s.Accept(s.submitAcceptor, [p](tcp::socket so, uint64_t id) {
        return std::make_shared<SubmitConn>(*p, std::move(so), id);
    });
    s.Accept(s.httpAcceptor,
             [p](tcp::socket so, uint64_t id) { return std::make_shared<HttpConn>(*p, std::move(so), id); });
    s.Accept(s.controlAcceptor, [p](tcp::socket so, uint64_t id) {
        return std::make_shared<ControlConn>(*p, std::move(so), id);
    });
    s.running = true;
    s.thread = std::thread([p] { p->io.run(); });
    return true;
}

void RefService::Stop() {
    Impl& s = *impl_;
    if (!s.running) return;
    Impl* p = impl_.get();
    asio::post(s.io, [p] {
        p->CloseAll();
        p->io.stop();
    });
    s.thread.join();
    s.running = false;
    s.store.Close();
}

Ports RefService::BoundPorts() const { return impl_->ports; }

}  // namespace jc::ref
