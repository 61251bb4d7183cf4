// The TCP client control against a real server on loopback: events on the UI thread, all
// waiting bytes in one arrival, the peer's close, quiet reconnects, connects from workers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "shell/TcpClient.h"
#include "support/RecordingSeam.h"

namespace jc {
namespace {

using test::LoopbackServer;
using test::PumpUntil;

// Records every event with the thread it ran on.
struct Watcher {
    explicit Watcher(TcpClient& c) {
        c.onDataArrival = [this, &c](const std::string& bytes) {
            events.push_back("data:" + bytes);
            // Data() holds the same bytes inside the event.
            dataMatches = dataMatches && c.Data() == bytes;
            threads.push_back(GetCurrentThreadId());
        };
        c.onDisconnect = [this] {
            events.push_back("closed");
            threads.push_back(GetCurrentThreadId());
        };
    }
    std::string Joined() const {
        std::string all;
        for (auto& e : events)
            if (e.rfind("data:", 0) == 0) all += e.substr(5);
        return all;
    }
    std::vector<std::string> events;
    std::vector<DWORD> threads;
    bool dataMatches = true;
};

void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

TEST(TcpClient, ConnectsByAddressAndByName) {
    LoopbackServer server;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        TcpClient client;
        ASSERT_TRUE(client.Connect(host, server.Port())) << host;
        EXPECT_TRUE(client.IsConnected());
    }
    EXPECT_TRUE(server.WaitAccepted(2));
}

TEST(TcpClient, ConnectFailsOnClosedPortAndBadHost) {
    TcpClient client;
    EXPECT_FALSE(client.Connect("127.0.0.1", LoopbackServer::ClosedPort()));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.Send("x"));
    EXPECT_FALSE(client.Connect("no-such-host.invalid", 80));
    EXPECT_FALSE(client.Connect("127.0.0.1", 0));
}

TEST(TcpClient, AllWaitingBytesArriveInOneEventOnTheUiThread) {
    LoopbackServer server;
    TcpClient client;
    Watcher w(client);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitAccepted(1));
    // Three separate sends, all queued before the UI thread looks.
    std::string big(100000, 'x');
    ASSERT_TRUE(server.Send(0, "是否"));
    ASSERT_TRUE(server.Send(0, big));
    ASSERT_TRUE(server.Send(0, std::string("a\0b", 3)));
    Sleep(300);
    ASSERT_TRUE(PumpUntil([&] { return !w.events.empty(); }));
    Pump(100);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.Joined(), "是否" + big + std::string("a\0b", 3));
    EXPECT_TRUE(w.dataMatches);
    EXPECT_EQ(w.threads[0], GetCurrentThreadId());
}

TEST(TcpClient, SendsBytesAsTheyAre) {
    LoopbackServer server;
    TcpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    std::string message = std::string("版本1.0.2\0end", 13);
    ASSERT_TRUE(client.Send(message));
    ASSERT_TRUE(server.WaitReceived(0, message.size()));
    Sleep(50);
    EXPECT_EQ(server.Received(0), message);
}

TEST(TcpClient, PeerCloseDeliversRemainingDataThenDisconnection) {
    LoopbackServer server;
    TcpClient client;
    Watcher w(client);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitAccepted(1));
    ASSERT_TRUE(server.Send(0, "再见"));
    server.Close(0);
    ASSERT_TRUE(PumpUntil([&] { return !w.events.empty() && w.events.back() == "closed"; }));
    Pump(100);
    EXPECT_EQ(w.Joined(), "再见");
    EXPECT_EQ(w.events.back(), "closed");
    EXPECT_EQ(std::count(w.events.begin(), w.events.end(), "closed"), 1);
    EXPECT_FALSE(client.IsConnected());
    for (DWORD t : w.threads) EXPECT_EQ(t, GetCurrentThreadId());
}

TEST(TcpClient, ReconnectClosesTheOldConnectionWithoutDisconnection) {
    // Bytes (and, in the second case, the server's close) on the old connection, queued but
    // not yet handled when it is replaced: none of it may surface as an event.
    for (bool serverClosesOld : {false, true}) {
        SCOPED_TRACE(serverClosesOld ? "server closed the old connection" : "old connection open");
        LoopbackServer server;
        TcpClient client;
        Watcher w(client);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(server.WaitAccepted(1));
        ASSERT_TRUE(server.Send(0, "old"));
        if (serverClosesOld) server.Close(0);
        Sleep(200);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
        EXPECT_TRUE(server.WaitPeerClosed(0));
        ASSERT_TRUE(server.WaitAccepted(2));
        Pump(300);
        EXPECT_TRUE(w.events.empty());
        ASSERT_TRUE(server.Send(1, "new"));
        ASSERT_TRUE(PumpUntil([&] { return !w.events.empty(); }));
        EXPECT_EQ(w.Joined(), "new");
        EXPECT_TRUE(client.IsConnected());
    }
}

TEST(TcpClient, ReconnectFromInsideTheDataEventEndsTheOldConnectionQuietly) {
    LoopbackServer server;
    TcpClient client;
    std::vector<std::string> events;
    client.onDataArrival = [&](const std::string& b) {
        events.push_back(b);
        if (b == "first") client.Connect("127.0.0.1", server.Port());
    };
    client.onDisconnect = [&] { events.push_back("closed"); };
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitAccepted(1));
    // Data and the close are seen together: the data event reconnects, so no disconnection.
    ASSERT_TRUE(server.Send(0, "first"));
    server.Close(0);
    Sleep(200);
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    ASSERT_TRUE(server.WaitAccepted(2));
    Pump(300);
    EXPECT_EQ(events, std::vector<std::string>{"first"});
    EXPECT_TRUE(client.IsConnected());
}

TEST(TcpClient, ExplicitCloseRaisesNoEvent) {
    LoopbackServer server;
    TcpClient client;
    Watcher w(client);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    client.Close();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_TRUE(server.WaitPeerClosed(0));
    Pump(200);
    EXPECT_TRUE(w.events.empty());
}

TEST(TcpClient, ConnectAndSendFromAWorkerThreadRaiseEventsOnTheUiThread) {
    LoopbackServer server([](const std::string& got) { return got == "ping" ? std::string("pong") : std::string(); });
    TcpClient client;
    Watcher w(client);
    std::atomic<int> result{-1};
    std::thread worker([&] {
        bool ok = client.Connect("127.0.0.1", server.Port()) && client.Send("ping");
        result = ok ? 1 : 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return !w.events.empty(); }));
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(w.Joined(), "pong");
    EXPECT_EQ(w.threads[0], GetCurrentThreadId());
}

}  // namespace
}  // namespace jc
