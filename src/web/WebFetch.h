// HTTP GET or POST over WinInet, returning the body bytes (optionally converted to GBK); the
// message box that reports a bad call, with the program's own top-level window as its owner.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jc {

using WebBytes = std::vector<uint8_t>;

// Decoding modes of the body.
enum WebDecoding { kWebRaw = 0, kWebUtf8ToGbk = 1, kWebBig5ToGbk = 2 };

// url: normalised in place (trimmed; "http://" put in front when no scheme is written).
// 访问方式: 0 GET, 1 POST; any other value shows a message box and returns empty bytes.
// extraHeaders: header lines ending "\r\n"; the routine appends its own lines to the variable
//   (nullptr: none).
// decodingMode: see WebDecoding; any other value gives the bytes as read.
// responseHeaders: receives the raw response headers (nullptr: not wanted).
// Blocks until the whole body is read, handling the calling thread's waiting window messages
// between reads. Empty bytes on any failure.
WebBytes 网页_访问(std::string& url, int 访问方式 = 0, std::string* extraHeaders = nullptr,
                   const std::string& postData = std::string(), const std::string& cookies = std::string(),
                   int decodingMode = kWebRaw, std::string* responseHeaders = nullptr);

// The same routine under an ASCII name.
inline WebBytes WebFetch(std::string& url, int method = 0, std::string* extraHeaders = nullptr,
                         const std::string& postData = std::string(), const std::string& cookies = std::string(),
                         int decodingMode = kWebRaw, std::string* responseHeaders = nullptr) {
    return 网页_访问(url, method, extraHeaders, postData, cookies, decodingMode, responseHeaders);
}

// The body conversion of decoding modes 1 and 2 (other modes: the bytes as they are).
WebBytes DecodeWebBody(const WebBytes& body, int decodingMode);

// A message box owned by owner (nullptr: the program's own top-level window, found with
// FindOwnTopWindow), shown through the seam. An empty caption gives "友情提醒". Returns the
// button pressed counted from 0 (the Windows answer minus 1).
int OwnedMessageBox(const std::string& text, int style, const std::string& caption = "友情提醒",
                    HWND owner = nullptr);

// One visible top-level window, as the owner-window lookup collects them.
struct TopWindowRecord {
    HWND hwnd = nullptr;
    unsigned long processId = 0;
    unsigned long threadId = 0;
    std::string title;      // GBK, at most 255 bytes
    std::string className;  // at most 49 bytes
};

// The first visible top-level window, in the system's top-to-bottom order, that belongs to
// the process; nullptr when there is none. Each call collects the visible top-level windows
// into a list of its own, so lookups on several threads do not wait for one another.
HWND FindOwnTopWindow(unsigned long processId);

}  // namespace jc
