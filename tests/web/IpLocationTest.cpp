// The public IP and location lookup against an HTTP server on loopback that answers like the
// IP-location service, and with no service at all.
#include <gtest/gtest.h>

#include "support/LoopbackHttpServer.h"
#include "web/IpLocation.h"

namespace jc {
namespace {

using test::LoopbackHttpServer;
using test::OkReply;

// Each test points host_ at a loopback server of its own and passes it to the lookup as host:port,
// with no scheme or path.
class IpLocationLookup : public ::testing::Test {
protected:
    void UseHost(const std::string& host) { host_ = host; }
    std::string host_;
};

TEST_F(IpLocationLookup, ReturnsTheAddressAndLocationOfTheReply) {
    LoopbackHttpServer server;
    // GB2312 bytes, as the service sends them (this file's literals are GBK).
    server.ReplyWith(OkReply("var returnCitySN = {\"cip\": \"203.0.113.9\", \"cid\": \"440300\", \"cname\": \"广东省深圳市\"};"));
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    UseHost(host);

    // Starts with text in it, so the checks show that the lookup replaces what the caller had
    // there.
    std::string location = "old";
    EXPECT_EQ(QueryPublicIpLocation(host_, location), "203.0.113.9");
    EXPECT_EQ(location, "广东省深圳市");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& req = requests[0];
    // rfind limited to position 0 makes this a prefix test: the request line must be the very
    // first bytes. The next three searches include the line breaks on both sides, so each matches
    // a whole header line.
    EXPECT_EQ(req.rfind("GET /cityjson?ie=gb2312 HTTP/1.1\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("\r\nReferer: http://" + host + "/cityjson?ie=gb2312\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"), std::string::npos);
    EXPECT_NE(req.find("\r\nAccept-Language: zh-cn\r\n"), std::string::npos);
    EXPECT_EQ(req.find("Cookie:"), std::string::npos);
}

TEST_F(IpLocationLookup, ReplyWithoutLocationStillGivesTheAddress) {
    LoopbackHttpServer server;
    // The reply has a cid but no cname: the location must come back empty, neither "CN" nor the
    // old text.
    server.ReplyWith(OkReply("var returnCitySN = {\"cip\": \"198.51.100.4\", \"cid\": \"CN\"};"));
    UseHost("127.0.0.1:" + std::to_string(server.Port()));
    std::string location = "old";
    EXPECT_EQ(QueryPublicIpLocation(host_, location), "198.51.100.4");
    EXPECT_EQ(location, "");
}

TEST_F(IpLocationLookup, ServiceDownGivesEmptyAddressAndLocation) {
    int port;
    {
        // Leaving the inner scope destroys the server and closes its listener, so the lookup then
        // tries a port this server no longer holds.
        LoopbackHttpServer probe;
        port = probe.Port();
    }
    UseHost("127.0.0.1:" + std::to_string(port));
    std::string location = "old";
    EXPECT_EQ(QueryPublicIpLocation(host_, location), "");
    EXPECT_EQ(location, "");
}

}  // namespace
}  // namespace jc
