// Files served from folders mounted under URL prefixes, as video players need them: byte
// ranges, content types, validators (ETag, Last-Modified) and never a byte from outside the
// mounted folder, whatever the path says (dot segments, encoded or not, symbolic links).
#pragma once
#include <string>
#include <vector>

namespace jc::ref::portal {

struct FileReply {
    int status = 0;       // 0: no mount serves this path
    std::string headers;  // header lines, each ending in CRLF (no Content-Length, no Connection)
    std::string body;
    std::string refusal;  // why a request was refused, for the log
};

struct FileRequest {
    std::string method;  // GET or HEAD
    std::string path;    // the target's path, still percent-encoded
    std::string range, ifNoneMatch, ifModifiedSince;
};

class StaticFiles {
  public:
    // An open-ended range ("bytes=N-") of a large file is answered in parts of at most this.
    static constexpr size_t kMaxPart = 8 << 20;

    void Mount(const std::string& prefix, const std::string& folder);  // prefix ends in '/'
    FileReply Serve(const FileRequest& request) const;

  private:
    struct MountPoint {
        std::string prefix, folder;
    };
    std::vector<MountPoint> mounts_;
};

const char* ContentTypeOf(const std::string& path);
// Percent-decodes a path; false on a bad escape or a decoded NUL.
bool DecodePath(const std::string& in, std::string& out);

}  // namespace jc::ref::portal
