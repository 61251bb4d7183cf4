// Cuts HTTP/1.x requests out of the bytes a connection delivers, keeping each request's raw
// bytes (request line, header lines, blank line, body) exactly as they came.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jc::ref {

struct HttpRequest {
    std::string raw;
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool keepAlive = false;
    int errorStatus = 0;  // set when the request cannot be served; the connection then closes
};

class HttpRequestReader {
  public:
    static constexpr size_t kMaxHead = 64 * 1024;
    static constexpr size_t kMaxBody = 16 * 1024 * 1024;

    enum class Result { NeedMore, Complete, Bad };

    void Feed(std::string_view bytes) { buffer_.append(bytes.data(), bytes.size()); }
    // Takes the next request out of what was fed. Bad: out.errorStatus tells the answer and
    // out.raw holds what arrived of it; nothing after a bad request is read any more.
    Result Next(HttpRequest& out);
    // Bytes fed but not yet part of a returned request.
    const std::string& Pending() const { return buffer_; }

  private:
    std::string buffer_;
};

// The value of the first header of that name (case-insensitive), or nullptr.
const std::string* FindHeader(const HttpRequest& r, std::string_view name);

}  // namespace jc::ref
