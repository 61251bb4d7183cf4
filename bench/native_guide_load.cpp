// Loading a large programme guide while the service serves: a deterministic XMLTV guide of 900
// channels x 14 days with descriptions (about 1 GB of XML, written gzip-compressed into a
// folder under /tmp and reused while its parameters stay the same), loaded by the service in
// this process against a playlist of all 900 channels. Prints the load time, the peak resident
// memory during the load and the resident memory after it, the programmes kept, and the
// latency of session verdicts (median, p99) while the load runs against without it.
//
// usage: bench_native_guide_load [FOLDER]   (default /tmp/jc-guide-bench)
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Config.h"
#include "Protocol.h"
#include "RefService.h"
#include "Text.h"

using namespace jc::ref;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChannels = 900, kDays = 14;
// Clients starting up one after another (about a thousand a second), not one client taking a
// whole core of this 2-core machine away from the service.
constexpr auto kPace = std::chrono::microseconds(500);

// xorshift: the same guide on every machine.
struct Random {
    uint64_t s;
    uint64_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
};

const char* const kWords[] = {
    "新闻", "天气", "纪录片", "故事", "城市", "家庭", "历史", "美食", "旅行", "音乐", "比赛", "观众", "节目",
    "嘉宾", "访谈", "人物", "科学", "自然", "动物", "海洋", "山川", "传统", "文化", "青年", "梦想", "记者",
    "the", "story", "of", "a", "family", "who", "travel", "across", "mountains", "river", "village", "night",
    "season", "episode", "final", "match", "league", "report", "special", "live", "from", "studio", "guests"};

std::string Sentence(Random& r, size_t words) {
    std::string s;
    for (size_t i = 0; i < words; ++i) {
        if (i) s += ' ';
        s += kWords[r.Below(sizeof kWords / sizeof *kWords)];
    }
    return s + "。";
}

std::string Stamp(int64_t t) {
    time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S +0000", &tm);
    return buf;
}

std::string XmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
    return out;
}

// Each channel runs 20 series; a series' episode is premiered and rerun twice over the two
// weeks, as Chinese channels do, so descriptions repeat as they do in real guides. Programmes
// last 10 to 20 minutes (96 a day on average); the guide begins 7 days before `day0`.
bool Generate(const std::string& path, int64_t day0, uint64_t& bytes, size_t& programmes) {
    gzFile out = gzopen(path.c_str(), "wb6");
    if (!out) return false;
    gzbuffer(out, 1 << 20);
    std::string chunk = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                        "<tv generator-info-name=\"jc bench\">\n";
    bytes = 0;
    programmes = 0;
    auto flush = [&](bool force) {
        if (chunk.size() < (1 << 20) && !force) return;
        gzwrite(out, chunk.data(), static_cast<unsigned>(chunk.size()));
        bytes += chunk.size();
        chunk.clear();
    };
    for (int c = 0; c < kChannels; ++c)
        chunk += "<channel id=\"ch" + std::to_string(c) + ".bench\"><display-name lang=\"zh\">频道 " +
                 std::to_string(c) + "</display-name><icon src=\"http://logo.bench/" + std::to_string(c) +
                 ".png\"/></channel>\n";
    int64_t begin = day0 - 7 * 86400, end = begin + kDays * 86400;
    for (int c = 0; c < kChannels; ++c) {
        Random r{0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(c + 1) * 0x2545F4914F6CDD1DULL)};
        std::vector<std::string> series;
        for (int s = 0; s < 20; ++s) series.push_back(Sentence(r, 2) + " " + std::to_string(c) + "-" + std::to_string(s));
        std::vector<int> episode(20, 0);
        std::vector<std::pair<int, int>> aired;  // (series, episode) for reruns
        for (int64_t t = begin; t < end;) {
            int64_t length = (10 + 5 * static_cast<int64_t>(r.Below(3))) * 60;
            int s, e;
            if (!aired.empty() && r.Below(3) != 0) {
                auto pick = aired[aired.size() - 1 - r.Below(std::min<size_t>(aired.size(), 200))];
                s = pick.first;
                e = pick.second;
            } else {
                s = static_cast<int>(r.Below(20));
                e = ++episode[s];
                aired.push_back({s, e});
            }
            // The description depends only on (channel, series, episode): the same text each airing.
            Random d{(static_cast<uint64_t>(c) << 32) ^ (static_cast<uint64_t>(s) << 16) ^ static_cast<uint64_t>(e) ^ 0xABCDEFULL};
            std::string desc;
            while (desc.size() < 520) desc += Sentence(d, 8 + d.Below(8));
            chunk += "<programme start=\"" + Stamp(t) + "\" stop=\"" + Stamp(t + length) + "\" channel=\"ch" +
                     std::to_string(c) + ".bench\">\n  <title lang=\"zh\">" + XmlEscape(series[s]) + " 第" +
                     std::to_string(e) + "集</title>\n  <desc lang=\"zh\">" + XmlEscape(desc) +
                     "</desc>\n  <category lang=\"zh\">电视剧</category>\n  <episode-num system=\"onscreen\">" +
                     std::to_string(e) + "</episode-num>\n</programme>\n";
            ++programmes;
            t += length;
            flush(false);
        }
    }
    chunk += "</tv>\n";
    flush(true);
    return gzclose(out) == Z_OK;
}

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, std::strlen(key), key) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
    return -1;
}

int Connect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Reads until `want` bytes came (or 5 s passed); false on a time-out or a close.
bool ReadN(int fd, size_t want) {
    std::string got;
    char buf[4096];
    auto until = Clock::now() + std::chrono::seconds(5);
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        if (ms <= 0 || poll(&p, 1, ms) <= 0) return false;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// The guide's state from /api/status: "ready", "loading", ...
std::string GuideState(uint16_t port, std::string& body) {
    int fd = Connect(port);
    if (fd < 0) return "?";
    std::string req = "GET /api/status HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
    if (write(fd, req.data(), req.size()) < 0) return "?";
    body.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) body.append(buf, static_cast<size_t>(n));
    close(fd);
    size_t at = body.find("\"state\":\"");
    return at == std::string::npos ? "?" : body.substr(at + 9, body.find('"', at + 9) - at - 9);
}

struct Latencies {
    std::vector<double> ms;
    double Quantile(double q) {
        if (ms.empty()) return -1;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
    }
};

// One version report on a fresh connection, as a client starting up sends it, to its verdict.
double VerdictMs(uint16_t port, const std::string& report, size_t replySize) {
    auto t0 = Clock::now();
    int fd = Connect(port);
    if (fd < 0) return -1;
    bool ok = write(fd, report.data(), report.size()) == static_cast<ssize_t>(report.size()) && ReadN(fd, replySize);
    close(fd);
    return ok ? std::chrono::duration<double, std::milli>(Clock::now() - t0).count() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "/tmp/jc-guide-bench";
    mkdir(folder.c_str(), 0755);
    int64_t now = static_cast<int64_t>(std::time(nullptr)), day0 = now - now % 86400;
    std::string guide = folder + "/guide-" + std::to_string(day0) + ".xml.gz", playlist = folder + "/all.m3u8";
    struct stat st{};
    uint64_t xmlBytes = 0;
    size_t written = 0;
    if (stat(guide.c_str(), &st) != 0) {
        auto g0 = Clock::now();
        if (!Generate(guide + ".part", day0, xmlBytes, written) || rename((guide + ".part").c_str(), guide.c_str()) != 0) {
            std::fprintf(stderr, "cannot write %s\n", guide.c_str());
            return 1;
        }
        stat(guide.c_str(), &st);
        std::printf("generated %s in %.1f s: %.1f MB of XML, %zu programmes\n", guide.c_str(),
                    std::chrono::duration<double>(Clock::now() - g0).count(), xmlBytes / 1e6, written);
    }
    std::printf("guide_gzip_bytes %.1f MB\n", st.st_size / 1e6);
    {
        std::ofstream m3u(playlist);
        m3u << "#EXTM3U\n";
        for (int c = 0; c < kChannels; ++c)
            m3u << "#EXTINF:-1 tvg-id=\"CH" << c << ".bench\" group-title=\"g" << c % 12 << "\",Channel " << c
                << "\nhttp://stream.bench/" << c << ".m3u8\n";
    }

    Config config;
    std::string error;
    std::vector<std::string> args = {"--host", "127.0.0.1", "--session-port", "0", "--submit-port", "0",
                                     "--http-port", "0", "--control-port", "0", "--data", folder + "/data",
                                     "--playlist", playlist, "--guide-reload", "0"};
    if (!ParseConfig(args, config, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // First without a guide: the verdict latency of the idle service.
    std::string report = W().versionReport + "v1.0.2" + W().reportIp + "10.1.2.3" + W().reportArea +
                         ToGbk("广东省深圳市") + W().reportEnd;
    size_t replySize = VerdictReply(config.verdict).size();
    Latencies idle, idleAfter, loading;
    // The same service without a guide; measured before and after the load, since the machine
    // is shared and its other work shows in both.
    auto measureIdle = [&](Latencies& into) {
        Config quiet = config;
        quiet.portal.guide.sources.clear();
        RefService s(quiet);
        if (!s.Start(error)) return false;
        for (int i = 0; i < 5000; ++i) {
            if (double ms = VerdictMs(s.BoundPorts().session, report, replySize); ms >= 0) into.ms.push_back(ms);
            std::this_thread::sleep_for(kPace);
        }
        s.Stop();
        return true;
    };
    if (!measureIdle(idle)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    config.portal.guide.sources = {guide};
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // peak resident memory counted from here
    long rssBefore = StatusKb("VmRSS:");
    auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    double cpu0 = cpu();
    auto t0 = Clock::now();
    RefService s(config);
    if (!s.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    uint16_t session = s.BoundPorts().session, http = s.BoundPorts().http;
    std::string status, state;
    // Verdicts go on while the load runs; the state is looked at between them.
    for (int i = 0;; ++i) {
        if (double ms = VerdictMs(session, report, replySize); ms >= 0) loading.ms.push_back(ms);
        std::this_thread::sleep_for(kPace);
        if (i % 20 == 0) {
            state = GuideState(http, status);
            if (state != "loading") break;
        }
        if (Clock::now() - t0 > std::chrono::minutes(10)) break;
    }
    double loadSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    double loadCpu = cpu() - cpu0;
    long peak = StatusKb("VmHWM:");
    long after = StatusKb("VmRSS:");
    malloc_trim(0);
    long trimmed = StatusKb("VmRSS:");
    std::string programmes = "?", seconds = "?";
    if (size_t at = status.find("\"programmes\":"); at != std::string::npos)
        programmes = status.substr(at + 13, status.find(',', at) - at - 13);
    if (size_t at = status.find("\"seconds\":"); at != std::string::npos)
        seconds = status.substr(at + 10, status.find(',', at) - at - 10);
    std::printf("guide_state %s\n", state.c_str());
    std::printf("guide_load_time %.2f s (the loader's own count: %s s)\n", loadSeconds, seconds.c_str());
    std::printf("guide_load_cpu %.2f s (processor time of this process meanwhile, verdict clients included)\n", loadCpu);
    std::printf("guide_programmes_kept %s (window: 1 day back, 7 ahead, of %d days)\n", programmes.c_str(), kDays);
    std::printf("rss_before_load %.1f MB\n", rssBefore / 1024.0);
    std::printf("rss_peak_during_load %.1f MB\n", peak / 1024.0);
    std::printf("rss_after_load %.1f MB (%.1f MB after returning free heap to the system)\n", after / 1024.0,
                trimmed / 1024.0);
    std::printf("verdict_latency_idle median %.3f ms p99 %.3f ms (%zu verdicts)\n", idle.Quantile(0.5),
                idle.Quantile(0.99), idle.ms.size());
    s.Stop();
    measureIdle(idleAfter);
    std::printf("verdict_latency_idle_after median %.3f ms p99 %.3f ms (%zu verdicts)\n", idleAfter.Quantile(0.5),
                idleAfter.Quantile(0.99), idleAfter.ms.size());
    std::printf("verdict_latency_during_load median %.3f ms p99 %.3f ms (%zu verdicts)\n", loading.Quantile(0.5),
                loading.Quantile(0.99), loading.ms.size());
    double average[3] = {0, 0, 0};
    if (getloadavg(average, 3) > 0)
        std::printf("machine_load_average %.2f (the other work on this shared machine)\n", average[0]);
    return state == "ready" ? 0 : 1;
}
