// libFuzzer entry (scripts/fuzz): any bytes as an M3U playlist. The first byte picks where the
// text is cut into chunks: the parser must give the same playlist however the text arrives. Every
// channel kept has an address that can be played and an id no other channel has, and there are
// never more channels than lines.
#ifdef JC_LIBFUZZER
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "portal/Playlist.h"

namespace {

using jc::ref::portal::Channel;
using jc::ref::portal::Playlist;

bool Same(const Channel& a, const Channel& b) {
    return a.id == b.id && a.name == b.name && a.group == b.group && a.logo == b.logo && a.url == b.url &&
           a.headers == b.headers && a.tvgId == b.tvgId && a.tvgName == b.tvgName && a.number == b.number &&
           a.attributes == b.attributes && a.options == b.options && a.line == b.line &&
           (a.duration == b.duration || (a.duration != a.duration && b.duration != b.duration));
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 13;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string base = "http://portal.example/lists/tv.m3u";

    const Playlist whole = jc::ref::portal::ParsePlaylist(text, base);
    jc::ref::portal::PlaylistParser parser(base);
    for (size_t at = 0; at < text.size(); at += step) parser.Feed(text.substr(at, step));
    const Playlist pieces = parser.Finish();

    JC_FUZZ_CHECK(whole.guideUrl == pieces.guideUrl);
    JC_FUZZ_CHECK(whole.groups == pieces.groups);
    JC_FUZZ_CHECK(whole.problems == pieces.problems);
    JC_FUZZ_CHECK(whole.channels.size() == pieces.channels.size());
    for (size_t i = 0; i < whole.channels.size(); ++i) JC_FUZZ_CHECK(Same(whole.channels[i], pieces.channels[i]));

    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n') +
                                             std::count(text.begin(), text.end(), '\r')) + 1;
    JC_FUZZ_CHECK(whole.channels.size() <= lines);
    std::set<std::string> ids;
    for (const Channel& c : whole.channels) {
        JC_FUZZ_CHECK(!c.url.empty());
        const std::string url = Lower(c.url);
        for (const char* scheme : {"javascript:", "data:", "vbscript:", "file:"})
            JC_FUZZ_CHECK(url.rfind(scheme, 0) != 0);
        JC_FUZZ_CHECK(ids.insert(c.id).second);
    }
    return 0;
}
#endif
