// Parse speed of the playlist reader on a generated 200,000-entry playlist (about 25 MB) with
// the attributes, option lines and names real lists carry, fed in 64 KiB chunks as a file is.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>

#include "portal/Playlist.h"

int main() {
    std::string text = "#EXTM3U url-tvg=\"http://guide.test/epg.xml.gz\"\r\n";
    const int kEntries = 200000;
    for (int i = 0; i < kEntries; ++i) {
        std::string n = std::to_string(i);
        text += "#EXTINF:-1 tvg-id=\"c" + n + ".cn\" tvg-logo=\"logo/" + n + ".png\" group-title=\"分组" +
                std::to_string(i % 40) + ", 高清\",频道 " + n + ", 综合\r\n";
        if (i % 10 == 0) text += "#EXTVLCOPT:http-user-agent=VLC/3.0\r\n";
        text += "http://cdn.example.cn/live/" + n + ".m3u8\r\n";
    }
    // The machine is shared: the processor time of the best round is printed beside its wall
    // time, and a bare line count over the same bytes gives a floor to compare against.
    double best = 1e9, bestCpu = 1e9, bestScan = 1e9;
    size_t channels = 0, lines = 0;
    for (int round = 0; round < 3; ++round) {
        auto s0 = std::chrono::steady_clock::now();
        lines = 0;
        for (char ch : text) lines += ch == '\n';
        double scan = std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
        if (scan < bestScan) bestScan = scan;
        std::clock_t c0 = std::clock();
        auto t0 = std::chrono::steady_clock::now();
        jc::ref::portal::PlaylistParser parser("http://portal.example.cn/lists/all.m3u8");
        for (size_t i = 0; i < text.size(); i += 65536) parser.Feed(std::string_view(text).substr(i, 65536));
        auto list = parser.Finish();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
        channels = list.channels.size();
        if (s < best) best = s;
        if (cpu < bestCpu) bestCpu = cpu;
    }
    std::printf("playlist_bytes %zu bytes\n", text.size());
    std::printf("playlist_channels %zu channels\n", channels);
    std::printf("playlist_parse_200k %.3f s\n", best);
    std::printf("playlist_parse_200k_cpu %.3f s\n", bestCpu);
    std::printf("line_count_same_bytes %.4f s (%zu lines)\n", bestScan, lines);
    std::printf("playlist_parse_rate %.1f MB/s\n", text.size() / best / 1e6);
    return channels == static_cast<size_t>(kEntries) ? 0 : 1;
}
