// M3U/M3U8 playlists as users really keep them: with or without the #EXTM3U header, any line
// ends, a byte-order mark, names saved as GB18030, attributes in any order and case, options
// lines between an entry and its address. The text is read as a stream of chunks, so a large
// file never has to be held whole; memory grows only with the channels kept.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace jc::ref::portal {

struct Channel {
    std::string id;      // stable for the same entry across reloads of the same playlist
    std::string name;    // UTF-8
    std::string group;   // group-title, else the #EXTGRP before it, else empty
    std::string logo;    // tvg-logo, resolved like the address; may be empty
    std::string url;     // resolved against the playlist's own location
    std::string headers; // the "Header=value&..." tail written after '|' on the address line
    std::string tvgId, tvgName, number;  // tvg-id, tvg-name, tvg-chno
    double duration = -1;
    // Every attribute of the #EXTINF line as written (name in lower case), in line order.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::string> options;  // #EXTVLCOPT, #KODIPROP and other '#' lines before the address
    size_t line = 0;                   // where the entry begins
};

struct Playlist {
    std::string guideUrl;              // url-tvg / x-tvg-url of the header
    std::vector<Channel> channels;     // in playlist order
    std::vector<std::string> groups;   // distinct groups in order of first appearance
    std::vector<std::string> problems; // "line N: what", one per skipped entry or line
};

// Resolves a reference against a base: an absolute URL ("http://h/d/list.m3u") or an absolute
// path on this service ("/media/list.m3u"). Absolute references are returned as they are.
std::string ResolveReference(std::string_view base, std::string_view ref);

class PlaylistParser {
  public:
    // Lines longer than this are skipped (and logged) rather than kept in memory.
    static constexpr size_t kMaxLine = 1 << 20;

    explicit PlaylistParser(std::string base) : base_(std::move(base)) {}
    void Feed(std::string_view chunk);
    Playlist Finish();

  private:
    void Line(std::string_view line);
    void Entry(std::string_view info);
    void Address(std::string_view line);
    void Problem(const std::string& what, size_t line);
    void ClosePending();
    void NumberRepeats();

    std::string base_;
    Playlist out_;
    std::string partial_;
    bool overlong_ = false, lastWasCr_ = false, started_ = false;
    size_t lineNo_ = 0;
    // The entry between its #EXTINF line and its address.
    bool pending_ = false, pendingBad_ = false;
    Channel current_;
    std::string nextGroup_;  // from #EXTGRP, for the next entry
    std::vector<uint64_t> hashes_;  // of each channel kept, in order
    std::unordered_set<std::string> groupsSeen_;
};

Playlist ParsePlaylist(std::string_view text, const std::string& base);

}  // namespace jc::ref::portal
