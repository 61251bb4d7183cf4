/*
 * Drives the reference service over one TCP connection that opens on demand. Command sends a line
 * and gathers data lines until an OK or ERR line ends the reply. The other requests build such a
 * line, with most payloads in hex so that spaces and line breaks cannot split it, and reduce the
 * reply through Ok, Count or Listing to a flag, a number or a checked list. The socket and the
 * receive buffer in_ are shared by all calls without a lock, so use an object from one thread at a
 * time. The waiting methods repeat a log request inside PumpUntil, which handles window messages
 * between requests but not during one.
 */
#include "support/RefServiceControl.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "support/RecordingSeam.h"

namespace jc::test {

namespace {
// Limits each recv, not the whole reply: a reply that trickles in may take longer in total.
constexpr int kReplyTimeoutMs = 15000;
// The socket is kept as uintptr_t, which spares the header from including Winsock.
const uintptr_t kNoSocket = static_cast<uintptr_t>(INVALID_SOCKET);
}  // namespace

std::string RefServiceHost() {
    const char* h = std::getenv("JC_REFSERVICE_HOST");
    return h && *h ? h : "127.0.0.1";
}

unsigned short RefServiceControl::DefaultControlPort() {
    const char* env = std::getenv("JC_REFSERVICE_CONTROL_PORT");
    if (env && *env) {
        // Zero, 70000 or text without a leading number falls through to the default; text after
        // the number is ignored, so "8080x" gives 8080.
        long v = std::strtol(env, nullptr, 10);
        if (v > 0 && v < 65536) return static_cast<unsigned short>(v);
    }
    return 52100;
}

RefServiceControl::RefServiceControl(const std::string& host, unsigned short port)
    : host_(host), port_(port), socket_(kNoSocket) {
    WSADATA data;
    // Winsock counts its startups, so the result is kept: only a successful one may be matched by
    // WSACleanup, and Connect refuses to go on without it.
    wsa_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

RefServiceControl::~RefServiceControl() {
    // The socket has to be closed while Winsock is still running.
    Disconnect();
    if (wsa_) WSACleanup();
}

std::string RefServiceControl::Hex(const std::string& bytes) {
    // An empty word would vanish between the spaces of a command and shift the arguments after it,
    // hence the dash.
    if (bytes.empty()) return "-";
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, because GBK bytes from 0x80 up would be negative as signed chars and index before
    // the table. 0xCA gives 12 and 10, so "ca".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Reverses Hex and also takes capital digits. An odd length or a character that is no hex digit
// returns false, and bytes may then hold the part decoded so far, so use it only on true. "4a"
// becomes 4 * 16 + 10 = 74, the letter J.
bool RefServiceControl::Unhex(const std::string& hex, std::string& bytes) {
    bytes.clear();
    if (hex == "-") return true;
    if (hex.size() % 2) return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

bool RefServiceControl::Connect() {
    // An open socket is taken as it is; whether the other end is still there shows only when
    // Command sends or receives.
    if (socket_ != kNoSocket) return true;
    if (!wsa_) {
        lastError_ = "Winsock did not start";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &list) != 0 || !list) {
        lastError_ = "cannot resolve " + host_;
        return false;
    }
    SOCKET s = ::socket(list->ai_family, list->ai_socktype, list->ai_protocol);
    int rc =
        s == INVALID_SOCKET ? SOCKET_ERROR : ::connect(s, list->ai_addr, static_cast<int>(list->ai_addrlen));
    // Read at once, since freeaddrinfo and closesocket may change the thread's last error.
    int err = WSAGetLastError();
    freeaddrinfo(list);
    if (rc == SOCKET_ERROR) {
        if (s != INVALID_SOCKET) closesocket(s);
        lastError_ = "cannot connect to the reference service at " + host_ + ":" + std::to_string(port_) +
                     " (Winsock error " + std::to_string(err) + ")";
        return false;
    }
    // Winsock takes this timeout as a DWORD of milliseconds, not as a timeval.
    DWORD timeout = kReplyTimeoutMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    socket_ = static_cast<uintptr_t>(s);
    in_.clear();
    return true;
}

// May be called with nothing connected. Clearing in_ keeps the remains of one connection from
// being read as the start of a reply on the next.
void RefServiceControl::Disconnect() {
    if (socket_ != kNoSocket) closesocket(static_cast<SOCKET>(socket_));
    socket_ = kNoSocket;
    in_.clear();
}

RefReply RefServiceControl::Command(const std::string& line) {
    RefReply reply;
    // A connection the service closed (or a restarted service) gets one fresh try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Connect()) {
            reply.status = lastError_;
            return reply;
        }
        SOCKET s = static_cast<SOCKET>(socket_);
        // The line must hold no line break of its own: it would go out as two commands, and the
        // second reply would be taken for the answer to the next call.
        std::string out = line + "\n";
        bool sent = true;
        // send may accept only part of the data, so the loop goes on from what was taken.
        for (size_t done = 0; done < out.size();) {
            int n = ::send(s, out.data() + done, static_cast<int>(out.size() - done), 0);
            if (n <= 0) {
                sent = false;
                break;
            }
            done += static_cast<size_t>(n);
        }
        if (!sent) {
            Disconnect();
            continue;
        }
        bool gotAny = false;
        for (;;) {
            size_t nl;
            // Only whole lines are taken; the rest waits in in_ for the next recv. From "= a\nO"
            // the data line "a" is taken and "O" stays.
            while ((nl = in_.find('\n')) != std::string::npos) {
                std::string l = in_.substr(0, nl);
                in_.erase(0, nl + 1);
                if (!l.empty() && l.back() == '\r') l.pop_back();
                if (l.compare(0, 2, "= ") == 0) {
                    reply.data.push_back(l.substr(2));
                    continue;
                }
                // "OK 3" leaves "3" as the status, a bare "OK" an empty one. Any line that is
                // neither data nor OK ends the reply as a failure.
                if (l == "OK" || l.compare(0, 3, "OK ") == 0) {
                    reply.ok = true;
                    reply.status = l.size() > 3 ? l.substr(3) : std::string();
                } else {
                    reply.status = l.compare(0, 4, "ERR ") == 0 ? l.substr(4) : "unexpected reply: " + l;
                    lastError_ = line.substr(0, 60) + ": " + reply.status;
                }
                return reply;
            }
            char buf[65536];
            int n = ::recv(s, buf, sizeof buf, 0);
            if (n < 0 && WSAGetLastError() == WSAETIMEDOUT) {
                // The command may have been carried out: never send it twice.
                Disconnect();
                // The connection is dropped as well because a late reply would otherwise be read
                // as the answer to the next command.
                reply.data.clear();
                reply.status = "no reply from the reference service in time";
                lastError_ = reply.status;
                return reply;
            }
            // Zero means the service closed the connection, a negative value an error other than
            // the timeout.
            if (n <= 0) break;
            gotAny = true;
            in_.append(buf, static_cast<size_t>(n));
        }
        Disconnect();
        // Lines from the broken reply must not mix with those of a second attempt.
        reply.data.clear();
        // Only a connection that died before answering anything is worth a second try.
        if (gotAny) break;
    }
    reply.status = "no reply from the reference service";
    lastError_ = reply.status;
    return reply;
}

bool RefServiceControl::Ok(const std::string& line) { return Command(line).ok; }

// Returns the number that follows OK, or -1 when the command failed. An OK without a number counts
// as 0, as atoi finds no digits.
int RefServiceControl::Count(const std::string& line) {
    RefReply r = Command(line);
    return r.ok ? std::atoi(r.status.c_str()) : -1;
}

bool RefServiceControl::Ping() {
    RefReply r = Command("PING");
    return r.ok && r.status == "PONG";
}

// Reads words of the form key=value from the status. In "http=8080 x control=52100" the x is
// skipped; ports that are not named, or a failed command, stay 0.
RefPorts RefServiceControl::Ports() {
    RefPorts p;
    RefReply r = Command("PORTS");
    if (!r.ok) return p;
    std::istringstream in(r.status);
    std::string word;
    while (in >> word) {
        size_t eq = word.find('=');
        if (eq == std::string::npos) continue;
        auto value = static_cast<unsigned short>(std::atoi(word.c_str() + eq + 1));
        std::string key = word.substr(0, eq);
        if (key == "session")
            p.session = value;
        else if (key == "submit")
            p.submit = value;
        else if (key == "http")
            p.http = value;
        else if (key == "control")
            p.control = value;
    }
    return p;
}

bool RefServiceControl::Reset(bool clearSubmissions) {
    // Stops at the first failure: if RESET fails, the submissions are left alone. False can also
    // mean that the reset worked and only the clearing failed.
    return Ok("RESET") && (!clearSubmissions || Ok("SUBMISSIONS-CLEAR"));
}

bool RefServiceControl::SetVerdictCurrent(const std::string& openFlag) {
    return Ok("VERDICT current " + Hex(openFlag));
}

bool RefServiceControl::SetVerdictUpdate(bool forced, const std::string& version, const std::string& notes,
                                         const std::string& url) {
    // The flag picks a word and the texts follow in fixed order: false, "2", "" and "u" give
    // "VERDICT optional 32 - 75".
    return Ok(std::string("VERDICT ") + (forced ? "forced " : "optional ") + Hex(version) + " " + Hex(notes) +
              " " + Hex(url));
}

bool RefServiceControl::SetVerdictBan() { return Ok("VERDICT ban"); }
bool RefServiceControl::SetVerdictNone() { return Ok("VERDICT none"); }
bool RefServiceControl::SetVerdictRaw(const std::string& reply) { return Ok("VERDICT raw " + Hex(reply)); }

int RefServiceControl::Push(const std::string& title, const std::string& content, const std::string& link) {
    return Count("PUSH " + Hex(title) + " " + Hex(content) + " " + Hex(link));
}

int RefServiceControl::SendRaw(const std::string& bytes) { return Count("SEND-RAW " + Hex(bytes)); }
int RefServiceControl::Drop() { return Count("DROP"); }
int RefServiceControl::Clients() { return Count("CLIENTS"); }

// The logs below are what "nothing was sent" checks stand on: a log that could not be read is
// no evidence of an empty one, so a failed command or a line that does not parse fails the test
// (and the readers of the logs stop waiting on it).
bool RefServiceControl::Listing(const std::string& command, std::vector<std::string>& lines) {
    // Filled only when the whole reply checks out, so a failed call leaves it empty. Two data
    // lines closed by "OK 3" are refused, and an empty listing has to end in "OK 0", not in a bare
    // OK.
    lines.clear();
    RefReply r = Command(command);
    if (!r.ok) {
        ADD_FAILURE() << "reference service, " << command << ": " << r.status;
        return false;
    }
    // The reply ends with the number of lines it listed: a line lost on the way shows there.
    if (r.status != std::to_string(r.data.size())) {
        ADD_FAILURE() << "reference service, " << command << ": " << r.data.size() << " lines, but it reported \""
                      << r.status << "\"";
        return false;
    }
    lines = std::move(r.data);
    return true;
}

// Returns false in every case so that a reader can report the line and give up in one statement.
bool RefServiceControl::Unreadable(const std::string& command, const std::string& line) {
    lastError_ = command + ": unreadable line \"" + line.substr(0, 200) + "\"";
    ADD_FAILURE() << "reference service, " << lastError_;
    return false;
}

std::vector<RefSessionMessage> RefServiceControl::SessionLog() {
    std::vector<RefSessionMessage> out;
    ReadSessionLog(out);
    return out;
}

bool RefServiceControl::ReadSessionLog(std::vector<RefSessionMessage>& out) {
    out.clear();
    std::vector<std::string> lines;
    if (!Listing("SESSION-LOG", lines)) return false;
    for (const auto& line : lines) {
        std::istringstream in(line);
        RefSessionMessage m;
        std::string hex, rest;
        // Exactly three words are accepted: "7 ack 4f4b" is connection 7, kind ack, bytes "OK". A
        // message without bytes must come as "-", or the third word would be missing; a fourth
        // word makes the line unreadable.
        if (!(in >> m.connection >> m.kind >> hex) || (in >> rest) || !Unhex(hex, m.bytes))
            return Unreadable("SESSION-LOG", line);
        out.push_back(m);
    }
    return true;
}

bool RefServiceControl::ClearSessionLog() { return Ok("SESSION-CLEAR"); }

std::vector<RefSessionMessage> RefServiceControl::WaitForSession(const std::string& kind, size_t count,
                                                                 int timeoutMs) {
    std::vector<RefSessionMessage> log;
    PumpUntil(
        [&] {
            // Returning true ends the wait: the failure is already recorded, and polling on would
            // add another each time round.
            if (!ReadSessionLog(log)) return true;
            size_t n = 0;
            for (const auto& m : log) n += m.kind == kind;
            return n >= count;
        },
        timeoutMs);
    // This is the log of the last poll, with messages of every kind, and it is returned on a
    // timeout too, so the caller checks what it holds. Messages from before the call count as well
    // unless the log was cleared first. A slow reply can stretch the wait past timeoutMs, since
    // each poll blocks in Command.
    return log;
}

std::vector<RefSubmission> RefServiceControl::Submissions() {
    std::vector<RefSubmission> out;
    std::vector<std::string> lines;
    if (!Listing("SUBMISSIONS", lines)) return out;
    for (const auto& line : lines) {
        std::istringstream in(line);
        RefSubmission s;
        std::string peer, answer, message, rest;
        // Five words, the last three in hex. Decoding comes after the word count is checked, and
        // one bad line discards the entries already read.
        if (!(in >> s.id >> s.kind >> peer >> answer >> message) || (in >> rest) || !Unhex(peer, s.peer) ||
            !Unhex(answer, s.answer) || !Unhex(message, s.message)) {
            Unreadable("SUBMISSIONS", line);
            return {};
        }
        out.push_back(s);
    }
    return out;
}

bool RefServiceControl::ClearSubmissions() { return Ok("SUBMISSIONS-CLEAR"); }

std::vector<std::string> RefServiceControl::HttpLog() {
    std::vector<std::string> out;
    ReadHttpLog(out);
    return out;
}

bool RefServiceControl::ReadHttpLog(std::vector<std::string>& out) {
    out.clear();
    std::vector<std::string> lines;
    if (!Listing("HTTP-LOG", lines)) return false;
    for (const auto& line : lines) {
        std::string bytes;
        size_t sp = line.find(' ');
        // A line is two fields with a single space between them; only the second is kept, so "1
        // 474554" yields "GET". A second space makes it unreadable.
        if (sp == std::string::npos || line.find(' ', sp + 1) != std::string::npos ||
            !Unhex(line.substr(sp + 1), bytes)) {
            out.clear();
            return Unreadable("HTTP-LOG", line);
        }
        out.push_back(bytes);
    }
    return true;
}

bool RefServiceControl::ClearHttpLog() { return Ok("HTTP-CLEAR"); }

std::vector<std::string> RefServiceControl::WaitForHttp(size_t count, int timeoutMs) {
    std::vector<std::string> log;
    PumpUntil(
        [&] {
            if (!ReadHttpLog(log)) return true;
            // Counts every request in the log, so call ClearHttpLog first to wait for new ones
            // only.
            return log.size() >= count;
        },
        timeoutMs);
    return log;
}

bool RefServiceControl::SetIpLocation(const std::string& ip, const std::string& location) {
    return Ok("IPLOC " + Hex(ip) + " " + Hex(location));
}

bool RefServiceControl::AddRoute(const std::string& target, int status, const std::string& headers,
                                 const std::string& body) {
    // Hex carries the line breaks of the headers through the one-line command, and an empty body
    // travels as "-".
    return Ok("HTTP-ROUTE " + Hex(target) + " " + std::to_string(status) + " " + Hex(headers) + " " +
              Hex(body));
}

bool RefServiceControl::AddFilledRoute(const std::string& target, size_t size) {
    // Only the size is sent, so a large body never has to cross the control connection.
    return Ok("HTTP-ROUTE-FILL " + Hex(target) + " " + std::to_string(size));
}

bool RefServiceControl::AddCutRoute(const std::string& target, size_t declaredLength,
                                    const std::string& body) {
    // The caller must declare more than body.size() for the response to arrive cut short.
    return Ok("HTTP-ROUTE-CUT " + Hex(target) + " " + std::to_string(declaredLength) + " " + Hex(body));
}

bool RefServiceControl::AddRawRoute(const std::string& target, const std::string& response) {
    return Ok("HTTP-ROUTE-RAW " + Hex(target) + " " + Hex(response));
}

bool RefServiceControl::RemoveRoute(const std::string& target) { return Ok("HTTP-UNROUTE " + Hex(target)); }

// Here the address goes out as plain text, unlike in SetIpLocation, so it must not be empty or
// contain spaces or line breaks.
bool RefServiceControl::Refuse(const std::string& ip) { return Ok("IP-REFUSE " + ip); }
bool RefServiceControl::Allow(const std::string& ip) { return Ok("IP-ALLOW " + ip); }

}  // namespace jc::test
