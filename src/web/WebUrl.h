// The text work of an HTTP fetch, kept apart from WinInet: the url's normal form, the host,
// path and port taken from it, and the header lines added to the caller's extra headers.
#pragma once
#include <string>

namespace jc {

// Removes blanks (the space and the GBK full-width space) from both ends, walking GBK
// characters so that a second byte is never taken for half a blank.
std::string TrimBlanks(const std::string& text);

// Trims the url and puts "http://" in front unless it begins with "http://" or "https://"
// (written in small letters).
void NormaliseUrl(std::string& url);

struct HttpTarget {
    std::string host;  // lower case
    std::string path;  // from the first "/" after the host, query included; "/" when none
    long port = 80;    // 0 when a colon is followed by no digits (the HTTP default)
};

// Host, path and port of a normalised url. No TLS is ever used: an https url is fetched over
// plain HTTP (its port comes out as 0, the HTTP default).
HttpTarget SplitHttpUrl(const std::string& url);

// True when needle occurs in text, ASCII letters compared without regard to case.
bool ContainsIgnoringCase(const std::string& text, const std::string& needle);

extern const char kAcceptLine[];
extern const char kFormContentType[];

// Appends to extraHeaders, in this order: the Accept, Referer and Accept-Language lines (each
// only when its name is not already there), then for POST with data the Content-Type and
// Content-Length lines, then the Cookie line (with a blank line after it) when there are
// cookies. url is the normalised url.
void AppendRequestHeaders(std::string& extraHeaders, const std::string& url, bool post,
                          const std::string& postData, const std::string& cookies);

}  // namespace jc
