// Load on the session, submission and control ports of one or more set-ups, each given as
//     --target LABEL,HOST,SESSION_PORTS,SUBMIT_PORTS,CONTROL_PORT,SESSIONS
// where the port lists are joined with '+' (several balancers; viewers are spread over them).
// scripts/bench-cluster gives two: nodes behind HAProxy sharing PostgreSQL, and one node with
// SQLite. For each, in turn: SESSIONS viewers connect (each sends its version report and
// counts as connected once the verdict is back) and send a heartbeat every 30 s from then on;
// version reports from random viewers at a steady rate measure the verdict's latency; one PUSH
// on the control port is timed until every viewer has it; then submissions, each on its own
// connection, 50 at a time, are timed until all are answered (stored). Figures are printed,
// one per line, then side by side.
//
// A process may hold only so many descriptors (ulimit -n), so the viewers are held by child
// processes of at most kPerProcess each, which this one steers through pipes, one line a
// command; times cross processes as readings of the one monotonic clock.
#include <asio.hpp>
#include <sys/wait.h>
#include <unistd.h>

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ControlCommand.h"
#include "Text.h"

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Each viewer holds a socket of its own, so this has to stay below the descriptor limit with room
// for the pipes and the event loop.
constexpr int kPerProcess = 9000;

// The messages and the marks searched for in replies are GBK bytes, so every Chinese literal
// passes through here before it is sent or compared.
std::string G(const char* utf8) { return jc::ref::ToGbk(utf8); }

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// ParseTarget accepts a target only with at least one port in each list, a control port and a
// positive session count. The port choices, which take a remainder by the list's size, depend on
// that.
struct Target {
    std::string label, host;
    std::vector<unsigned short> session, submit;
    unsigned short control = 0;
    int sessions = 0;
};

// Fields keep their zeros when a step gave nothing; the fan-out figures, for one, when the control
// port cannot be reached.
struct Figures {
    int sessions = 0, connected = 0, connectFailures = 0, lost = 0;
    double connectSeconds = 0, connectRate = 0;
    double verdictMedianMs = 0, verdictP99Ms = 0;
    double fanoutAllMs = 0, fanoutMedianMs = 0;
    int fanoutReached = 0, fanoutTarget = 0;
    double submissionsPerSecond = 0;
    int submissionsAnswered = 0, submissionsFailed = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy and takes the nearest rank without interpolating: with 200 values and p =
// 0.99, 0.99 * 199 + 0.5 is 197.51, so index 197. No values give 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Runs f on the loop's thread and gives back what it returned.
template <typename F>
auto OnLoop(asio::io_context& io, F f) {
    // The posted lambda refers to p and f on this stack, which holds because get() blocks until it
    // has run. It must not be called on the loop's own thread, which would then wait for itself,
    // nor when the loop is not running.
    std::promise<decltype(f())> p;
    auto fut = p.get_future();
    asio::post(io, [&p, &f] { p.set_value(f()); });
    return fut.get();
}

// The viewers of one child process, on an event loop of their own.
class Viewers {
  public:
    // first is the number of this child's first viewer among all of the target's. It shifts the
    // port choice, so that viewers alternate across children, and gives each child its own random
    // seed.
    Viewers(const Target& t, int count, int first) : t_(t), rng_(static_cast<unsigned>(first + 1)) {
        report_ = G("版本验证版") + "v1.0.2" + G("本取ip") + "10.1.0.1" + G("外网取归属地广东省深圳市省份");
        verdictMark_ = G("开播");
        noticeMark_ = G("公告到来标sdasds");
        heartbeat_ = G("心跳");
        for (int i = 0; i < count; ++i) {
            auto v = std::make_unique<Viewer>(io_);
            // make_address resolves no names and throws on them, so the host has to be a numeric
            // address. With two ports, viewer 9001 takes the second.
            v->endpoint = tcp::endpoint(asio::ip::make_address(t.host), t.session[(first + i) % t.session.size()]);
            viewers_.push_back(std::move(v));
        }
    }
    // Answers the parent's commands until it says quit.
    void Serve(FILE* in, FILE* out);

  private:
    // Held by unique_ptr, since pending socket and timer operations refer to its members and it
    // must not move.
    struct Viewer {
        explicit Viewer(asio::io_context& io) : sock(io), heartbeat(io) {}
        tcp::endpoint endpoint;
        tcp::socket sock;
        asio::steady_timer heartbeat;
        std::array<char, 1024> buf;
        std::string tail;  // what came and was not yet matched, as a marker may be cut in two
        // Send times of reports not yet answered, oldest first. A verdict is matched with the
        // front one, which takes answers to come in the order of the reports.
        std::deque<Clock::time_point> reportsSent;
        // connected is set by the first verdict and stays set after a loss, so whoever needs a
        // live viewer tests open as well.
        bool connected = false, open = false, noticed = false;
    };

    void ConnectNext();
    void Read(size_t i);
    void Beat(size_t i, Clock::duration first);

    Target t_;
    std::mt19937 rng_;
    // Writes from all viewers point into these strings without copying them, so they must not
    // change once connecting has begun.
    std::string report_, verdictMark_, noticeMark_, heartbeat_;
    // Declared before viewers_, so that it is destroyed after the sockets and timers that belong
    // to it.
    asio::io_context io_;
    std::vector<std::unique_ptr<Viewer>> viewers_;
    size_t nextConnect_ = 0;
    // Written on the loop's thread and polled by Serve's, hence atomic. The vectors and the title
    // below are touched only on the loop, through OnLoop from outside.
    std::atomic<int> connected_{0}, failures_{0}, lost_{0}, noticed_{0};
    std::vector<double> verdictMs_;
    std::vector<long long> noticeAt_;
    std::string noticeTitle_;
};

// Starts one viewer. The next starts when a viewer's first verdict arrives or its connection
// fails, so the number of calls Serve makes at first limits how many are under way together.
void Viewers::ConnectNext() {
    if (nextConnect_ >= viewers_.size()) return;
    size_t i = nextConnect_++;
    Viewer& v = *viewers_[i];
    v.sock.async_connect(v.endpoint, [this, i](const asio::error_code& ec) {
        Viewer& v = *viewers_[i];
        if (ec) {
            ++failures_;
            ConnectNext();
            return;
        }
        v.open = true;
        asio::error_code ignored;
        v.sock.set_option(tcp::no_delay(true), ignored);
        // Taken before the write, so the latency includes the sending.
        v.reportsSent.push_back(Clock::now());
        // The result of the write is not looked at; a broken connection shows up as an error in
        // Read.
        asio::async_write(v.sock, asio::buffer(report_), [](const asio::error_code&, size_t) {});
        Read(i);
    });
}

// Keeps one read pending per viewer: the handler deals with what came and starts the next read,
// until an error ends the chain.
void Viewers::Read(size_t i) {
    Viewer& v = *viewers_[i];
    v.sock.async_read_some(asio::buffer(v.buf), [this, i](const asio::error_code& ec, size_t n) {
        Viewer& v = *viewers_[i];
        if (ec) {
            // When Serve closes the viewers itself it clears open first, so those ends are not
            // counted as lost.
            if (v.open) ++lost_;
            v.open = false;
            v.heartbeat.cancel();
            return;
        }
        auto now = Clock::now();
        v.tail.append(v.buf.data(), n);
        // Searched before the verdicts, whose handling cuts the tail and could take an
        // announcement with it. An empty title means that no watch command has come yet.
        if (!v.noticed && !noticeTitle_.empty() && v.tail.find(noticeMark_ + noticeTitle_) != std::string::npos) {
            v.noticed = true;
            noticeAt_.push_back(NowNs());
            ++noticed_;
        }
        size_t at = 0, pos;
        while ((pos = v.tail.find(verdictMark_, at)) != std::string::npos) {
            at = pos + verdictMark_.size();
            // A verdict with no report waiting is passed over, as there is no send time to measure
            // from.
            if (v.reportsSent.empty()) continue;
            auto sent = v.reportsSent.front();
            v.reportsSent.pop_front();
            // Only later verdicts go into the latency figures; the first one completes the
            // connection instead.
            if (v.connected) {
                verdictMs_.push_back(Ms(now - sent));
                continue;
            }
            v.connected = true;
            ++connected_;
            // Heartbeats spread over their period, as real viewers' are.
            Beat(i, std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30000)(rng_)));
            ConnectNext();
        }
        // What stands before the end of the last verdict is done with. The rest is kept for a mark
        // cut in two by the read.
        if (at > 0) v.tail.erase(0, at);
        // Bounds the memory of a long session: of 300 bytes the first 44 go. A mark with its title
        // has to be shorter than 256 bytes to be found across reads.
        if (v.tail.size() > 256) v.tail.erase(0, v.tail.size() - 256);
        Read(i);
    });
}

// Waits, sends one heartbeat and sets itself again for 30 s. Cancelling the timer or clearing open
// ends the chain, as the handler then returns without a new wait.
void Viewers::Beat(size_t i, Clock::duration first) {
    Viewer& v = *viewers_[i];
    v.heartbeat.expires_after(first);
    v.heartbeat.async_wait([this, i](const asio::error_code& ec) {
        Viewer& v = *viewers_[i];
        if (ec || !v.open) return;
        asio::async_write(v.sock, asio::buffer(heartbeat_), [](const asio::error_code&, size_t) {});
        Beat(i, std::chrono::seconds(30));
    });
}

// The event loop runs on a second thread while this one blocks on the pipe. Each known command
// gets exactly one line of reply, which is how the parent keeps in step; the end of input stops it
// as quit does.
void Viewers::Serve(FILE* in, FILE* out) {
    // Without the guard run() would return at once, as nothing is pending before the first
    // command.
    auto work = asio::make_work_guard(io_);
    std::thread loop([this] { io_.run(); });
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        std::istringstream cmd(line);
        std::string word;
        cmd >> word;
        if (word == "connect") {
            // Start and end travel back as clock readings, so that the parent can form one span
            // over all children.
            long long start = NowNs();
            asio::post(io_, [this] {
                // A hundred chains of ConnectNext, so up to a hundred viewers are connecting at a
                // time.
                for (int k = 0; k < 100; ++k) ConnectNext();
            });
            // Bounds the wait if the two counters do not add up to the viewer count.
            auto deadline = Clock::now() + std::chrono::minutes(5);
            while (connected_ + failures_ < static_cast<int>(viewers_.size()) && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::fprintf(out, "connected %d %d %lld %lld\n", connected_.load(), failures_.load(), start, NowNs());
        } else if (word == "latency") {
            int reports = 0;
            cmd >> reports;
            // Spread over 10 s, from random viewers.
            for (int k = 0; k < reports; ++k) {
                // The choice is made on the loop's thread, which owns the generator and the
                // viewers. A viewer that is not connected or no longer open is skipped, so
                // slightly fewer reports than asked may go out.
                asio::post(io_, [this] {
                    size_t i = std::uniform_int_distribution<size_t>(0, viewers_.size() - 1)(rng_);
                    Viewer& v = *viewers_[i];
                    if (!v.connected || !v.open) return;
                    v.reportsSent.push_back(Clock::now());
                    asio::async_write(v.sock, asio::buffer(report_), [](const asio::error_code&, size_t) {});
                });
                // 2000 reports give a pause of 5000 microseconds each; max keeps a count of 0 from
                // dividing by zero.
                std::this_thread::sleep_for(std::chrono::microseconds(10000000 / std::max(reports, 1)));
            }
            // Waits up to 10 s for outstanding verdicts. Viewers that are gone are left out of the
            // sum, since their reports will not be answered.
            auto until = Clock::now() + std::chrono::seconds(10);
            while (Clock::now() < until && OnLoop(io_, [this] {
                       size_t p = 0;
                       for (auto& v : viewers_) p += v->connected && v->open ? v->reportsSent.size() : 0;
                       return p;
                   }) > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            auto ms = OnLoop(io_, [this] { return verdictMs_; });
            std::fprintf(out, "latency %zu", ms.size());
            for (double m : ms) std::fprintf(out, " %.3f", m);
            std::fprintf(out, "\n");
        } else if (word == "watch") {
            std::string title;
            // Read up to the next blank, so a title must not contain one.
            cmd >> title;
            // The title is set on the loop before the reply goes out, so the viewers are already
            // looking for it when the parent sends the announcement. The count of live viewers is
            // the number it then waits for.
            int open = OnLoop(io_, [this, title] {
                noticeTitle_ = title;
                int n = 0;
                for (auto& v : viewers_) n += v->connected && v->open;
                return n;
            });
            std::fprintf(out, "watching %d\n", open);
        } else if (word == "notices") {
            int target = 0;
            cmd >> target;
            // Gives up after 60 s and reports the arrivals so far, so one missing viewer does not
            // hold up the run.
            auto until = Clock::now() + std::chrono::seconds(60);
            while (noticed_ < target && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto at = OnLoop(io_, [this] { return noticeAt_; });
            std::fprintf(out, "notices %zu", at.size());
            for (long long t : at) std::fprintf(out, " %lld", t);
            std::fprintf(out, "\n");
        } else if (word == "quit") {
            std::fprintf(out, "lost %d\n", lost_.load());
            std::fflush(out);
            break;
        }
        std::fflush(out);
    }
    // Clearing open before closing keeps these ends out of the lost count. Closing also ends the
    // pending reads and writes, so the loop runs dry.
    asio::post(io_, [this] {
        for (auto& v : viewers_) {
            asio::error_code ignored;
            v->open = false;
            v->heartbeat.cancel();
            v->sock.close(ignored);
        }
    });
    // The guard has to go before the join, or run() would not return.
    work.reset();
    loop.join();
}

// One child process holding some of the viewers.
struct Child {
    pid_t pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;
    int target = 0;

    void Send(const std::string& command) {
        std::fprintf(to, "%s\n", command.c_str());
        // Output to a pipe is buffered; without the flush the child would not see the command and
        // both would wait.
        std::fflush(to);
    }
    // Waits for this child's answer. Where the children should work at the same time, Send goes to
    // all of them first and Reply collects afterwards.
    std::string Ask(const std::string& command) {
        Send(command);
        return Reply();
    }
    // A reply with thousands of figures can be longer than one chunk, so pieces are joined up to
    // the newline. If the child has ended, what came before is returned, possibly nothing.
    std::string Reply() {
        std::string reply;
        char chunk[65536];
        while (std::fgets(chunk, sizeof chunk, from)) {
            reply += chunk;
            if (!reply.empty() && reply.back() == '\n') break;
        }
        return reply;
    }
};

Child Spawn(const Target& t, int count, int first) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        // Each side closes the pipe ends it does not use; the parent's reading can end with the
        // child only when no other copy of the writing end stays open.
        close(down[1]);
        close(up[0]);
        FILE* in = fdopen(down[0], "r");
        FILE* out = fdopen(up[1], "w");
        // Built after the fork, so the event loop and its thread belong to the child alone.
        Viewers(t, count, first).Serve(in, out);
        std::fclose(out);
        // Unlike exit, this does not flush the stdio buffers copied from the parent, whose pending
        // output would otherwise appear twice.
        _exit(0);
    }
    close(down[0]);
    close(up[1]);
    c.to = fdopen(down[1], "w");
    c.from = fdopen(up[0], "r");
    return c;
}

// Submissions, each on its own connection, some at a time, until all are answered.
class Submitter {
  public:
    Submitter(const Target& t, int total) : t_(t), total_(total) {}
    // Starts atOnce chains; each finished submission starts the next. run() returns when no
    // operation is left, and by then answered and failed add up to the total.
    void Run(int atOnce) {
        for (int k = 0; k < atOnce; ++k) Next();
        io_.run();
    }
    int answered = 0, failed = 0;

  private:
    struct One {
        explicit One(asio::io_context& io) : sock(io) {}
        tcp::socket sock;
        std::string message, got;
        std::array<char, 512> buf;
    };
    void Next() {
        if (started_ >= total_) return;
        int n = started_++;
        // The handlers share ownership, which keeps the socket, the message and the buffer alive
        // until the last of them has finished.
        auto one = std::make_shared<One>(io_);
        one->message = G("内容发聩dsadsadasdsadazcx{压测}<a@b.cn>《第") + std::to_string(n) + G("条》ip(10.1.0.1)北京市地址");
        // The submission's number picks the port in turn and also stands in the message, so the
        // texts differ.
        tcp::endpoint ep(asio::ip::make_address(t_.host), t_.submit[n % t_.submit.size()]);
        one->sock.async_connect(ep, [this, one](const asio::error_code& ec) {
            if (ec) return Done(false);
            asio::async_write(one->sock, asio::buffer(one->message),
                              [this, one](const asio::error_code& ec, size_t) { ec ? Done(false) : Read(one); });
        });
    }
    void Read(std::shared_ptr<One> one) {
        // The answer is collected until the success mark is in it, as the mark may arrive in
        // pieces. A connection that ends before that counts as failed.
        one->sock.async_read_some(asio::buffer(one->buf), [this, one](const asio::error_code& ec, size_t n) {
            if (ec) return Done(false);
            one->got.append(one->buf.data(), n);
            if (one->got.find(done_) == std::string::npos) return Read(one);
            asio::error_code ignored;
            // Closed before Done opens the next connection, so no more than the chosen number are
            // open together.
            one->sock.close(ignored);
            Done(true);
        });
    }
    void Done(bool ok) {
        ok ? ++answered : ++failed;
        Next();
    }

    Target t_;
    int total_, started_ = 0;
    std::string done_ = G("内容反馈成功");
    asio::io_context io_;
};

Figures Measure(const Target& t, int submissions) {
    Figures f;
    f.sessions = t.sessions;
    std::vector<Child> children;
    // 20000 sessions give children of 9000, 9000 and 2000 viewers, starting at 0, 9000 and 18000.
    for (int first = 0; first < t.sessions; first += kPerProcess)
        children.push_back(Spawn(t, std::min(kPerProcess, t.sessions - first), first));

    // Connecting: every child at once; the rate over the whole span.
    for (auto& c : children) c.Send("connect");
    long long start = 0, end = 0;
    for (auto& c : children) {
        std::istringstream in(c.Reply());
        std::string word;
        int ok = 0, failed = 0;
        long long s = 0, e = 0;
        in >> word >> ok >> failed >> s >> e;
        f.connected += ok;
        f.connectFailures += failed;
        // Zero means that no child has been read yet. The span runs from the earliest start to the
        // latest end, not over the sum of the children's times.
        start = start ? std::min(start, s) : s;
        end = std::max(end, e);
    }
    f.connectSeconds = static_cast<double>(end - start) / 1e9;
    f.connectRate = f.connectSeconds > 0 ? f.connected / f.connectSeconds : 0;
    std::printf("%s: %d of %d sessions connected in %.2f s: %.0f sessions/s (%d failed)\n", t.label.c_str(),
                f.connected, t.sessions, f.connectSeconds, f.connectRate, f.connectFailures);
    std::fflush(stdout);

    // Verdict latency: 200 reports a second in all, for 10 s.
    for (auto& c : children) c.Send("latency " + std::to_string(2000 / children.size()));
    // The 2000 reports are divided among the children in whole numbers: three of them send 666
    // each, 1998 in all.
    std::vector<double> verdicts;
    for (auto& c : children) {
        std::istringstream in(c.Reply());
        std::string word;
        size_t n = 0;
        in >> word >> n;
        double ms;
        while (in >> ms) verdicts.push_back(ms);
    }
    f.verdictMedianMs = Percentile(verdicts, 0.5);
    f.verdictP99Ms = Percentile(verdicts, 0.99);
    std::printf("%s: verdict latency over %zu reports: median %.2f ms, p99 %.2f ms\n", t.label.c_str(), verdicts.size(),
                f.verdictMedianMs, f.verdictP99Ms);
    std::fflush(stdout);

    // Announcement fan-out: one PUSH on the control port, timed until every viewer has it.
    std::string title = "bench" + std::to_string(std::time(nullptr));
    // Every child must have confirmed the title before the PUSH goes out, or early arrivals would
    // be missed.
    for (auto& c : children) {
        std::istringstream in(c.Ask("watch " + title));
        std::string word;
        in >> word >> c.target;
        f.fanoutTarget += c.target;
    }
    jc::ref::ControlClient control;
    std::string error;
    // The control port is always sought on this machine, whatever host the target names.
    if (control.Connect("127.0.0.1", t.control, error, 30000)) {
        // Read before the command is sent, so the times include the control port's own handling.
        long long sent = NowNs();
        auto r = control.Command("PUSH " + jc::ref::HexPayload(title) + " - -");
        if (!r.ok) std::printf("%s: PUSH failed: %s\n", t.label.c_str(), r.status.c_str());
        std::vector<double> at;
        // The children can be asked one after another without distorting the figures, because each
        // noted the arrival times itself.
        for (auto& c : children) {
            std::istringstream in(c.Ask("notices " + std::to_string(c.target)));
            std::string word;
            size_t n = 0;
            in >> word >> n;
            long long ns;
            while (in >> ns) at.push_back(static_cast<double>(ns - sent) / 1e6);
        }
        f.fanoutReached = static_cast<int>(at.size());
        f.fanoutAllMs = at.empty() ? 0 : *std::max_element(at.begin(), at.end());
        f.fanoutMedianMs = Percentile(at, 0.5);
        std::printf("%s: announcement reached %d of %d viewers; all in %.1f ms (median %.1f ms)\n", t.label.c_str(),
                    f.fanoutReached, f.fanoutTarget, f.fanoutAllMs, f.fanoutMedianMs);
    } else {
        std::printf("%s: no control port: %s\n", t.label.c_str(), error.c_str());
    }
    std::fflush(stdout);

    // Submissions, while the viewers stay connected.
    Submitter sub(t, submissions);
    auto s0 = Clock::now();
    sub.Run(50);
    double secs = std::chrono::duration<double>(Clock::now() - s0).count();
    f.submissionsAnswered = sub.answered;
    f.submissionsFailed = sub.failed;
    f.submissionsPerSecond = sub.answered / secs;
    std::printf("%s: %d submissions answered (stored) in %.2f s: %.0f/s (%d failed)\n", t.label.c_str(),
                f.submissionsAnswered, secs, f.submissionsPerSecond, f.submissionsFailed);

    for (auto& c : children) {
        std::istringstream in(c.Ask("quit"));
        std::string word;
        int lost = 0;
        in >> word >> lost;
        f.lost += lost;
        std::fclose(c.to);
        std::fclose(c.from);
        // Collects the ended child, so its viewers are gone before the next target is measured.
        waitpid(c.pid, nullptr, 0);
    }
    std::printf("%s: sessions lost during the run: %d\n", t.label.c_str(), f.lost);
    std::fflush(stdout);
    return f;
}

// Entries that are not a number from 1 to 65535 are dropped: "7001+x+70000" gives only 7001.
std::vector<unsigned short> Ports(const std::string& list) {
    std::vector<unsigned short> out;
    std::istringstream in(list);
    std::string p;
    while (std::getline(in, p, '+'))
        if (int v = std::atoi(p.c_str()); v > 0 && v < 65536) out.push_back(static_cast<unsigned short>(v));
    return out;
}

// Needs exactly six fields. On failure t may be partly filled, so the caller must not use it.
bool ParseTarget(const std::string& s, Target& t) {
    std::vector<std::string> parts;
    std::istringstream in(s);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    if (parts.size() != 6) return false;
    t.label = parts[0];
    t.host = parts[1];
    t.session = Ports(parts[2]);
    t.submit = Ports(parts[3]);
    t.control = static_cast<unsigned short>(std::atoi(parts[4].c_str()));
    t.sessions = std::atoi(parts[5].c_str());
    return !t.session.empty() && !t.submit.empty() && t.control && t.sessions > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Target> targets;
    int submissions = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        Target t;
        // A target that cannot be parsed falls through to the usage message, as its key matches no
        // other branch.
        if (k == "--target" && ParseTarget(v, t)) {
            targets.push_back(t);
        } else if (k == "--submissions") {
            submissions = std::atoi(v.c_str());
        } else {
            std::fprintf(stderr,
                         "usage: %s [--submissions N] --target LABEL,HOST,SESSION_PORTS,SUBMIT_PORTS,CONTROL,SESSIONS ...\n",
                         argv[0]);
            return 2;
        }
    }
    if (targets.empty()) {
        std::fprintf(stderr, "no --target given (scripts/bench-cluster starts the set-ups and gives them)\n");
        return 2;
    }
    std::vector<Figures> all;
    // One target after the other, so that they do not load the machine at the same time.
    for (const auto& t : targets) all.push_back(Measure(t, submissions));

    std::printf("\n%-26s", "figure");
    for (const auto& t : targets) std::printf(" %24s", t.label.c_str());
    std::printf("\n");
    // fmt goes to snprintf unchecked, so it has to suit what get returns: %d for an int, %f forms
    // for a double.
    auto row = [&](const char* name, auto get, const char* fmt) {
        std::printf("%-26s", name);
        for (const auto& f : all) {
            char cell[64];
            std::snprintf(cell, sizeof cell, fmt, get(f));
            std::printf(" %24s", cell);
        }
        std::printf("\n");
    };
    row("sessions connected", [](const Figures& f) { return f.connected; }, "%d");
    row("connect rate", [](const Figures& f) { return f.connectRate; }, "%.0f /s");
    row("verdict latency median", [](const Figures& f) { return f.verdictMedianMs; }, "%.2f ms");
    row("verdict latency p99", [](const Figures& f) { return f.verdictP99Ms; }, "%.2f ms");
    row("announcement to all", [](const Figures& f) { return f.fanoutAllMs; }, "%.1f ms");
    row("announcement median", [](const Figures& f) { return f.fanoutMedianMs; }, "%.1f ms");
    row("announcement reached", [](const Figures& f) { return f.fanoutReached; }, "%d");
    row("submissions stored", [](const Figures& f) { return f.submissionsPerSecond; }, "%.0f /s");
    row("sessions lost", [](const Figures& f) { return f.lost; }, "%d");
    return 0;
}
