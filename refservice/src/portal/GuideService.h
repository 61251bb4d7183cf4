// Loads the programme guide on a thread of its own and swaps each finished guide in at once;
// the event loop only ever takes the current one (a shared_ptr copied under a mutex), so
// sessions, submissions and pages are served while a guide of any size loads. A load that
// fails keeps the guide loaded before, and says why in the log and in the status.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "portal/Guide.h"

namespace jc::ref::portal {

struct GuideSettings {
    std::vector<std::string> sources;  // files and addresses the operator named
    int64_t daysBack = 1, daysAhead = 7;
    double shiftHours = 0;
    std::string language;
    int64_t reloadSeconds = 86400;  // 0: only on RELOAD
};

struct GuideStatus {
    std::string state = "none";  // none (no source), loading, ready, failed
    uint64_t loads = 0;          // attempts finished, successful or not
    size_t programmes = 0, channels = 0;
    int64_t loadedAt = 0;        // when the guide in use was swapped in
    double seconds = 0;          // how long that load took
    std::string problem;         // why the last attempt failed; empty when it did not
};

class GuideService {
  public:
    using LogSink = std::function<void(const std::string&)>;
    GuideService(GuideSettings settings, LogSink log);
    ~GuideService();
    GuideService(const GuideService&) = delete;
    GuideService& operator=(const GuideService&) = delete;

    // Starts a load of these sources for these channels (and the same again each reload
    // period); returns at once. A load still running is abandoned for the new one.
    void Request(std::vector<std::string> sources, std::vector<GuideChannel> channels);
    std::shared_ptr<const Guide> Current() const;
    GuideStatus Status() const;

  private:
    void Run();
    bool LoadOnce(const std::vector<std::string>& sources, const std::vector<GuideChannel>& channels);

    const GuideSettings settings_;
    LogSink log_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stop_ = false, pending_ = false;
    uint64_t requestGeneration_ = 0;
    std::vector<std::string> sources_;
    std::vector<GuideChannel> channels_;
    std::shared_ptr<const Guide> current_;
    GuideStatus status_;
};

}  // namespace jc::ref::portal
