// Load on the session, submission and control ports of one or more set-ups, each given as
//     --target LABEL,HOST,SESSION_PORT,SUBMIT_PORT,CONTROL_PORT
// (scripts/bench-cluster gives two: nodes behind HAProxy sharing PostgreSQL, and one node with
// SQLite). For each, in turn: SESSIONS viewers connect (each sends its version report and
// counts as connected once the verdict is back) and send a heartbeat every 30 s from then on;
// version reports from random viewers at a steady rate measure the verdict's latency; one PUSH
// on the control port is timed until every viewer has it; then submissions, each on its own
// connection, some at a time, are timed until all are answered (stored). Figures are printed,
// one per line, then side by side.
#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ControlCommand.h"
#include "Text.h"

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

std::string G(const char* utf8) { return jc::ref::ToGbk(utf8); }

struct Target {
    std::string label, host;
    unsigned short session = 0, submit = 0, control = 0;
};

struct Figures {
    double connectSeconds = 0, connectRate = 0;
    int connected = 0, connectFailures = 0, lost = 0;
    double verdictMedianMs = 0, verdictP99Ms = 0;
    int verdictSamples = 0;
    double fanoutAllMs = 0, fanoutMedianMs = 0;
    int fanoutReached = 0;
    double submissionsPerSecond = 0;
    int submissionsAnswered = 0, submissionsFailed = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

class Load {
  public:
    Load(const Target& t, int sessions) : t_(t), sessions_(sessions) {
        report_ = G("版本验证版") + "v1.0.2" + G("本取ip") + "10.1.0.1" + G("外网取归属地广东省深圳市省份");
        verdictMark_ = G("开播");
        noticeMark_ = G("公告到来标sdasds");
        heartbeat_ = G("心跳");
        endpoint_ = tcp::endpoint(asio::ip::make_address(t.host), t.session);
    }

    Figures Run(int submissions);

  private:
    struct Viewer {
        explicit Viewer(asio::io_context& io) : sock(io), heartbeat(io) {}
        tcp::socket sock;
        asio::steady_timer heartbeat;
        std::array<char, 1024> buf;
        std::string tail;           // the end of what came, where a marker may be cut in two
        int verdictsPending = 0;
        std::deque<Clock::time_point> reportsSent;
        bool connected = false, open = false, noticed = false;
    };

    void ConnectNext();
    void Read(size_t i);
    void Beat(size_t i, Clock::duration first);
    void Submit(std::shared_ptr<std::atomic<int>> left);
    template <typename F>
    auto OnLoop(F f) {
        std::promise<decltype(f())> p;
        auto fut = p.get_future();
        asio::post(io_, [&p, &f] { p.set_value(f()); });
        return fut.get();
    }

    Target t_;
    int sessions_;
    tcp::endpoint endpoint_;
    std::string report_, verdictMark_, noticeMark_, heartbeat_;
    asio::io_context io_;
    std::vector<std::unique_ptr<Viewer>> viewers_;
    size_t nextConnect_ = 0;
    std::atomic<int> connected_{0}, failures_{0}, lost_{0}, noticed_{0};
    Clock::time_point noticeSent_;
    std::vector<double> verdictMs_, noticeMs_;
    std::string noticeTitle_;
    // Submissions
    std::atomic<int> answered_{0}, submitFailed_{0};
    int submitsStarted_ = 0, submitsTotal_ = 0;
    std::mt19937 rng_{12345};
};

void Load::ConnectNext() {
    if (nextConnect_ >= viewers_.size()) return;
    size_t i = nextConnect_++;
    Viewer& v = *viewers_[i];
    v.sock.async_connect(endpoint_, [this, i](const asio::error_code& ec) {
        Viewer& v = *viewers_[i];
        if (ec) {
            ++failures_;
            ConnectNext();
            return;
        }
        v.open = true;
        asio::error_code ignored;
        v.sock.set_option(tcp::no_delay(true), ignored);
        v.reportsSent.push_back(Clock::now());
        ++v.verdictsPending;
        asio::async_write(v.sock, asio::buffer(report_), [](const asio::error_code&, size_t) {});
        Read(i);
    });
}

void Load::Read(size_t i) {
    Viewer& v = *viewers_[i];
    v.sock.async_read_some(asio::buffer(v.buf), [this, i](const asio::error_code& ec, size_t n) {
        Viewer& v = *viewers_[i];
        if (ec) {
            if (v.open) ++lost_;
            v.open = false;
            v.heartbeat.cancel();
            return;
        }
        auto now = Clock::now();
        v.tail.append(v.buf.data(), n);
        size_t at = 0, pos;
        while ((pos = v.tail.find(verdictMark_, at)) != std::string::npos) {
            at = pos + verdictMark_.size();
            if (!v.reportsSent.empty()) {
                auto sent = v.reportsSent.front();
                v.reportsSent.pop_front();
                if (!v.connected) {
                    v.connected = true;
                    ++connected_;
                    // Heartbeats spread over their period, as real viewers' are.
                    Beat(i, std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30000)(rng_)));
                    ConnectNext();
                } else {
                    verdictMs_.push_back(Ms(now - sent));
                }
            }
        }
        if (!v.noticed && !noticeTitle_.empty() && v.tail.find(noticeMark_ + noticeTitle_) != std::string::npos) {
            v.noticed = true;
            noticeMs_.push_back(Ms(now - noticeSent_));
            ++noticed_;
        }
        // Keep only what may hold the start of a marker cut by this read.
        size_t keep = 256;
        if (v.tail.size() > keep) v.tail.erase(0, v.tail.size() - keep);
        if (at > 0) v.tail.clear();
        Read(i);
    });
}

void Load::Beat(size_t i, Clock::duration first) {
    Viewer& v = *viewers_[i];
    v.heartbeat.expires_after(first);
    v.heartbeat.async_wait([this, i](const asio::error_code& ec) {
        Viewer& v = *viewers_[i];
        if (ec || !v.open) return;
        asio::async_write(v.sock, asio::buffer(heartbeat_), [](const asio::error_code&, size_t) {});
        Beat(i, std::chrono::seconds(30));
    });
}

void Load::Submit(std::shared_ptr<std::atomic<int>> left) {
    if (submitsStarted_ >= submitsTotal_) return;
    int n = submitsStarted_++;
    struct One {
        explicit One(asio::io_context& io) : sock(io) {}
        tcp::socket sock;
        std::string message, got;
        std::array<char, 512> buf;
    };
    auto one = std::make_shared<One>(io_);
    one->message = G("内容发聩dsadsadasdsadazcx{压测}<a@b.cn>《第") + std::to_string(n) + G("条》ip(10.1.0.1)北京市地址");
    tcp::endpoint ep(asio::ip::make_address(t_.host), t_.submit);
    auto done = [this, left](bool ok) {
        ok ? ++answered_ : ++submitFailed_;
        --*left;
        Submit(left);
    };
    one->sock.async_connect(ep, [this, one, done](const asio::error_code& ec) {
        if (ec) return done(false);
        asio::async_write(one->sock, asio::buffer(one->message), [this, one, done](const asio::error_code& ec, size_t) {
            if (ec) return done(false);
            auto read = std::make_shared<std::function<void()>>();
            *read = [this, one, done, read] {
                one->sock.async_read_some(asio::buffer(one->buf), [this, one, done, read](const asio::error_code& ec,
                                                                                         size_t n) {
                    if (ec) {
                        *read = nullptr;
                        return done(false);
                    }
                    one->got.append(one->buf.data(), n);
                    if (one->got.find(G("内容反馈成功")) != std::string::npos) {
                        asio::error_code ignored;
                        one->sock.close(ignored);
                        *read = nullptr;
                        return done(true);
                    }
                    (*read)();
                });
            };
            (*read)();
        });
    });
}

Figures Load::Run(int submissions) {
    Figures f;
    for (int i = 0; i < sessions_; ++i) viewers_.push_back(std::make_unique<Viewer>(io_));
    auto work = asio::make_work_guard(io_);
    std::thread loop([this] { io_.run(); });

    // Connecting, 200 at a time.
    auto start = Clock::now();
    asio::post(io_, [this] {
        for (int k = 0; k < 200; ++k) ConnectNext();
    });
    auto deadline = start + std::chrono::minutes(5);
    while (connected_ + failures_ < sessions_ && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    f.connectSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.connected = connected_;
    f.connectFailures = failures_;
    f.connectRate = f.connected / f.connectSeconds;
    std::printf("%s: %d of %d sessions connected in %.2f s: %.0f sessions/s (%d failed)\n", t_.label.c_str(),
                f.connected, sessions_, f.connectSeconds, f.connectRate, f.connectFailures);
    std::fflush(stdout);

    // Verdict latency: 200 reports a second from random viewers for 10 s.
    for (int k = 0; k < 2000; ++k) {
        asio::post(io_, [this] {
            size_t i = std::uniform_int_distribution<size_t>(0, viewers_.size() - 1)(rng_);
            Viewer& v = *viewers_[i];
            if (!v.connected || !v.open) return;
            v.reportsSent.push_back(Clock::now());
            asio::async_write(v.sock, asio::buffer(report_), [](const asio::error_code&, size_t) {});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The last replies: wait until they are in (or 10 s).
    auto until = Clock::now() + std::chrono::seconds(10);
    size_t samples = 0;
    while (Clock::now() < until) {
        size_t pending = OnLoop([this] {
            size_t p = 0;
            for (auto& v : viewers_) p += v->connected && v->open ? v->reportsSent.size() : 0;
            return p;
        });
        if (pending == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto verdicts = OnLoop([this] { return verdictMs_; });
    samples = verdicts.size();
    f.verdictSamples = static_cast<int>(samples);
    f.verdictMedianMs = Percentile(verdicts, 0.5);
    f.verdictP99Ms = Percentile(verdicts, 0.99);
    std::printf("%s: verdict latency over %zu reports: median %.2f ms, p99 %.2f ms\n", t_.label.c_str(), samples,
                f.verdictMedianMs, f.verdictP99Ms);
    std::fflush(stdout);

    // Announcement fan-out: one PUSH, timed until every connected viewer has it.
    int target = OnLoop([this] {
        int n = 0;
        for (auto& v : viewers_) n += v->connected && v->open;
        return n;
    });
    jc::ref::ControlClient control;
    std::string error;
    if (control.Connect("127.0.0.1", t_.control, error)) {
        std::string title = "bench" + std::to_string(std::time(nullptr));
        OnLoop([this, title] {
            noticeTitle_ = title;
            noticeSent_ = Clock::now();
            return 0;
        });
        auto r = control.Command("PUSH " + jc::ref::HexPayload(title) + " - -");
        if (!r.ok) std::printf("%s: PUSH failed: %s\n", t_.label.c_str(), r.status.c_str());
        auto until2 = Clock::now() + std::chrono::seconds(60);
        while (noticed_ < target && Clock::now() < until2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto notices = OnLoop([this] { return noticeMs_; });
        f.fanoutReached = static_cast<int>(notices.size());
        f.fanoutAllMs = notices.empty() ? 0 : *std::max_element(notices.begin(), notices.end());
        f.fanoutMedianMs = Percentile(notices, 0.5);
        std::printf("%s: announcement reached %d of %d viewers; all in %.1f ms (median %.1f ms)\n", t_.label.c_str(),
                    f.fanoutReached, target, f.fanoutAllMs, f.fanoutMedianMs);
    } else {
        std::printf("%s: no control port: %s\n", t_.label.c_str(), error.c_str());
    }
    std::fflush(stdout);

    // Submissions: 50 at a time, each on its own connection, timed until all are answered.
    auto left = std::make_shared<std::atomic<int>>(submissions);
    submitsTotal_ = submissions;
    auto s0 = Clock::now();
    asio::post(io_, [this, left] {
        for (int k = 0; k < 50; ++k) Submit(left);
    });
    auto until3 = Clock::now() + std::chrono::minutes(5);
    while (*left > 0 && Clock::now() < until3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double secs = std::chrono::duration<double>(Clock::now() - s0).count();
    f.submissionsAnswered = answered_;
    f.submissionsFailed = submitFailed_;
    f.submissionsPerSecond = answered_ / secs;
    std::printf("%s: %d submissions answered (stored) in %.2f s: %.0f/s (%d failed)\n", t_.label.c_str(),
                f.submissionsAnswered, secs, f.submissionsPerSecond, f.submissionsFailed);
    f.lost = lost_;
    std::printf("%s: sessions lost during the run: %d\n", t_.label.c_str(), f.lost);
    std::fflush(stdout);

    asio::post(io_, [this] {
        for (auto& v : viewers_) {
            asio::error_code ignored;
            v->open = false;
            v->heartbeat.cancel();
            v->sock.close(ignored);
        }
    });
    work.reset();
    loop.join();
    return f;
}

bool ParseTarget(const std::string& s, Target& t) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t comma = s.find(',', at);
        parts.push_back(s.substr(at, comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (parts.size() != 5) return false;
    t.label = parts[0];
    t.host = parts[1];
    t.session = static_cast<unsigned short>(std::atoi(parts[2].c_str()));
    t.submit = static_cast<unsigned short>(std::atoi(parts[3].c_str()));
    t.control = static_cast<unsigned short>(std::atoi(parts[4].c_str()));
    return t.session && t.submit && t.control;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Target> targets;
    int sessions = 20000, submissions = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        Target t;
        if (k == "--target" && ParseTarget(v, t))
            targets.push_back(t);
        else if (k == "--sessions")
            sessions = std::atoi(v.c_str());
        else if (k == "--submissions")
            submissions = std::atoi(v.c_str());
        else {
            std::fprintf(stderr, "usage: %s [--sessions N] [--submissions N] --target LABEL,HOST,SESSION,SUBMIT,CONTROL ...\n",
                         argv[0]);
            return 2;
        }
    }
    if (targets.empty()) {
        std::fprintf(stderr, "no --target given (scripts/bench-cluster starts the set-ups and gives them)\n");
        return 2;
    }
    std::vector<Figures> all;
    for (const auto& t : targets) all.push_back(Load(t, sessions).Run(submissions));

    std::printf("\n%-28s", "figure");
    for (const auto& t : targets) std::printf(" %22s", t.label.c_str());
    std::printf("\n");
    auto row = [&](const char* name, auto get, const char* fmt) {
        std::printf("%-28s", name);
        for (const auto& f : all) {
            char cell[64];
            std::snprintf(cell, sizeof cell, fmt, get(f));
            std::printf(" %22s", cell);
        }
        std::printf("\n");
    };
    row("sessions connected", [](const Figures& f) { return f.connected; }, "%d");
    row("connect rate", [](const Figures& f) { return f.connectRate; }, "%.0f /s");
    row("verdict latency median", [](const Figures& f) { return f.verdictMedianMs; }, "%.2f ms");
    row("verdict latency p99", [](const Figures& f) { return f.verdictP99Ms; }, "%.2f ms");
    row("announcement to all", [](const Figures& f) { return f.fanoutAllMs; }, "%.1f ms");
    row("announcement reached", [](const Figures& f) { return f.fanoutReached; }, "%d");
    row("submissions stored", [](const Figures& f) { return f.submissionsPerSecond; }, "%.0f /s");
    row("sessions lost", [](const Figures& f) { return f.lost; }, "%d");
    return 0;
}
