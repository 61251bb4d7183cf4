/*
 * Turns one operator line into an action or a report and exactly one reply. RunOperatorCommand
 * parses the line, finds its row in the command table, checks the argument count and calls the
 * row's function. That function closes the reply before it returns, or calls Later and answers
 * from a store callback. Changes meant for every node go through Shared, which writes them to the
 * store and applies them here once that succeeded; test routes, logs and faults such as STALL act
 * on this node's ServiceState directly.
 */
#include "OperatorCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "Connection.h"
#include "ControlCommand.h"
#include "ServiceState.h"
#include "SessionConnection.h"
#include "Text.h"
#include "portal/GuideSource.h"

namespace jc::ref {

namespace {

// A command's reply: given when the command returns, or later (once the store has done its
// part) through the function Later gives.
struct Reply : ControlReply {
    // A copy is handed out by Later, because the callback may run after this Reply, a local of
    // RunOperatorCommand, is gone.
    std::function<void(std::string)> answer;
    bool deferred = false;
    // After this call RunOperatorCommand sends nothing itself, so the returned function must be
    // called once on every path; the control port reads no further line until then.
    std::function<void(std::string)> Later() {
        deferred = true;
        return answer;
    }
};

// The argument checks the commands share: each tells the operator what is wrong and gives false.
bool Need(const ControlRequest& r, ControlReply& reply, size_t n) {
    // Passing this check is what makes r.args[0] to r.args[n - 1] safe to index in the command's
    // function.
    if (r.args.size() == n) return true;
    reply.Error(r.command + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
    return false;
}

// i counts from 0, while the message counts from 1 as the operator does. On failure out keeps its
// value and the reply is already closed, so the caller just returns.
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
    // The length and digit tests come first so that stoull gets only text it can convert: ten
    // digits are at most 9999999999, well within 64 bits. A sign, a blank or an empty word is
    // refused, and max itself is allowed.
    if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(s) > max) {
        reply.Error("argument " + std::to_string(i + 1) + " is not a number up to " + std::to_string(max));
        return false;
    }
    out = std::stoull(s);
    return true;
}

// A change every node must make: written to the store first (the other nodes learn of it
// from there), then made on this node. PUSH tells how many of this node's clients it reached.
void Shared(ServiceState& s, Reply& reply, const SharedChange& change) {
    // Later comes before the store call because a store may call back before it returns; deferred
    // must be set by then, or a second answer would follow.
    auto answer = reply.Later();
    // change is captured by value, since the caller's copy is a local that ends before a late
    // callback. The state is captured by reference and must outlive the pending call.
    s.store->Share(change, [&s, answer, change](const std::string& error) {
        ControlReply r;
        // On a store error Apply is skipped, so this node does not take on a change that the store
        // refused.
        if (!error.empty()) {
            r.Error("shared store: " + error);
            return answer(r.Text());
        }
        std::string message;
        size_t reached = s.Apply(change, &message);
        r.Ok(change.kind == SharedChange::Kind::Push ? std::to_string(reached) : message);
        answer(r.Text());
    });
}

// The kind is a template argument so that IP-REFUSE and IP-ALLOW share one body and each instance
// still fits the plain function pointer Run. The address is taken as typed, not as hex.
template <SharedChange::Kind kind>
void RefusedAddress(ServiceState& s, const ControlRequest& r, Reply& reply) {
    SharedChange change;
    change.kind = kind;
    change.address = r.args[0];
    Shared(s, reply, change);
}

// PLAYLIST and GUIDE: where every node's portal reads from ("-": each node's own setting).
// A playlist must be a file this node can read; it is shared as an absolute path.
void SetPlaylist(ServiceState& s, const ControlRequest& r, Reply& reply) {
    SharedChange change;
    change.kind = SharedChange::Kind::Playlist;
    // With "-" the playlist location is left as SharedChange makes it, and the file check is
    // skipped.
    if (r.args[0] != "-") {
        std::string path = AbsolutePath(r.args[0]);
        // Checked before Shared, so an unreadable path changes nothing on any node. The check
        // speaks for this node's file system only.
        if (access(path.c_str(), R_OK) != 0) {
            reply.Error("playlist " + path + " cannot be read here: " + std::strerror(errno) + "; nothing changed");
            return;
        }
        change.locations.playlist = path;
    }
    Shared(s, reply, change);
}

void SetGuide(ServiceState& s, const ControlRequest& r, Reply& reply) {
    SharedChange change;
    change.kind = SharedChange::Kind::Guide;
    if (r.args[0] != "-") {
        // A source without "://" is taken as a file and made absolute, so it does not depend on a
        // node's working directory; one with "://" is passed on unchanged. Files are not tested
        // for reading here, unlike a playlist.
        for (const auto& source : portal::SplitGuideSources(r.args[0], std::string()))
            change.locations.guide.push_back(source.find("://") == std::string::npos ? AbsolutePath(source) : source);
        // An argument that yields no source must not be shared, because an empty list is what "-"
        // sends.
        if (change.locations.guide.empty()) {
            reply.Error("GUIDE names no file or address (- for each node's own)");
            return;
        }
    }
    Shared(s, reply, change);
}

// Printable filler holding no word of the protocol: every word has a GBK character, and the
// filler is plain ASCII.
std::string Junk(size_t size) {
    // The cycle has 37 characters, as the array's closing zero byte is left out by the - 1.
    // Junk(38) therefore ends with "a" again.
    static const char kCycle[] = "abcdefghijklmnopqrstuvwxyz0123456789 ";
    std::string out(size, ' ');
    for (size_t i = 0; i < size; ++i) out[i] = kCycle[i % (sizeof kCycle - 1)];
    return out;
}

// The number of connected session clients.
size_t ResumeSessions(ServiceState& s) {
    // The flag is cleared before any session resumes, so that code run by Resume already sees the
    // stall as over.
    s.sessionsStalled = false;
    std::vector<std::shared_ptr<SessionConnection>> parked;
    // The list is swapped out first: a session parked again during Resume would go into the fresh
    // list and not disturb this loop.
    parked.swap(s.parkedSessions);
    for (auto& session : parked) session->Resume();
    return s.connections.Sessions().size();
}

using Run = void (*)(ServiceState& s, const ControlRequest& r, Reply& reply);

// One row of the command table. The functions are plain pointers, so a row's lambda can capture
// nothing and works only on the state, request and reply it is given.
struct OperatorCommand {
    const char* name;  // upper case, as ParseControlLine gives it
    // The arguments as HELP shows them, one help line each; none for a command without any.
    std::vector<const char*> help;
    // Checked before run is called; kAnyCount where run checks them itself (or takes any).
    int count;
    // Must either close the reply or call Later; a reply left open is told as "ERR no reply".
    Run run;
};
// Negative, so it cannot be mistaken for a real count; RunOperatorCommand tests for it before
// casting the count to size_t.
constexpr int kAnyCount = -1;

// Declared ahead of the table because the HELP row, inside the table, walks the finished table
// when it runs.
const std::vector<OperatorCommand>& OperatorCommands();

void SetVerdict(ServiceState& s, const ControlRequest& r, Reply& reply) {
    const auto& a = r.args;
    if (a.empty()) {
        reply.Error("VERDICT needs a kind: current, optional, forced, ban, none, raw");
        return;
    }
    // Kinds and yes/no must be typed in lower case, as ParseControlLine upper-cases only the
    // command word.
    std::string kind = a[0];
    // Works on a copy that starts from the current setting: fields a kind does not use keep their
    // values, and a bad argument leaves the current verdict alone.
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
        // The && stops at the first argument that is not hex, and Hex has then told which one it
        // was.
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
    // Each way to get here with ok false has already closed the reply with its own error.
    if (!ok) return;
    SharedChange change;
    change.kind = SharedChange::Kind::Verdict;
    change.verdict = v;
    Shared(s, reply, change);
}

// The test routes' commands: the target comes first, the rest describes the answer. Each
// maker checks its own arguments; a route is set only when all of them are good.
using MakeRoute = bool (*)(const ControlRequest& r, Reply& reply, const std::string& target,
                           TestRoute& rt);

// Wraps a maker into a function that fits Run, one instance per route command. The maker fills a
// local route, so a failed check leaves an earlier route for the same target in place; a good one
// replaces it.
template <MakeRoute make>
void AddRoute(ServiceState& s, const ControlRequest& r, Reply& reply) {
    std::string target;
    TestRoute rt;
    if (!Hex(r, reply, 0, target) || !make(r, reply, target, rt)) return;
    s.routes[target] = std::move(rt);
    reply.Ok();
}

bool NormalRoute(const ControlRequest& r, Reply& reply, const std::string& target, TestRoute& rt) {
    size_t status = 0;
    if (!Number(r, reply, 1, 999, status) || !Hex(r, reply, 2, rt.headers) || !Hex(r, reply, 3, rt.body))
        return false;
    // Number sets only the upper limit; the status line needs three digits, so 0 to 99 are refused
    // here.
    if (status < 100) {
        reply.Error("status must be 100..999");
        return false;
    }
    if (target.empty()) {
        reply.Error("empty path");
        return false;
    }
    rt.status = static_cast<int>(status);
    // Response appends its own header lines straight after these, so the last one must be ended:
    // "X-A: 1" becomes "X-A: 1" plus CRLF. Empty headers stay empty, as a lone CRLF would end the
    // head early.
    if (!rt.headers.empty() && rt.headers.back() != '\n') rt.headers += "\r\n";
    return true;
}

bool FilledRoute(const ControlRequest& r, Reply& reply, const std::string&, TestRoute& rt) {
    size_t size = 0;
    // The limit is 256 MiB, and the whole body is held in memory as long as the route exists.
    if (!Number(r, reply, 1, 256u * 1024 * 1024, size)) return false;
    rt.headers = "Content-Type: application/octet-stream\r\n";
    rt.body.resize(size);
    // The letters repeat every 26 bytes, so byte 0 and byte 26 are both "a" and the right content
    // at an offset can be worked out from the offset alone.
    for (size_t i = 0; i < size; ++i) rt.body[i] = static_cast<char>('a' + i % 26);
    return true;
}

bool CutRoute(const ControlRequest& r, Reply& reply, const std::string&, TestRoute& rt) {
    rt.kind = TestRoute::Kind::Cut;
    if (!Number(r, reply, 1, 1024u * 1024 * 1024, rt.declaredLength) || !Hex(r, reply, 2, rt.body))
        return false;
    // Strictly shorter, so the client is left waiting: a declared length of 10 with a 4-byte body
    // ends 6 bytes early. Equal lengths would make a complete answer and are refused.
    if (rt.body.size() < rt.declaredLength) return true;
    reply.Error("the body must be shorter than the declared length");
    return false;
}

bool RawRoute(const ControlRequest& r, Reply& reply, const std::string&, TestRoute& rt) {
    rt.kind = TestRoute::Kind::Raw;
    // The bytes are the entire response, status line included; OperatorRoute sends them as they
    // are and then closes the connection.
    return Hex(r, reply, 1, rt.body);
}

// Each data line as format makes it of a record, then the number of records.
template <typename Record, typename Format>
void List(const RecordLog<Record>& log, Reply& reply, Format format) {
    // format must give text without a newline, since one inside a data line would break the reply;
    // the callers here turn recorded bytes into hex payloads.
    for (const auto& rec : log.Records()) reply.Data(format(rec));
    reply.Ok(std::to_string(log.Records().size()));
}

// One row per command, in the order HELP lists them. A new command is a row here.
const std::vector<OperatorCommand>& OperatorCommands() {
    static const std::vector<OperatorCommand> commands = {
        {"PING",
         {},
         kAnyCount,
         [](ServiceState&, const ControlRequest&, Reply& reply) { reply.Ok("PONG"); }},
        {"PORTS",
         {},
         kAnyCount,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             reply.Ok("session=" + std::to_string(s.ports.session) +
                      " submit=" + std::to_string(s.ports.submit) + " http=" + std::to_string(s.ports.http) +
                      " control=" + std::to_string(s.ports.control));
         }},
        {"RESET",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             s.Reset();
             // Resuming also clears the stall flag and lets go of parked sessions, so none stays
             // stuck after a reset.
             ResumeSessions(s);
             SharedChange change;
             change.kind = SharedChange::Kind::Reset;
             // Read after s.Reset(), so the other nodes get the verdict and refused addresses this
             // node holds once reset.
             change.verdict = s.verdict;
             change.refused.assign(s.refused.begin(), s.refused.end());
             Shared(s, reply, change);
         }},
        // The short forms share the last help line.
        {"VERDICT",
         {"current yes|no|<hex flag>", "optional|forced <hex version> <hex notes> <hex url>",
          "ban | VERDICT none | VERDICT raw <hex reply>"},
         kAnyCount,
         SetVerdict},
        {"IPLOC",
         {"<hex address> <hex location>"},
         2,
         [](ServiceState& s, const ControlRequest& r, Reply& reply) {
             std::string addr, loc;
             // Both arguments are decoded before either is stored, so a bad location does not
             // leave a new address with the old name. An address of "-" is stored as empty text,
             // which CityJson then shows in place of the peer's address.
             if (!Hex(r, reply, 0, addr) || !Hex(r, reply, 1, loc)) return;
             s.cip = addr;
             s.cname = loc;
             reply.Ok();
         }},
        {"PUSH",
         {"<hex title> <hex content> <hex link>"},
         3,
         [](ServiceState& s, const ControlRequest& r, Reply& reply) {
             SharedChange change;
             change.kind = SharedChange::Kind::Push;
             if (!Hex(r, reply, 0, change.title) || !Hex(r, reply, 1, change.content) || !Hex(r, reply, 2, change.link))
                 return;
             // The count is of this node's clients; the others send it to theirs.
             Shared(s, reply, change);
         }},
        {"SEND-RAW",
         {"<hex bytes>"},
         1,
         [](ServiceState& s, const ControlRequest& r, Reply& reply) {
             std::string bytes;
             if (!Hex(r, reply, 0, bytes)) return;
             if (bytes.empty())
                 reply.Error("nothing to send");
             else
                 reply.Ok(std::to_string(s.SendToSessions(bytes)));
         }},
        {"PUSH-BURST",
         {"<count> <hex title> <hex content> <hex link>"},
         4,
         [](ServiceState& s, const ControlRequest& r, Reply& reply) {
             // A count of 0 is allowed: nothing is sent and the reply is 0.
             size_t count = 0;
             std::string title, content, link;
             if (!Number(r, reply, 0, 100000, count) || !Hex(r, reply, 1, title) || !Hex(r, reply, 2, content) ||
                 !Hex(r, reply, 3, link))
                 return;
             // One write per announcement, queued at once: they follow each other as fast as
             // the connection takes them.
             const std::string one = NoticeMessage(title, content, link);
             size_t reached = 0;
             // Assigned, not summed: the reply is the number of clients reached by the last round,
             // so 3 announcements to 2 steady clients give 2, not 6.
             for (size_t i = 0; i < count; ++i) reached = s.SendToSessions(one);
             reply.Ok(std::to_string(reached));
         }},
        {"SEND-JUNK",
         {"<size>"},
         1,
         [](ServiceState& s, const ControlRequest& r, Reply& reply) {
             size_t size = 0;
             // The upper limit is 64 MiB; the filler is built in full before it is sent.
             if (!Number(r, reply, 0, 64u * 1024 * 1024, size)) return;
             if (size == 0)
                 reply.Error("nothing to send");
             else
                 reply.Ok(std::to_string(s.SendToSessions(Junk(size))));
         }},
        {"DROP",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             // The list holds strong pointers of its own, so each Close can remove its entry from
             // the set without disturbing the loop, and the count still tells how many there were.
             auto list = s.connections.Sessions();
             for (auto& c : list) c->Close();
             reply.Ok(std::to_string(list.size()));
         }},
        {"DROP-MID",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             // The first half of a real announcement, then the end of the connection.
             const std::string notice = NoticeMessage(ToGbk("停机维护"), ToGbk("今晚零点起停机维护一小时"),
                                                      "http://www.example.com/notice");
             auto list = s.connections.Sessions();
             for (auto& c : list) {
                 // Cut by bytes, so the break may fall inside a two-byte GBK character.
                 // CloseAfterWrite, not Close, is needed for the half to be written before the
                 // end.
                 c->Send(notice.substr(0, notice.size() / 2));
                 c->CloseAfterWrite();
             }
             reply.Ok(std::to_string(list.size()));
         }},
        {"STALL",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             // The flag stays set until ResumeSessions clears it, through RESUME or RESET. The
             // reply counts the connected clients, not those already parked.
             s.sessionsStalled = true;
             reply.Ok(std::to_string(s.connections.Sessions().size()));
         }},
        {"RESUME",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             reply.Ok(std::to_string(ResumeSessions(s)));
         }},
        {"DROP-AFTER-VERDICT",
         {"<milliseconds> | off"},
         1,
         [](ServiceState& s, const ControlRequest& r, Reply& reply) {
             size_t ms = 0;
             // "off" is tested before Number, which would refuse it. It differs from 0, which sets
             // a delay of no length; the longest delay is 600000 ms, ten minutes.
             if (r.args[0] == "off")
                 s.dropAfterVerdict.reset();
             else if (Number(r, reply, 0, 600000, ms))
                 s.dropAfterVerdict = std::chrono::milliseconds(ms);
             else
                 return;
             reply.Ok();
         }},
        {"CLIENTS",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             reply.Ok(std::to_string(s.connections.Sessions().size()));
         }},
        {"SESSION-LOG",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             List(s.sessionLog, reply, [](const SessionRecord& rec) {
                 // The payload is written as hex, so recorded blanks and newlines cannot split the
                 // line into more words or lines.
                 return std::to_string(rec.conn) + " " + Name(rec.kind) + " " + HexPayload(rec.bytes);
             });
         }},
        {"SESSION-CLEAR",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             s.sessionLog.Clear();
             reply.Ok();
         }},
        {"SUBMISSIONS",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             // Taken before All, as LocalStore calls back before All returns. The callback builds
             // a ControlReply of its own, since the command's Reply may be gone by then.
             auto answer = reply.Later();
             s.store->All([answer](std::vector<Submission> all, const std::string& error) {
                 ControlReply r;
                 if (!error.empty()) {
                     r.Error("store: " + error);
                     return answer(r.Text());
                 }
                 // The kind is written as plain text and must be one word; peer, answer and
                 // message go as hex and may hold anything.
                 for (const auto& sub : all)
                     r.Data(std::to_string(sub.id) + " " + sub.kind + " " + HexPayload(sub.peer) + " " +
                            HexPayload(sub.answer) + " " + HexPayload(sub.message));
                 r.Ok(std::to_string(all.size()));
                 answer(r.Text());
             });
         }},
        {"SUBMISSIONS-CLEAR",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             auto answer = reply.Later();
             s.store->Clear([answer](const std::string& error) {
                 ControlReply r;
                 if (error.empty())
                     r.Ok();
                 else
                     r.Error("store: " + error);
                 answer(r.Text());
             });
         }},
        {"SUBMIT-ANSWER",
         {"<hex answer> | off"},
         1,
         [](ServiceState& s, const ControlRequest& r, Reply& reply) {
             std::string answer;
             // "off" removes the set answer, while "-" sets one that is empty. The two cannot
             // clash with hex input, because "o" is no hex digit.
             if (r.args[0] == "off")
                 s.submitAnswer.reset();
             else if (Hex(r, reply, 0, answer))
                 s.submitAnswer = answer;
             else
                 return;
             reply.Ok();
         }},
        {"HTTP-LOG",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             List(s.httpLog, reply,
                  [](const HttpRecord& rec) { return std::to_string(rec.id) + " " + HexPayload(rec.bytes); });
         }},
        {"HTTP-CLEAR",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             s.httpLog.Clear();
             reply.Ok();
         }},
        {"HTTP-ROUTE", {"<hex target> <status> <hex header lines> <hex body>"}, 4, AddRoute<NormalRoute>},
        {"HTTP-ROUTE-FILL", {"<hex target> <size>"}, 2, AddRoute<FilledRoute>},
        {"HTTP-ROUTE-CUT", {"<hex target> <declared length> <hex body>"}, 3, AddRoute<CutRoute>},
        {"HTTP-ROUTE-RAW", {"<hex target> <hex response>"}, 2, AddRoute<RawRoute>},
        {"HTTP-UNROUTE",
         {"<hex target>"},
         1,
         [](ServiceState& s, const ControlRequest& r, Reply& reply) {
             std::string path;
             // erase gives 1 for a removed route and 0 when there was none; 0 is still an OK
             // reply. The target must match in full, its query included, as it does when a request
             // is routed.
             if (Hex(r, reply, 0, path)) reply.Ok(std::to_string(s.routes.erase(path)));
         }},
        {"IP-REFUSE", {"<address>"}, 1, RefusedAddress<SharedChange::Kind::Refuse>},
        {"IP-ALLOW", {"<address>"}, 1, RefusedAddress<SharedChange::Kind::Allow>},
        {"PLAYLIST", {"<file> | -"}, 1, SetPlaylist},
        {"GUIDE", {"<file|url>[,<file|url>...] | -"}, 1, SetGuide},
        {"RELOAD",
         {},
         0,
         [](ServiceState& s, const ControlRequest&, Reply& reply) {
             // Sessions and connections are untouched: only the channels change.
             std::string message;
             // Load fills message either way, with what was loaded or why it failed, so the same
             // text serves both replies.
             if (s.portal.Load(message))
                 reply.Ok(message);
             else
                 reply.Error(message);
         }},
        {"HELP",
         {},
         kAnyCount,
         [](ServiceState&, const ControlRequest&, Reply& reply) {
             // A command with several help lines is listed once for each, its name in front, so
             // VERDICT takes three lines; one without arguments shows its name alone.
             for (const auto& c : OperatorCommands()) {
                 if (c.help.empty()) reply.Data(c.name);
                 for (const char* args : c.help) reply.Data(std::string(c.name) + " " + args);
             }
             reply.Ok();
         }},
    };
    return commands;
}

}  // namespace

// The answer is called once: here for an empty, unknown or at once finished command, or later by
// the callback that took it through Later.
void RunOperatorCommand(ServiceState& state, const std::string& line, std::function<void(std::string)> answer) {
    Reply reply;
    // Set before the command runs, because Later hands out a copy of whatever is here.
    reply.answer = answer;
    ControlRequest req = ParseControlLine(line);
    if (req.command.empty()) {
        reply.Error("empty command");
        return answer(reply.Text());
    }
    const auto& commands = OperatorCommands();
    auto c = std::find_if(commands.begin(), commands.end(),
                          [&](const OperatorCommand& row) { return req.command == row.name; });
    if (c == commands.end())
        reply.Error("unknown command " + req.command + " (HELP lists them)");
    else if (c->count == kAnyCount || Need(req, reply, static_cast<size_t>(c->count)))
        c->run(state, req, reply);
    // A deferred reply is skipped even if its callback has already run, as that callback sent the
    // text of its own reply.
    if (!reply.deferred) answer(reply.Text());
}

}  // namespace jc::ref
