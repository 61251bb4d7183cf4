#include "portal/GuideService.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "portal/GuideSource.h"

namespace jc::ref::portal {

GuideService::GuideService(GuideSettings settings, LogSink log)
    : settings_(std::move(settings)), log_(std::move(log)) {}

GuideService::~GuideService() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void GuideService::Request(std::vector<std::string> sources, std::vector<GuideChannel> channels) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        sources_ = std::move(sources);
        channels_ = std::move(channels);
        pending_ = true;
        ++requestGeneration_;
        if (sources_.empty()) {
            // Nothing to load: no guide at all, rather than one for sources no longer named.
            current_.reset();
            uint64_t loads = status_.loads;
            status_ = GuideStatus();
            status_.loads = loads;
            pending_ = false;
            return;
        }
        status_.state = "loading";
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

std::shared_ptr<const Guide> GuideService::Current() const {
    std::lock_guard<std::mutex> hold(lock_);
    return current_;
}

GuideStatus GuideService::Status() const {
    std::lock_guard<std::mutex> hold(lock_);
    return status_;
}

void GuideService::Run() {
    // Below the event loop: on a machine with few cores the loop answers first and the load
    // takes what is left.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    std::unique_lock<std::mutex> hold(lock_);
    auto next = std::chrono::steady_clock::time_point::max();
    for (;;) {
        wake_.wait_until(hold, next, [this] { return stop_ || pending_; });
        if (stop_) return;
        if (!pending_ && std::chrono::steady_clock::now() < next) continue;
        pending_ = false;
        if (sources_.empty()) {
            next = std::chrono::steady_clock::time_point::max();
            continue;
        }
        auto sources = sources_;
        auto channels = channels_;
        status_.state = "loading";
        hold.unlock();
        LoadOnce(sources, channels);
        hold.lock();
        next = settings_.reloadSeconds > 0
                   ? std::chrono::steady_clock::now() + std::chrono::seconds(settings_.reloadSeconds)
                   : std::chrono::steady_clock::time_point::max();
    }
}

bool GuideService::LoadOnce(const std::vector<std::string>& sources, const std::vector<GuideChannel>& channels) {
    auto began = std::chrono::steady_clock::now();
    uint64_t generation;
    {
        std::lock_guard<std::mutex> hold(lock_);
        generation = requestGeneration_;
    }
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    GuideOptions options{now - settings_.daysBack * 86400, now + settings_.daysAhead * 86400, settings_.language,
                         settings_.shiftHours};
    GuideBuilder builder(channels, options);
    std::string error, failed;
    for (const auto& source : sources) {
        builder.Begin(source);
        auto abandoned = [&] {
            std::lock_guard<std::mutex> hold(lock_);
            return stop_ || requestGeneration_ != generation;
        };
        auto sink = [&](const char* data, size_t size, std::string& why) {
            if (abandoned()) {
                why = "abandoned for a newer request";
                return false;
            }
            return builder.Feed(data, size, why);
        };
        if (!ReadGuideSource(source, sink, error, abandoned) || !builder.End(error)) {
            failed = source;
            break;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!failed.empty()) {
        std::string message;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (requestGeneration_ != generation || stop_) return false;  // a newer load follows
            ++status_.loads;
            status_.state = "failed";
            status_.problem = "guide " + failed + ": " + error +
                              (current_ ? "; the guide loaded before stays" : "; there is no guide");
            message = status_.problem;
        }
        log_(message);
        return false;
    }
    auto guide = builder.Finish();
    for (const auto& n : builder.Notes()) log_("guide: " + n);
    std::string message = "guide: " + std::to_string(guide->Programmes()) + " programmes for " +
                          std::to_string(guide->Channels().size()) + " of " + std::to_string(channels.size()) +
                          " channels from " + std::to_string(sources.size()) + " source(s) in " +
                          std::to_string(seconds) + " s";
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (requestGeneration_ != generation || stop_) return false;
        current_ = guide;
        ++status_.loads;
        status_.state = "ready";
        status_.programmes = guide->Programmes();
        status_.channels = guide->Channels().size();
        status_.loadedAt = static_cast<int64_t>(std::time(nullptr));
        status_.seconds = seconds;
        status_.problem.clear();
    }
    log_(message);
    return true;
}

}  // namespace jc::ref::portal
