// Many clients at once against the real executable: 200 clients connect together, each
// completes a version report on the main session and a submission, while all 200 sessions
// stay connected; every report and every submission is accounted for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "base/ServiceProtocol.h"

namespace jc::ref::test {
namespace {

class Gate {
  public:
    explicit Gate(int n) : left_(n) {}
    // Blocks until n threads have arrived (or the time runs out).
    bool ArriveAndWait(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_);
        if (--left_ <= 0) cv_.notify_all();
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return left_ <= 0; });
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    int left_;
};

// Opened once by the main thread; the clients wait on it (with a time limit) before they let go.
class Latch {
  public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    bool Wait(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return open_; });
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(Concurrency, TwoHundredClientsEachReportAndSubmit) {
    constexpr int kClients = 200;
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);

    TempDir dir;
    ServiceProcess p({"--session-port", "0", "--submit-port", "0", "--http-port", "0", "--control-port", "0",
                      "--data", dir.Path() + "/data"});
    ASSERT_TRUE(p.WaitReady()) << p.Stderr();
    const Ports ports = p.P();

    ControlClient ctl;
    std::string error;
    ASSERT_TRUE(ctl.Connect("127.0.0.1", ports.control, error)) << error;

    Gate start(kClients), allConnected(kClients);
    Latch counted;
    std::atomic<int> verdicts{0}, answers{0}, connectedTogether{0};
    std::vector<std::thread> threads;
    const std::string answer = G("内容反馈成功");
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            const std::string ip = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
            start.ArriveAndWait(20000);
            Client session(ports.session);
            if (session.Send(jc::VersionReportMessage("v1.0.2", ip, G("北京市"))) &&
                jc::ReadServiceReply(session.Receive(20000)).verdict == jc::Verdict::Current)
                ++verdicts;
            Client submit(ports.submit);
            submit.Send(G("内容发聩dsadsadasdsadazcx{用户}<u@x.cn>《第") + std::to_string(i) + G("条》ip(") +
                        ip + ")" + G("北京市地址"));
            if (submit.Receive(20000) == answer) ++answers;
            // Hold the session until every client got this far: all of them at once.
            if (allConnected.ArriveAndWait(30000)) ++connectedTogether;
            // ...and until the service has been asked how many sessions it holds.
            counted.Wait(30000);
        });
    }
    // Every client has its verdict, so the service has taken each session in; none of them has
    // let go yet, so the service must count all of them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (connectedTogether.load() < kClients && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto clients = ctl.Command("CLIENTS");
    counted.Open();
    for (auto& t : threads) t.join();
    EXPECT_TRUE(clients.ok) << clients.status;
    EXPECT_EQ(clients.status, std::to_string(kClients)) << "sessions the service holds at once";
    EXPECT_EQ(verdicts.load(), kClients);
    EXPECT_EQ(answers.load(), kClients);
    EXPECT_EQ(connectedTogether.load(), kClients);

    auto log = ctl.Command("SESSION-LOG");
    ASSERT_TRUE(log.ok);
    int reports = 0;
    for (const auto& line : log.data) reports += line.find(" version ") != std::string::npos;
    EXPECT_EQ(reports, kClients);
    auto subs = ctl.Command("SUBMISSIONS");
    ASSERT_TRUE(subs.ok);
    std::set<std::string> distinct;
    for (const auto& line : subs.data) distinct.insert(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kClients)) << "every submission stored once";
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitExit(), 0);
}

}  // namespace
}  // namespace jc::ref::test
