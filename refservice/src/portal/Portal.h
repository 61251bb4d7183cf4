// The channel portal: the operator's playlist, the pages the client's panes load (live page,
// player pages, parking page), the JSON interface the pages read, and the files they need
// (hls.js, the sample content). Runs on the service's event-loop thread; no locks.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "portal/Categories.h"
#include "portal/GuideService.h"
#include "portal/Playlist.h"
#include "portal/StaticFiles.h"

namespace jc::ref::portal {

struct PortalSettings {
    std::string playlist;  // empty: the sample playlist in the media folder
    std::string www;       // the pages and their scripts
    std::string media;     // the sample content, served under /media/
    std::string lib;       // hls.js's dist folder, served under /lib/
    std::vector<std::pair<std::string, std::vector<std::string>>> categories;
    GuideSettings guide;
};

struct PortalRequest {
    std::string method, target, host;  // host: the Host header, for absolute addresses
    std::string range, ifNoneMatch, ifModifiedSince;
};

struct PortalReply {
    int status = 0;  // 0: not a portal path
    std::string headers, body;
};

class Portal {
  public:
    using LogSink = std::function<void(const std::string&)>;
    // Every line for the operator (reading errors, skipped entries, refused paths) goes to log.
    Portal(PortalSettings settings, LogSink log);
    // Reads the playlist. At start a failure leaves the portal empty; on a reload it keeps the
    // channels it had. Either way the reason is kept for the pages and returned for the log.
    bool Load(std::string& message);
    // Where the channels and the guide are read from next (an empty playlist: the sample one);
    // Load reads them. False when they are the ones in use already.
    bool SetLocations(const std::string& playlist, const std::vector<std::string>& guideSources);
    PortalReply Answer(const PortalRequest& request);
    const Playlist& Channels() const { return playlist_; }
    const GuideService& Guides() const { return *guide_; }

  private:
    std::string ChannelsJson(const std::vector<const Channel*>& channels, const std::string& origin) const;
    // A page of the www folder with its title, category path and layout ("live", "player") filled in.
    PortalReply Page(const std::string& file, const std::string& title, const std::string& category,
                     const std::string& layout, bool head);
    PortalReply Json(int status, std::string body, bool head) const;
    // The JSON interface under /api/, one function per path.
    PortalReply ApiStatus(const std::string& query, const std::string& origin, bool head);
    PortalReply ApiChannels(const std::string& query, const std::string& origin, bool head);
    PortalReply ApiGuide(const std::string& query, const std::string& origin, bool head);
    PortalReply ApiNow(const std::string& query, const std::string& origin, bool head);
    // Loads the guide in the background for the channels read last.
    void RequestGuide();
    bool LoadPlaylist(std::string& message);

    PortalSettings settings_;
    std::string playlistPath_, playlistBase_;
    Playlist playlist_;
    std::vector<CategoryGroups> categories_;
    std::string problem_;  // why the portal has no channels, shown on the pages
    LogSink log_;
    StaticFiles files_;
    std::unique_ptr<GuideService> guide_;
};

std::string JsonString(const std::string& utf8);

}  // namespace jc::ref::portal
