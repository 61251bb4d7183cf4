// The operator's control port: clear errors for bad commands, and RESET bringing the runtime
// settings back to those of the start while the durable submissions stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "base/ServiceProtocol.h"

namespace jc::ref::test {
namespace {

// Sends one bad line after another to the same service and looks for the reason inside the reply,
// so the words around it may change without breaking the test.
TEST(Control, RefusesBadCommandsWithAReason) {
    LocalService s;
    struct Case {
        std::string line, reason;
    };
    // Several lines sit just past a limit: "4" is half a hex byte, 99 is one below the lowest
    // status, 100001 is one above the largest burst. HTTP-ROUTE-CUT declares 3 bytes but brings 4,
    // and a cut answer has to be shorter than it claims.
    const std::vector<Case> cases = {
        {"", "empty command"},
        {"FLY", "unknown command FLY"},
        {"PUSH 41 42", "PUSH takes 3 arguments"},
        {"PUSH 4 42 43", "argument 1 is not hex"},
        {"VERDICT", "VERDICT needs a kind"},
        {"VERDICT current maybe", "the open flag is yes, no or hex bytes"},
        {"VERDICT sometimes", "usage: VERDICT"},
        {"IPLOC zz 41", "argument 1 is not hex"},
        {"HTTP-ROUTE 2f 99 - -", "status must be 100..999"},
        {"HTTP-ROUTE 2f abc - -", "argument 2 is not a number"},
        {"HTTP-ROUTE-CUT 2f 3 41424344", "shorter than the declared length"},
        {"SEND-RAW -", "nothing to send"},
        {"SEND-JUNK 0", "nothing to send"},
        {"SEND-JUNK 1k", "argument 1 is not a number"},
        {"PUSH-BURST many 41 42 43", "argument 1 is not a number"},
        {"PUSH-BURST 100001 41 42 43", "argument 1 is not a number up to 100000"},
        {"SUBMIT-ANSWER zz", "argument 1 is not hex"},
        {"STALL now", "STALL takes 0 arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto r = s.Ctl(c.line);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.status.find(c.reason), std::string::npos) << r.status;
    }
    // A refused command changes nothing and the connection goes on.
    EXPECT_EQ(s.Ctl("ping").status, "PONG");
}

// HELP and the dispatch come from one list: every word HELP names is answered by its own
// command (in either case), and a word it does not name is still refused the same way.
TEST(Control, EveryCommandHelpListsIsAnswered) {
    // The words are sent without arguments, so commands that need none really run here. The
    // service belongs to this test alone, and nothing after the loop may count on untouched
    // settings.
    LocalService s;
    std::set<std::string> words;
    // The command is the text before the first blank. A line without a blank gives npos, and
    // substr then takes the whole line. The set drops repeated words.
    for (const auto& line : s.Must("HELP")) words.insert(line.substr(0, line.find(' ')));
    ASSERT_TRUE(words.count("HELP") && words.count("PING")) << "HELP lists itself and PING";
    for (const auto& word : words) {
        std::string lower = word;
        // tolower is undefined for negative values, hence the parameter of type unsigned char.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        for (const auto& line : {word, lower}) {
            SCOPED_TRACE(line);
            auto r = s.Ctl(line);
            EXPECT_EQ(r.status.find("unknown command"), std::string::npos) << r.status;
            // A command that misses its arguments may refuse, but its reply must open with its own
            // name in capitals: "verdict" may give "VERDICT needs a kind". This shows that the
            // word reached its own handler.
            EXPECT_TRUE(r.ok || r.status.rfind(word + " ", 0) == 0)
                << "answered as " << word << ": " << r.status;
        }
    }
    // Words close to a command are not taken for it.
    const std::vector<std::pair<std::string, std::string>> unknown = {
        {"FLY", "unknown command FLY (HELP lists them)"},
        {"fly away", "unknown command FLY (HELP lists them)"},
        {"HTTP", "unknown command HTTP (HELP lists them)"},
        {"http-routes 2f 200 - -", "unknown command HTTP-ROUTES (HELP lists them)"},
        {"HELPX", "unknown command HELPX (HELP lists them)"},
        {"IP 1.2.3.4", "unknown command IP (HELP lists them)"},
    };
    // The whole status is compared here. HTTP and IP are beginnings of real commands, HELPX and
    // HTTP-ROUTES are longer than real ones, so matching by prefix in either direction would fail.
    // "fly away" shows that just the first word is named, in capitals.
    for (const auto& [line, status] : unknown) {
        SCOPED_TRACE(line);
        auto r = s.Ctl(line);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, status);
    }
}

TEST(Control, PortsTellWhereEachServiceListens) {
    LocalService s;
    const auto& p = s.P();
    // The reply is compared whole, so the names, their order and the single blanks between them
    // are part of what callers can parse.
    EXPECT_EQ(s.Ctl("PORTS").status,
              "session=" + std::to_string(p.session) + " submit=" + std::to_string(p.submit) +
                  " http=" + std::to_string(p.http) + " control=" + std::to_string(p.control));
}

// Changes a setting of each kind, uses each one so that the logs and the submission store fill,
// then resets and asks again.
TEST(Control, ResetRestoresTheStartSettingsButKeepsSubmissions) {
    LocalService s;
    s.Must("VERDICT ban");
    s.Must("IPLOC " + Hex("5.5.5.5") + " " + Hex(G("上海市")));
    // The clients below connect from this address, so the submission is answered with the refusal
    // text.
    s.Must("IP-REFUSE 127.0.0.1");
    s.Must("HTTP-ROUTE " + Hex("/x") + " 200 - 41");
    {
        Client sub(s.P().submit);
        // Refused or not, the submission is stored: the count after RESET is still 1.
        sub.Send(G("内容发聩dsadsadasdsadazcx{a}<b@c>《d》ip()地址"));
        EXPECT_EQ(sub.Receive(), G("ip禁止"));
        Client h(s.P().http);
        h.Send("GET /x HTTP/1.0\r\n\r\n");
        h.Receive();
        // The session log too, so that RESET has something to empty in both logs.
        Client c(s.P().session);
        c.Send(jc::VersionReportMessage("v1.0.2", "", ""));
        EXPECT_EQ(jc::ReadServiceReply(c.Receive()).verdict, jc::Verdict::Ban);
    }
    // Waiting for an entry in both logs before RESET matters: without it the logs could be empty
    // afterwards merely because nothing had been written yet.
    EXPECT_FALSE(s.WaitForData("HTTP-LOG", 1).empty());
    EXPECT_FALSE(s.WaitForData("SESSION-LOG", 1).empty());
    s.Must("RESET");
    EXPECT_TRUE(s.Must("HTTP-LOG").empty());
    EXPECT_TRUE(s.Must("SESSION-LOG").empty());
    EXPECT_EQ(s.Must("SUBMISSIONS").size(), 1u);

    Client c(s.P().session);
    c.Send(jc::VersionReportMessage("v1.0.2", "", ""));
    // The ban set at the top is gone, and the verdict is again the one from the start.
    EXPECT_EQ(jc::ReadServiceReply(c.Receive()).verdict, jc::Verdict::Current);
    Client h(s.P().http);
    h.Send("GET /x HTTP/1.0\r\n\r\n");
    std::string reply;
    h.ReceiveUntilClosed(reply);
    EXPECT_EQ(reply.rfind("HTTP/1.1 404", 0), 0u) << "route gone";
    Client j(s.P().http);
    j.Send("GET /cityjson?ie=gb2312 HTTP/1.0\r\n\r\n");
    j.ReceiveUntilClosed(reply);
    EXPECT_NE(reply.find("\"cip\": \"127.0.0.1\""), std::string::npos) << "caller's address again";
    // Submissions go only by their own command, which is checked last because the count above
    // needs them.
    s.Must("SUBMISSIONS-CLEAR");
    EXPECT_TRUE(s.Must("SUBMISSIONS").empty());
}

}  // namespace
}  // namespace jc::ref::test
