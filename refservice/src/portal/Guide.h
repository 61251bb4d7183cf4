// The programme guide: XMLTV documents read as a stream (expat), keeping only the programmes of
// the playlist's channels inside a window around now, so memory grows with what is kept and not
// with the size of the file. Titles and descriptions are stored once each (guides repeat them a
// lot) and every programme is a few integers. A finished Guide is never changed: readers share
// it through a shared_ptr while the next one is built elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "portal/Playlist.h"

namespace jc::ref::portal {

// "YYYYMMDDhhmmss" or a shorter prefix of it (at least the year), then optionally blanks and an
// offset "+hhmm"/"-hhmm"; without an offset the time is UTC. Unix seconds, or nothing when bad.
std::optional<int64_t> ParseXmltvTime(std::string_view text);
// Hours as tvg-shift writes them: "2", "-4.5", "+1", "0". Nothing when bad.
std::optional<double> ParseShiftHours(std::string_view text);
// Lower case of UTF-8 text, every script with letter case (Latin, Cyrillic, Greek, ...).
std::string FoldCase(std::string_view utf8);

// A playlist channel as the guide sees it.
struct GuideChannel {
    std::string id, tvgId, tvgName, name;
    double shiftHours = 0;  // tvg-shift
};
std::vector<GuideChannel> GuideChannelsOf(const Playlist& playlist, std::vector<std::string>* problems = nullptr);

struct GuideOptions {
    int64_t from = 0, to = 0;  // the window kept (Unix seconds, UTC)
    std::string language;      // preferred lang= of titles and descriptions; empty: the first given
    double shiftHours = 0;     // the operator's shift, added to every channel's tvg-shift
};

struct GuideEntry {
    int64_t start, stop;  // shifted as the channel asks
    const std::string* title;
    const std::string* desc;
};

class Guide {
  public:
    // The programmes of a playlist channel that overlap [from, to), in order.
    std::vector<GuideEntry> Between(const std::string& channelId, int64_t from, int64_t to) const;
    // The programme on at `at` (if any) and the one after it (if any).
    std::pair<std::optional<GuideEntry>, std::optional<GuideEntry>> NowNext(const std::string& channelId,
                                                                           int64_t at) const;
    bool Has(const std::string& channelId) const { return index_.count(channelId) != 0; }
    // Playlist channel ids that have a guide, in playlist order.
    const std::vector<std::string>& Channels() const { return order_; }
    size_t Programmes() const;  // kept, counting a schedule shared by several channels once
    size_t Schedules() const { return schedules_.size(); }

  private:
    friend class GuideBuilder;
    struct Item {
        int64_t start, stop;
        uint32_t title, desc;
    };
    struct Use {
        size_t schedule;
        int64_t shift;  // seconds
    };
    GuideEntry Entry(const Item& item, int64_t shift) const;
    // A channel's schedule (nullptr without one), its shift, and the index of its first
    // programme ending after t (shifted time).
    const std::vector<Item>* From(const std::string& channelId, int64_t t, int64_t& shift, size_t& first) const;

    std::deque<std::string> texts_;
    std::vector<std::vector<Item>> schedules_;
    std::unordered_map<std::string, Use> index_;
    std::vector<std::string> order_;
};

// Builds a Guide from one or more XMLTV documents, each fed as a stream of bytes (already
// decompressed) between Begin and End.
class GuideBuilder {
  public:
    GuideBuilder(const std::vector<GuideChannel>& channels, GuideOptions options);
    ~GuideBuilder();
    GuideBuilder(const GuideBuilder&) = delete;
    GuideBuilder& operator=(const GuideBuilder&) = delete;

    void Begin(const std::string& name);  // name: for messages
    bool Feed(const char* data, size_t size, std::string& error);
    bool End(std::string& error);
    // Matching, stops, overlaps and duplicates settled; the builder is spent.
    std::shared_ptr<const Guide> Finish();
    // Lines for the log about what was skipped (bad times, programmes without an end...).
    const std::vector<std::string>& Notes() const { return notes_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> notes_;
};

}  // namespace jc::ref::portal
