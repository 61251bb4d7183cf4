// The TCP client control against a real server on loopback: events on the UI thread, all
// waiting bytes in one arrival, the peer's close, quiet reconnects, connects from workers,
// sends that never wait for the peer and never reach a connection they were not meant for.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServer.h"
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
    // Wait (without pumping) until every byte has come in on the client's side.
    const size_t total = 4 + big.size() + 3;
    for (DWORD start = GetTickCount(); client.ArrivedBytes() < total && GetTickCount() - start < 10000;) Sleep(5);
    ASSERT_EQ(client.ArrivedBytes(), total);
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
    LoopbackServer server(
        {}, test::LineReplies([](const std::string& got) { return got == "ping" ? std::string("pong") : std::string(); }));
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

// Messages of a fixed size that say where they begin: "{" + ten-digit number + "}" and a body of
// one letter picked by the number.
std::string Numbered(unsigned seq, size_t size) {
    char head[16];
    std::snprintf(head, sizeof head, "{%010u}", seq);
    std::string m(head);
    m.append(size - m.size(), static_cast<char>('a' + seq % 26));
    return m;
}

// What one connection received must be whole messages in rising order, the last one possibly
// cut short by the close. Empty when it is; otherwise what is wrong.
std::string CheckWholeMessages(const std::string& got, size_t size) {
    long long previous = -1;
    for (size_t at = 0; at < got.size(); at += size) {
        const std::string part = got.substr(at, size);
        unsigned seq = 0;
        if (part.size() < 12 || std::sscanf(part.c_str(), "{%10u}", &seq) != 1 || part[11] != '}') {
            // A short tail that is too short to hold the number must still begin like one.
            if (part.size() < 12 && at + part.size() == got.size() && part[0] == '{') return "";
            return "no message begins at byte " + std::to_string(at);
        }
        if (static_cast<long long>(seq) <= previous) return "message " + std::to_string(seq) + " out of order";
        previous = seq;
        if (part != Numbered(seq, size).substr(0, part.size())) return "message " + std::to_string(seq) + " is torn";
    }
    return "";
}

// Restores the stall limit that a test shortened.
struct StallLimit {
    explicit StallLimit(int ms) { TcpClient::SetStallLimit(ms); }
    ~StallLimit() { TcpClient::SetStallLimit(TcpClient::kDefaultStallLimitMs); }
};

// Sends 64 KiB messages from the UI thread to a peer that reads nothing until the sockets'
// buffers are full and bytes stay waiting in the client's queue. Each send must return at once.
void FillUntilStuck(TcpClient& client, std::string& sent, unsigned& seq) {
    DWORD slowest = 0;
    const DWORD start = GetTickCount();
    for (;;) {
        while (client.QueuedBytes() < 256 * 1024) {
            const std::string m = Numbered(seq++, 64 * 1024);
            const DWORD t0 = GetTickCount();
            ASSERT_TRUE(client.Send(m));
            slowest = std::max<DWORD>(slowest, GetTickCount() - t0);
            sent += m;
        }
        // The sockets may still grow their buffers and take some of it.
        Pump(400);
        if (client.QueuedBytes() >= 128 * 1024) break;
        ASSERT_LT(GetTickCount() - start, 60000u) << "the sockets keep taking everything";
    }
    EXPECT_LT(slowest, 1000u);
}

TEST(TcpClient, BytesWaitingForAStalledPeerReachItInOrderWhenItReadsAgain) {
    LoopbackServer server;
    server.SetReading(false);
    TcpClient client;
    Watcher w(client);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitAccepted(1));
    std::string sent;
    unsigned seq = 0;
    FillUntilStuck(client, sent, seq);
    // Later sends queue behind the waiting bytes, the small ones too.
    for (const std::string& m : {Numbered(seq, 64 * 1024), std::string("心跳"), std::string("心跳")}) {
        ASSERT_TRUE(client.Send(m));
        sent += m;
    }
    Pump(300);
    EXPECT_TRUE(w.events.empty());
    server.SetReading(true);
    ASSERT_TRUE(PumpUntil([&] { return server.Received(0).size() >= sent.size(); }, 60000));
    EXPECT_TRUE(server.Received(0) == sent) << "received " << server.Received(0).size() << " of " << sent.size();
    EXPECT_EQ(client.QueuedBytes(), 0u);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(w.events.empty());
}

// A peer that takes nothing of the waiting bytes for the stall limit has lost the connection:
// one disconnection event on the UI thread, as when the peer closes it.
TEST(TcpClient, StalledPeerCountsAsLostAfterTheStallLimit) {
    StallLimit limit(1500);
    LoopbackServer server;
    server.SetReading(false);
    TcpClient client;
    Watcher w(client);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    std::string sent;
    unsigned seq = 0;
    // The stall clock starts somewhere inside the filling (which may itself take a while on a
    // busy machine), so the time is measured from before it: never less than the limit.
    const DWORD fillingFrom = GetTickCount();
    FillUntilStuck(client, sent, seq);
    ASSERT_TRUE(PumpUntil([&] { return !w.events.empty(); }, 30000));
    EXPECT_GE(GetTickCount() - fillingFrom, 1500u - 32u);  // less the tick count's granularity
    Pump(300);
    EXPECT_EQ(w.events, std::vector<std::string>{"closed"});
    EXPECT_EQ(w.threads[0], GetCurrentThreadId());
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.QueuedBytes(), 0u);
    EXPECT_FALSE(client.Send("x"));
    server.SetReading(true);
    EXPECT_TRUE(server.WaitPeerClosed(0, 30000));
}

// More than the backlog bound waiting when more comes: the send fails at once, the connection
// is closed, and the disconnection is raised after the current event, not inside Send.
TEST(TcpClient, BacklogBeyondTheBoundCountsAsLost) {
    LoopbackServer server;
    server.SetReading(false);
    TcpClient client;
    Watcher w(client);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    std::string sent;
    unsigned seq = 0;
    FillUntilStuck(client, sent, seq);
    DWORD slowest = 0;
    bool refused = false;
    size_t queuedBefore = 0;
    while (!refused && sent.size() < (256u << 20)) {
        queuedBefore = client.QueuedBytes();
        const std::string m = Numbered(seq++, 64 * 1024);
        const DWORD t0 = GetTickCount();
        refused = !client.Send(m);
        slowest = std::max<DWORD>(slowest, GetTickCount() - t0);
        sent += m;
    }
    ASSERT_TRUE(refused);
    EXPECT_GT(queuedBefore, TcpClient::kMaxBacklog);
    EXPECT_LT(slowest, 1000u);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_TRUE(w.events.empty());
    ASSERT_TRUE(PumpUntil([&] { return !w.events.empty(); }));
    Pump(300);
    EXPECT_EQ(w.events, std::vector<std::string>{"closed"});
    server.SetReading(true);
    EXPECT_TRUE(server.WaitPeerClosed(0, 30000));
}

// A worker sends numbered messages without pause while the UI thread closes the connection
// and connects again, over and over, to a peer that reads slowly (so that sends are caught
// half done). Whatever a send was given goes to the connection that was open when it was
// called or nowhere: every connection's bytes are whole messages from their first byte.
TEST(TcpClient, SendRacingACloseAndReconnectNeverReachesTheNewConnection) {
    const size_t kMessage = 48 * 1024;
    const int kConnections = 24;
    LoopbackServer server;
    server.SetReading(false);
    TcpClient client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port()));
    std::atomic<bool> stop{false};
    std::atomic<unsigned> calls{0};
    std::thread sender([&] {
        for (unsigned seq = 0; !stop; ++seq) {
            client.Send(Numbered(seq, kMessage));
            ++calls;
        }
    });
    for (int i = 1; i < kConnections; ++i) {
        // Let the sender fill the connection and get caught in the middle of a message.
        const unsigned before = calls;
        PumpUntil([&] { return calls > before + 40; }, 300);
        server.SetReading(i % 2 == 0);
        ASSERT_TRUE(client.Connect("127.0.0.1", server.Port())) << i;
    }
    PumpUntil([&] { return false; }, 200);
    stop = true;
    sender.join();
    client.Close();
    server.SetReading(true);
    ASSERT_TRUE(server.WaitAccepted(kConnections));
    for (int i = 0; i < kConnections; ++i) {
        ASSERT_TRUE(server.WaitPeerClosed(i, 30000)) << i;
        EXPECT_EQ(CheckWholeMessages(server.Received(i), kMessage), "") << "connection " << i;
    }
}

}  // namespace
}  // namespace jc
