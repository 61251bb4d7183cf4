/*
 * Serves files from mounted folders with conditional and byte-range requests. Serve picks a mount,
 * decodes the rest of the path, resolves it to a real file and checks that this lies under the
 * mount's real folder; only then does it build headers and read content. Validators are weighed
 * before ranges, so a client with a current copy gets a 304 whatever range it asked for. Refusals
 * carry a short public body and a separate reason for the log.
 */
#include "portal/StaticFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace jc::ref::portal {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Serves both for writing Last-Modified and for comparing If-Modified-Since, so the two must keep
// the same format. Day and month names follow the process locale; HTTP needs the English ones.
std::string HttpDate(time_t t) {
    char buf[64];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// The reason goes into refusal alone; the body names just the kind of error, so folder names are
// not sent to the client.
FileReply Refuse(int status, const std::string& why) {
    FileReply r;
    r.status = status;
    r.headers = "Content-Type: text/plain; charset=utf-8\r\n";
    r.body = status == 403 ? "Forbidden\n" : status == 400 ? "Bad Request\n" : "Not Found\n";
    r.refusal = why;
    return r;
}

// "bytes=A-B", "bytes=A-" or "bytes=-N" against a file of size bytes. 1: satisfiable (first,
// last set), 0: not satisfiable, -1: not a single byte range (served whole).
int ParseRange(const std::string& h, unsigned long long size, unsigned long long& first, unsigned long long& last) {
    // With 1000 bytes, "bytes=-200" gives 800 to 999, "bytes=900-2000" is cut to 900 to 999, and
    // "bytes=1000-" returns 0. Both bounds are inclusive, and they are left untouched unless 1 is
    // returned.
    if (h.compare(0, 6, "bytes=") != 0 || h.find(',') != std::string::npos) return -1;
    std::string spec = h.substr(6);
    size_t dash = spec.find('-');
    if (dash == std::string::npos) return -1;
    std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
    auto number = [](const std::string& s, unsigned long long& v) {
        // Nineteen digits always fit an unsigned 64-bit number, so the conversion cannot overflow.
        if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        v = std::strtoull(s.c_str(), nullptr, 10);
        return true;
    };
    unsigned long long x = 0, y = 0;
    if (a.empty()) {
        if (!number(b, y)) return -1;
        if (y == 0 || size == 0) return 0;
        first = y >= size ? 0 : size - y;
        last = size - 1;
        return 1;
    }
    if (!number(a, x)) return -1;
    if (!b.empty() && (!number(b, y) || y < x)) return -1;
    if (x >= size) return 0;
    first = x;
    last = b.empty() ? size - 1 : (y >= size ? size - 1 : y);
    return 1;
}

}  // namespace

// The ending is compared case-sensitively and as a whole, so ".m3u" does not catch a ".m3u8" file
// and the table order does not matter. An unknown ending gets the generic binary type.
const char* ContentTypeOf(const std::string& path) {
    static const struct {
        const char* ext;
        const char* type;
    } types[] = {{".html", "text/html; charset=utf-8"},
                 {".htm", "text/html; charset=utf-8"},
                 {".css", "text/css; charset=utf-8"},
                 {".js", "application/javascript"},
                 {".json", "application/json"},
                 {".m3u8", "application/vnd.apple.mpegurl"},
                 {".m3u", "audio/x-mpegurl"},
                 {".ts", "video/mp2t"},
                 {".mp4", "video/mp4"},
                 {".m4s", "video/iso.segment"},
                 {".png", "image/png"},
                 {".jpg", "image/jpeg"},
                 {".svg", "image/svg+xml"},
                 {".ico", "image/x-icon"},
                 {".map", "application/json"}};
    for (const auto& t : types) {
        std::string ext = t.ext;
        if (path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0) return t.type;
    }
    return "application/octet-stream";
}

// Decodes once: "%2e%2e" becomes "..", while "%252e" becomes "%2e". A '+' is kept, so query values
// need their blanks put in beforehand.
bool DecodePath(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        int h = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1, l = h >= 0 ? HexDigit(in[i + 2]) : -1;
        // A low digit of -1 also covers a bad high digit and an escape cut off by the end. "%00"
        // is refused because a zero byte would end the path early in the C calls that take it.
        if (l < 0 || (h == 0 && l == 0)) return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return true;
}

// The prefix should end in '/', as the rest of the path is cut off right behind it and matching is
// by plain text.
void StaticFiles::Mount(const std::string& prefix, const std::string& folder) { mounts_.push_back({prefix, folder}); }

FileReply StaticFiles::Serve(const FileRequest& request) const {
    const MountPoint* mount = nullptr;
    // The longest matching prefix wins, so the order of the Mount calls does not matter for nested
    // prefixes.
    for (const auto& m : mounts_)
        if (request.path.compare(0, m.prefix.size(), m.prefix) == 0 && (!mount || m.prefix.size() > mount->prefix.size()))
            mount = &m;
    if (!mount) return FileReply{};
    std::string rel;
    if (!DecodePath(request.path.substr(mount->prefix.size()), rel)) return Refuse(400, "bad escape in path");
    // Dot segments and backslashes are refused outright rather than resolved: a path that needs
    // them is a probe, not a page.
    if (rel.find('\\') != std::string::npos) return Refuse(403, "backslash in path");
    // Runs on the decoded text, so escaped dots are seen too. Just a segment that is exactly ".."
    // is refused; a name like "a..b" passes.
    for (size_t start = 0; start <= rel.size();) {
        size_t slash = rel.find('/', start);
        std::string seg = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") return Refuse(403, "dot-dot segment in path");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // The folder is resolved as well, since the containment check below compares two real paths; a
    // mount that is itself a link would otherwise fail it.
    std::string root = RealPath(mount->folder);
    if (root.empty()) return Refuse(404, "content folder " + mount->folder + " is missing");
    std::string file = RealPath(root + "/" + rel);
    if (file.empty()) return Refuse(404, "");
    struct stat st{};
    if (stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Resolved anew because index.html may itself be a link, so the containment check has to
        // see its final place.
        file = RealPath(file + "/index.html");
        if (file.empty() || stat(file.c_str(), &st) != 0) return Refuse(404, "");
    }
    // A symbolic link may point anywhere: what counts is where the file really is.
    if (file.compare(0, root.size() + 1, root + "/") != 0) return Refuse(403, "path leads outside " + root);
    // Regular files only: opening a named pipe, for instance, could block the caller.
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Refuse(404, "");

    unsigned long long size = static_cast<unsigned long long>(st.st_size);
    char etag[64];
    // Size and modification time in nanoseconds, both in hex, so a file of 4096 bytes has a tag
    // starting with 1000. The quotes belong to the tag.
    std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", size,
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull + st.st_mtim.tv_nsec);
    FileReply r;
    r.headers = std::string("Content-Type: ") + ContentTypeOf(file) + "\r\nAccept-Ranges: bytes\r\nETag: " + etag +
                "\r\nLast-Modified: " + HttpDate(st.st_mtime) + "\r\nCache-Control: no-cache\r\n";
    // If-None-Match, when present, decides alone and the date is ignored. The substring search
    // also finds the tag in a list or behind a weak W/ mark. Dates must match exactly; a later
    // date does not count.
    bool notModified = !request.ifNoneMatch.empty()
                           ? (request.ifNoneMatch == etag || request.ifNoneMatch == "*" ||
                              request.ifNoneMatch.find(etag) != std::string::npos)
                           : request.ifModifiedSince == HttpDate(st.st_mtime);
    if (notModified) {
        r.status = 304;
        return r;
    }
    unsigned long long first = 0, last = size ? size - 1 : 0;
    int range = request.range.empty() ? -1 : ParseRange(request.range, size, first, last);
    if (range == 0) {
        r.status = 416;
        r.headers += "Content-Range: bytes */" + std::to_string(size) + "\r\n";
        return r;
    }
    if (range == 1) {
        // Shortening a range is allowed because Content-Range tells the client what it got and it
        // can ask for the rest. A 200 promises the whole file, so it is not cut.
        if (last - first + 1 > kMaxPart) last = first + kMaxPart - 1;
        r.status = 206;
        r.headers += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                     std::to_string(size) + "\r\n";
    } else {
        r.status = 200;
    }
    // An empty file has first and last both 0, which the general formula would count as one byte.
    unsigned long long length = size == 0 ? 0 : last - first + 1;
    if (request.method == "HEAD") {
        r.headers += "Content-Length: " + std::to_string(length) + "\r\n";
        return r;
    }
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Refuse(404, "cannot open " + file);
    r.body.resize(length);
    size_t got = 0;
    // pread may deliver less than asked, so reading goes on from where it stopped. A file that
    // shrank meanwhile ends the loop early and is refused below, instead of sending a body that
    // contradicts the headers.
    while (got < length) {
        ssize_t n = pread(fd, &r.body[got], length - got, static_cast<off_t>(first + got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got != length) return Refuse(404, "short read of " + file);
    return r;
}

}  // namespace jc::ref::portal
