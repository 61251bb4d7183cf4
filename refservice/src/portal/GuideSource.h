// Where guide documents come from: files and http(s) addresses, compressed with gzip or xz or
// not at all, the kind told by the first bytes and never by the name. Everything is passed on
// in pieces as it arrives, so a large guide is never held whole.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace jc::ref::portal {

// Takes plain bytes; false (with a reason) stops the reading.
using GuideSink = std::function<bool(const char* data, size_t size, std::string& error)>;

// Decompresses as the first bytes say: gzip (1F 8B, several members allowed), xz
// (FD 37 7A 58 5A 00) or plain text.
class GuideDecoder {
  public:
    explicit GuideDecoder(GuideSink sink);
    ~GuideDecoder();
    bool Feed(const char* data, size_t size, std::string& error);
    // False when the compressed data stopped part way (a truncated download, a cut file).
    bool Finish(std::string& error);
    const char* Kind() const;  // "gzip", "xz", "plain" (once known)

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads one source: an http:// or https:// address, a file:// address or a file path.
// `cancelled`, when given, is asked now and then (also while a download waits for data): true
// ends the reading.
bool ReadGuideSource(const std::string& source, const GuideSink& sink, std::string& error,
                     const std::function<bool()>& cancelled = {});

// The sources a setting or a playlist header names: comma-separated (blanks around them
// dropped); relative file paths resolved against base (a folder), addresses kept as they are.
std::vector<std::string> SplitGuideSources(const std::string& list, const std::string& base);

}  // namespace jc::ref::portal
