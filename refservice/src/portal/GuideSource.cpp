/*
 * Turns the name of a source into a stream of plain bytes for a sink. ReadGuideSource picks a
 * download or a file read by scheme, and both push raw pieces through one GuideDecoder, which
 * holds back the first bytes until they tell the compression and then hands decoded output to the
 * sink. A false from the sink travels back through Feed and ends the read with the sink's reason.
 * Finish has to follow the last piece, because only there does data that is cut short show.
 * SplitGuideSources stands apart and prepares the source names.
 */
#include "portal/GuideSource.h"

#include <curl/curl.h>
#include <lzma.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace jc::ref::portal {

namespace {

// Size of the decompression buffer, so decoded data reaches the sink in pieces of at most 256 KiB;
// plain data keeps the size it was fed in.
constexpr size_t kOut = 256 * 1024;
const unsigned char kGzip[] = {0x1F, 0x8B};
const unsigned char kXz[] = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};

bool StartsWithBytes(const std::string& head, const unsigned char* magic, size_t n) {
    return head.size() >= n && std::memcmp(head.data(), magic, n) == 0;
}

}  // namespace

// kind leaves Unknown once and then stays. zOpen and xOpen are set only after a successful start,
// so the destructor releases just the decoder that was really opened.
struct GuideDecoder::Impl {
    enum class Kind { Unknown, Plain, Gzip, Xz } kind = Kind::Unknown;
    GuideSink sink;
    std::string head;  // the first bytes, until the kind is known
    z_stream z{};
    bool zOpen = false, zEnded = false;
    lzma_stream x = LZMA_STREAM_INIT;
    bool xOpen = false, xEnded = false;
    std::vector<char> out = std::vector<char>(kOut);
    // Bytes taken by earlier Feed calls; Feed adds the current piece after decoding it, so
    // messages can give a position in the whole input.
    uint64_t in = 0;

    ~Impl() {
        if (zOpen) inflateEnd(&z);
        if (xOpen) lzma_end(&x);
    }

    // Returning true with kind still Unknown means "wait for more". Plain text is settled only at
    // six bytes, the longer signature: "<tv" is held, and goes out once three more bytes arrive or
    // Finish passes final.
    bool Decide(bool final, std::string& error) {
        if (StartsWithBytes(head, kGzip, sizeof kGzip)) {
            kind = Kind::Gzip;
            // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer
            // instead of its own format.
            if (inflateInit2(&z, 15 + 16) != Z_OK) {
                error = "cannot start the gzip decoder";
                return false;
            }
            zOpen = true;
        } else if (StartsWithBytes(head, kXz, sizeof kXz)) {
            kind = Kind::Xz;
            // With LZMA_CONCATENATED the decoder reports the end of the stream only after
            // LZMA_FINISH, which is why Finish has to make one more call to Xz.
            if (lzma_stream_decoder(&x, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
                error = "cannot start the xz decoder";
                return false;
            }
            xOpen = true;
        } else if (head.size() >= sizeof kXz || final) {
            kind = Kind::Plain;
        } else {
            return true;  // not enough bytes yet to tell
        }
        // The held bytes are the start of the document and must go through the decoder before any
        // later piece.
        std::string first;
        first.swap(head);
        return Pass(first.data(), first.size(), error);
    }

    bool Gzip(const char* data, size_t size, std::string& error) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = static_cast<uInt>(size);
        while (z.avail_in > 0) {
            if (zEnded) {
                // Another member follows (gzip files may be concatenated).
                inflateReset(&z);
                zEnded = false;
            }
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            int r = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible with what is at hand, so it is
            // not damage; the next piece goes on from there.
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
                error = std::string("gzip data is damaged at compressed byte ") +
                        std::to_string(in + size - z.avail_in) + ": " + (z.msg ? z.msg : "inflate error");
                return false;
            }
            size_t produced = out.size() - z.avail_out;
            if (produced && !sink(out.data(), produced, error)) return false;
            if (r == Z_STREAM_END) zEnded = true;
            if (r == Z_BUF_ERROR && produced == 0) break;
        }
        return true;
    }

    bool Xz(const char* data, size_t size, bool finish, std::string& error) {
        x.next_in = reinterpret_cast<const uint8_t*>(data);
        x.avail_in = size;
        // One piece can expand to more than the buffer holds, so the loop ends only when the input
        // is used up and the output was not filled. With 300 KiB to write, the first round fills
        // 256 KiB and goes round again, the second writes 44 KiB and returns.
        for (;;) {
            x.next_out = reinterpret_cast<uint8_t*>(out.data());
            x.avail_out = out.size();
            lzma_ret r = lzma_code(&x, finish ? LZMA_FINISH : LZMA_RUN);
            size_t produced = out.size() - x.avail_out;
            if (produced && !sink(out.data(), produced, error)) return false;
            if (r == LZMA_STREAM_END) {
                xEnded = true;
                return true;
            }
            // Has to be tested before the general error below: at the finish no more input can
            // come, so a decoder that still wants some means a truncated file.
            if (r == LZMA_BUF_ERROR && finish) {
                error = "xz data ends early (the file is cut short)";
                return false;
            }
            if (r != LZMA_OK) {
                error = "xz data is damaged at compressed byte " + std::to_string(x.total_in) + " (code " +
                        std::to_string(static_cast<int>(r)) + ")";
                return false;
            }
            if (!finish && x.avail_in == 0 && x.avail_out != 0) return true;
        }
    }

    bool Pass(const char* data, size_t size, std::string& error) {
        switch (kind) {
            case Kind::Plain:
                return size == 0 || sink(data, size, error);
            case Kind::Gzip:
                return Gzip(data, size, error);
            case Kind::Xz:
                return Xz(data, size, false, error);
            case Kind::Unknown:
                break;
        }
        return true;
    }
};

GuideDecoder::GuideDecoder(GuideSink sink) : impl_(std::make_unique<Impl>()) { impl_->sink = std::move(sink); }
GuideDecoder::~GuideDecoder() = default;

bool GuideDecoder::Feed(const char* data, size_t size, std::string& error) {
    Impl& s = *impl_;
    bool ok;
    if (s.kind == Impl::Kind::Unknown) {
        s.head.append(data, size);
        ok = s.Decide(false, error);
    } else {
        ok = s.Pass(data, size, error);
    }
    s.in += size;
    return ok;
}

// Decide comes first because it can change the kind that the later checks read. Empty input ends
// up as plain and succeeds without a call to the sink. A gzip file cut inside its second member is
// caught too, since starting that member cleared zEnded.
bool GuideDecoder::Finish(std::string& error) {
    Impl& s = *impl_;
    if (s.kind == Impl::Kind::Unknown && !s.Decide(true, error)) return false;
    if (s.kind == Impl::Kind::Gzip && !(s.zEnded && s.z.avail_in == 0)) {
        error = "gzip data ends early (the file is cut short) after " + std::to_string(s.in) + " bytes";
        return false;
    }
    if (s.kind == Impl::Kind::Xz && !s.xEnded) return s.Xz(nullptr, 0, true, error);
    return true;
}

const char* GuideDecoder::Kind() const {
    switch (impl_->kind) {
        case Impl::Kind::Gzip:
            return "gzip";
        case Impl::Kind::Xz:
            return "xz";
        case Impl::Kind::Plain:
            return "plain";
        default:
            return "unknown";
    }
}

namespace {

// Shared by both curl callbacks through their user pointer. It keeps the real reason, as the
// callbacks can tell curl only that they stopped.
struct Download {
    GuideDecoder* decoder;
    const std::function<bool()>* cancelled;
    std::string error;
};

// Any value but 0 makes curl abort the transfer. The function may be empty, so it is tested before
// it is called.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* d = static_cast<Download*>(user);
    if (*d->cancelled && (*d->cancelled)()) {
        d->error = "abandoned";
        return 1;
    }
    return 0;
}

// curl takes a return value that differs from the size it delivered as a write error and stops.
size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* d = static_cast<Download*>(user);
    return d->decoder->Feed(data, size * n, d->error) ? size * n : 0;
}

bool ReadUrl(const std::string& url, GuideDecoder& decoder, std::string& error,
             const std::function<bool()>& cancelled) {
    static std::once_flag once;
    // Global initialisation must happen once per process, and sources may be read from different
    // threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "cannot start a download";
        return false;
    }
    Download d{&decoder, &cancelled, {}};
    char curlError[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Without this the body of an error page, a 404 for instance, would be decoded as if it were
    // the guide.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for its timeouts, which does not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // A server that stalls for a minute is given up on, however large the guide.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "jc-refservice guide");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    // curl calls the progress function only while this is 0, and cancelling depends on that call.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &d);
    CURLcode r = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (r != CURLE_OK) {
        // The reason from the decoder, the sink or the cancel check goes first; curl's own text
        // would only say that a callback failed.
        error = !d.error.empty() ? d.error : std::string(*curlError ? curlError : curl_easy_strerror(r));
        return false;
    }
    return decoder.Finish(error);
}

// Takes no cancel function: a file read is stopped early only by the sink returning false.
bool ReadFile(const std::string& path, GuideDecoder& decoder, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::vector<char> buf(1 << 20);
    bool ok = true;
    for (;;) {
        size_t n = std::fread(buf.data(), 1, buf.size(), f);
        if (n > 0 && !decoder.Feed(buf.data(), n, error)) {
            ok = false;
            break;
        }
        // A short read is either the end or an error, and ferror tells which. A file of exactly 1
        // MiB takes a second read that returns 0.
        if (n < buf.size()) {
            if (std::ferror(f)) {
                error = std::string("read error: ") + std::strerror(errno);
                ok = false;
            }
            break;
        }
    }
    std::fclose(f);
    return ok && decoder.Finish(error);
}

// scheme must be given in lower case, since only the characters of s are lowered.
bool HasScheme(const std::string& s, const char* scheme) {
    size_t n = std::strlen(scheme);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != scheme[i]) return false;
    return true;
}

}  // namespace

bool ReadGuideSource(const std::string& source, const GuideSink& sink, std::string& error,
                     const std::function<bool()>& cancelled) {
    GuideDecoder decoder(sink);
    if (HasScheme(source, "http://") || HasScheme(source, "https://"))
        return ReadUrl(source, decoder, error, cancelled);
    if (HasScheme(source, "file://")) return ReadFile(source.substr(7), decoder, error);
    if (source.find("://") != std::string::npos) {
        error = "only http, https and file addresses are read";
        return false;
    }
    return ReadFile(source, decoder, error);
}

std::vector<std::string> SplitGuideSources(const std::string& list, const std::string& base) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
        if (b == std::string::npos) continue;
        item = item.substr(b, e - b + 1);
        // With base "/d", the list "a.xml, /b.xml" gives "/d/a.xml" and "/b.xml". Items that are
        // empty or blank were skipped above, so item[0] exists.
        if (item.find("://") == std::string::npos && item[0] != '/' && !base.empty()) item = base + "/" + item;
        out.push_back(item);
    }
    return out;
}

}  // namespace jc::ref::portal
