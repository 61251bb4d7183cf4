// Behind HAProxy's send-proxy (proxy-protocol = yes): each connection on the session,
// submission and HTTP ports begins with a PROXY line naming the viewer, and that address is
// the one stored, refused and told in the IP-location reply. A connection without a good line
// is closed; the control port never expects one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace jc::ref::test {
namespace {

Config ProxyConfig() {
    Config c;
    c.proxyProtocol = true;
    return c;
}

std::string Feedback(const std::string& ip) {
    return G("内容发聩dsadsadasdsadazcx{张三}<a@b.cn>《代理》ip(") + ip + ")" + G("北京市地址");
}

// The peer of the last stored submission.
std::string LastPeer(LocalService& s) {
    auto lines = s.Must("SUBMISSIONS");
    if (lines.empty()) return std::string();
    std::istringstream in(lines.back());
    std::string id, kind, peer;
    in >> id >> kind >> peer;
    return Unhex(peer);
}

TEST(ProxyHeader, SubmissionsAreStoredUnderTheViewersAddress) {
    LocalService s(std::string(), ProxyConfig());
    struct Case {
        const char* name;
        std::vector<std::string> pieces;  // sent one after another
        std::string peer;                 // stored as; empty: nothing stored, connection closed
    };
    const std::string m = Feedback("1.2.3.4");
    const std::vector<Case> cases = {
        {"TCP4", {"PROXY TCP4 10.20.30.40 127.0.0.1 5555 5200\r\n" + m}, "10.20.30.40"},
        {"TCP6", {"PROXY TCP6 2001:db8::7 ::1 5555 5200\r\n" + m}, "2001:db8::7"},
        {"line in two pieces", {"PROXY TCP4 10.9.8", ".7 127.0.0.1 5555 5200\r\n" + m}, "10.9.8.7"},
        {"UNKNOWN keeps the balancer's address", {"PROXY UNKNOWN\r\n" + m}, "127.0.0.1"},
        {"no header", {m}, ""},
        {"address of the wrong family", {"PROXY TCP4 2001:db8::7 ::1 5555 5200\r\n" + m}, ""},
        {"bad address", {"PROXY TCP4 10.1.1 127.0.0.1 1 2\r\n" + m}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.Must("SUBMISSIONS-CLEAR");
        Client cl(s.P().submit);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            if (i > 0) cl.Receive(100);  // the piece before arrives on its own
            cl.Send(c.pieces[i]);
        }
        if (c.peer.empty()) {
            std::string all;
            EXPECT_TRUE(cl.ReceiveUntilClosed(all, 3000));
            EXPECT_EQ(all, "");
            EXPECT_EQ(s.Must("SUBMISSIONS").size(), 0u);
        } else {
            EXPECT_EQ(cl.Receive(), G("内容反馈成功"));
            EXPECT_EQ(LastPeer(s), c.peer);
        }
    }
}

TEST(ProxyHeader, RefusalsAndLocationSeeTheViewer) {
    LocalService s(std::string(), ProxyConfig());
    s.Must("IP-REFUSE 10.6.6.6");
    Client banned(s.P().session);
    banned.Send("PROXY TCP4 10.6.6.6 127.0.0.1 5555 52000\r\n" +
                G("版本验证版v1本取ip7.7.7.7外网取归属地广东省省份"));
    EXPECT_EQ(banned.Receive(), G("您的ip被封"));
    Client other(s.P().session);
    other.Send("PROXY TCP4 10.7.7.7 127.0.0.1 5555 52000\r\n" + G("版本验证版v1本取ip7.7.7.7外网取归属地广东省省份"));
    EXPECT_NE(other.Receive().find(G("版本为最新版本")), std::string::npos);

    Client http(s.P().http);
    http.Send("PROXY TCP4 10.5.5.5 127.0.0.1 5555 18080\r\nGET /cityjson HTTP/1.0\r\n\r\n");
    std::string page;
    EXPECT_TRUE(http.ReceiveUntilClosed(page, 3000));
    EXPECT_NE(page.find("\"cip\": \"10.5.5.5\""), std::string::npos) << page;
    // The operator's port takes commands at once.
    EXPECT_EQ(s.Ctl("PING").status, "PONG");
}

}  // namespace
}  // namespace jc::ref::test
