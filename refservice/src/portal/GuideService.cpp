#include "portal/GuideService.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <ctime>

#include "portal/GuideSource.h"

namespace jc::ref::portal {

namespace {

// Below the event loop: on a machine with few cores the loop answers first and the load takes
// what is left. The idle class, where the system has it: a lower nice value alone still lets
// the loader finish its time slice before a woken event loop runs, which shows in the loop's
// slowest answers; an idle-class thread gives way at once. Where the class is refused, nice 10.
void LowerPriority() {
    sched_param none{};
    none.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
}

// Pieces of a document from the thread that reads it to the one that parses it.
class Pipe {
  public:
    explicit Pipe(size_t most) : most_(most) {}
    // Waits while the pipe is full; false once the reading side gave up.
    bool Push(std::string piece) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return cancelled_ || pieces_.size() < most_; });
        if (cancelled_) return false;
        pieces_.push_back(std::move(piece));
        changed_.notify_all();
        return true;
    }
    // Waits for a piece; false when there are no more.
    bool Pop(std::string& piece) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return !pieces_.empty() || closed_; });
        if (pieces_.empty()) return false;
        piece = std::move(pieces_.front());
        pieces_.pop_front();
        changed_.notify_all();
        return true;
    }
    void Close() {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        changed_.notify_all();
    }
    void Cancel() {
        std::lock_guard<std::mutex> hold(lock_);
        cancelled_ = true;
        changed_.notify_all();
    }

  private:
    size_t most_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> pieces_;
    bool closed_ = false, cancelled_ = false;
};

}  // namespace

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
    LowerPriority();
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
        // Reading and decompressing on a second thread, parsing here: on two cores the two
        // halves of the work overlap. A few pieces in between keep the memory bounded.
        Pipe pipe(8);
        std::string readError;
        bool read = false;
        std::thread reader([&] {
            LowerPriority();
            read = ReadGuideSource(
                source,
                [&](const char* data, size_t size, std::string& why) {
                    if (abandoned() || !pipe.Push(std::string(data, size))) {
                        why = "abandoned";
                        return false;
                    }
                    return true;
                },
                readError, abandoned);
            pipe.Close();
        });
        bool parsed = true;
        std::string piece;
        while (parsed && pipe.Pop(piece)) parsed = builder.Feed(piece.data(), piece.size(), error);
        pipe.Cancel();  // a parse error ends the reading too
        reader.join();
        if (parsed && !read) error = readError;
        if (!parsed || !read || !builder.End(error)) {
            if (abandoned()) error = "abandoned for a newer request";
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
