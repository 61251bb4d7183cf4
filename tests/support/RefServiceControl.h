// The tests' handle on the reference service (the native server under refservice/): its
// operator control port on loopback, spoken over blocking Winsock. One command per line,
// binary payloads as hex; see refservice/README.md for the protocol.
//
// All texts here are bytes: protocol texts are GBK (this support library is compiled with the
// GBK literal flag, so "是" in a test is already GBK), requests and messages come back exactly
// as the service received them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace jc::test {

struct RefReply {
    bool ok = false;
    std::string status;             // "OK" info or "ERR" reason (or why the exchange failed)
    std::vector<std::string> data;  // data lines, without their "= "
};

struct RefSessionMessage {
    uint64_t connection = 0;
    std::string kind;   // "version", "heartbeat", "ack" or "other"
    std::string bytes;  // as received
};

struct RefSubmission {
    int64_t id = 0;
    std::string kind;  // "feedback", "request", "error" or "other"
    std::string peer, answer, message;
};

struct RefPorts {
    unsigned short session = 0, submit = 0, http = 0, control = 0;
};

// The address the service listens on for sessions, submissions and HTTP: JC_REFSERVICE_HOST,
// else 127.0.0.1 (its control port is always on 127.0.0.1).
std::string RefServiceHost();

class RefServiceControl {
  public:
    // The control port: JC_REFSERVICE_CONTROL_PORT from the environment, else 52100.
    static unsigned short DefaultControlPort();

    explicit RefServiceControl(const std::string& host = "127.0.0.1",
                               unsigned short port = DefaultControlPort());
    ~RefServiceControl();
    RefServiceControl(const RefServiceControl&) = delete;
    RefServiceControl& operator=(const RefServiceControl&) = delete;

    // Sends one command line and reads its whole reply. Connects on first use and once more
    // after a broken connection.
    RefReply Command(const std::string& line);
    const std::string& LastError() const { return lastError_; }

    bool Ping();
    RefPorts Ports();
    // Runtime settings back to the service's start values, logs emptied; with
    // clearSubmissions also the stored submissions.
    bool Reset(bool clearSubmissions = true);

    // Verdicts answered to each version report from now on.
    bool SetVerdictCurrent(const std::string& openFlag);  // GBK, normally "是" or "否"
    bool SetVerdictUpdate(bool forced, const std::string& version, const std::string& notes,
                          const std::string& url);
    bool SetVerdictBan();
    bool SetVerdictNone();  // no answer at all
    bool SetVerdictRaw(const std::string& reply);

    // Pushes and raw bytes go to every connected session client; the number reached, -1 on failure.
    int Push(const std::string& title, const std::string& content, const std::string& link);
    int SendRaw(const std::string& bytes);
    int Drop();     // closes every session connection
    int Clients();  // connected session clients

    // The logs and the store fail the running test when the command fails or a line of the
    // reply cannot be read (and then come back empty): an empty list means nothing was there.
    std::vector<RefSessionMessage> SessionLog();
    bool ClearSessionLog();
    // Pumps this thread's messages until `count` messages of `kind` were received (or the
    // time runs out); the session log as it then is.
    std::vector<RefSessionMessage> WaitForSession(const std::string& kind, size_t count = 1,
                                                  int timeoutMs = 10000);

    std::vector<RefSubmission> Submissions();
    bool ClearSubmissions();

    // Raw requests, oldest first.
    std::vector<std::string> HttpLog();
    bool ClearHttpLog();
    std::vector<std::string> WaitForHttp(size_t count = 1, int timeoutMs = 10000);

    // The IP-location reply's "cip" and "cname" (GB2312 bytes).
    bool SetIpLocation(const std::string& ip, const std::string& location);
    // A target (path and query, exactly as requested) answered with this status, raw header
    // lines ("Name: value\r\n"...) and body. Content-Length is added unless given.
    bool AddRoute(const std::string& target, int status, const std::string& headers, const std::string& body);
    bool AddFilledRoute(const std::string& target, size_t size);  // body byte i is 'a' + i % 26
    // Announces declaredLength but sends only body, then closes the connection.
    bool AddCutRoute(const std::string& target, size_t declaredLength, const std::string& body);
    bool AddRawRoute(const std::string& target, const std::string& response);  // bytes as given, then close
    bool RemoveRoute(const std::string& target);

    bool Refuse(const std::string& ip);  // answered "ip被封" / "ip禁止"
    bool Allow(const std::string& ip);

    static std::string Hex(const std::string& bytes);  // "-" for empty
    static bool Unhex(const std::string& hex, std::string& bytes);

  private:
    bool Listing(const std::string& command, std::vector<std::string>& lines);
    bool Unreadable(const std::string& command, const std::string& line);
    bool ReadSessionLog(std::vector<RefSessionMessage>& out);
    bool ReadHttpLog(std::vector<std::string>& out);
    bool Connect();
    void Disconnect();
    bool Ok(const std::string& line);
    int Count(const std::string& line);

    std::string host_;
    unsigned short port_;
    uintptr_t socket_;
    std::string in_, lastError_;
    bool wsa_ = false;
};

}  // namespace jc::test
