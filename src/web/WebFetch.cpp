/*
 * Carries out one HTTP exchange over WinInet, blocking the caller, and converts the body to GBK on
 * request. 网页_访问 puts the url in order and splits it, opens session, connection and request in
 * turn, completes the header block, sends, reads until the data ends and passes the bytes to
 * DecodeWebBody. Message boxes go through the seam inside Toolkit::RunOnUi, with an owner picked
 * from the visible top-level windows. Handles, buffers and window lists are local to a call, so
 * calls share no state here.
 */
#include "web/WebFetch.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>

#include "shell/MessageBoxStyles.h"
#include "shell/Toolkit.h"
#include "web/WebUrl.h"
#include "win/Gbk.h"
#include "win/Seam.h"

namespace jc {

namespace {

constexpr char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr char kBadMethodText[] = "【网页_访问】命令的第二个【访问方式】参数有误,请返回修改";
constexpr DWORD kReadChunk = 1024;
constexpr DWORD kRawHeaderBuffer = 2048;

// Closes the WinInet handles that were opened, newest first: request, connection, session.
struct InternetHandles {
    // Null means not opened, so an early return at any stage closes just what exists by then.
    HINTERNET session = nullptr, connection = nullptr, request = nullptr;
    InternetHandles() = default;
    // A copy would close the same handles a second time.
    InternetHandles(const InternetHandles&) = delete;
    InternetHandles& operator=(const InternetHandles&) = delete;
    ~InternetHandles() { Close(); }
    void Close() {
        // Children go before the handles they were made from. Setting each to null lets Close run
        // twice: once by hand after the read, once from the destructor.
        for (HINTERNET* h : {&request, &connection, &session}) {
            if (*h) InternetCloseHandle(*h);
            *h = nullptr;
        }
    }
};

// The bytes up to the first zero byte.
std::string UpToZero(const char* p, size_t n) { return std::string(p, std::find(p, p + n, '\0')); }

// The first call only measures and the second fills. The length is passed explicitly, so no
// terminating zero is counted in n or left in the result.
std::wstring DecodeCodePage(const std::string& text, UINT codePage) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &w[0], n);
    return w;
}

// Traditional characters to simplified ones with the Chinese (PRC) locale's mapping. Where the
// platform lacks the mapping the text stays as it is.
std::wstring ToSimplified(const std::wstring& w) {
    // LCMapStringW rejects a zero length, so empty text returns before it.
    if (w.empty()) return w;
    const LCID prc = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);
    int n = LCMapStringW(prc, LCMAP_SIMPLIFIED_CHINESE, w.data(), static_cast<int>(w.size()), nullptr, 0);
    if (n <= 0) return w;
    std::wstring out(static_cast<size_t>(n), L'\0');
    n = LCMapStringW(prc, LCMAP_SIMPLIFIED_CHINESE, w.data(), static_cast<int>(w.size()), &out[0], n);
    if (n <= 0) return w;
    // The second call reports what it really wrote; the string is cut to that.
    out.resize(static_cast<size_t>(n));
    return out;
}

WebBytes ToBytes(const std::string& s) { return WebBytes(s.begin(), s.end()); }

// EnumWindows callback. list is the address of the vector in FindOwnTopWindow, which outlives the
// enumeration because EnumWindows returns only after the last callback.
BOOL CALLBACK CollectTopWindow(HWND hwnd, LPARAM list) {
    if (IsWindowVisible(hwnd)) {
        TopWindowRecord r;
        r.hwnd = hwnd;
        DWORD pid = 0;
        r.threadId = GetWindowThreadProcessId(hwnd, &pid);
        r.processId = pid;
        wchar_t text[256];
        int n = GetWindowTextW(hwnd, text, 256);
        // Up to 255 UTF-16 units can become 510 GBK bytes, so the byte limit is applied again
        // after the conversion.
        r.title = Gbk(text, n > 0 ? static_cast<size_t>(n) : 0);
        if (r.title.size() > 255) r.title.resize(255);
        n = GetClassNameW(hwnd, text, 50);
        r.className = Gbk(text, n > 0 ? static_cast<size_t>(n) : 0);
        if (r.className.size() > 49) r.className.resize(49);
        reinterpret_cast<std::vector<TopWindowRecord>*>(list)->push_back(r);
    }
    // TRUE keeps the enumeration going, after hidden windows as well.
    return TRUE;
}

}  // namespace

// Unconverted bodies come back whole, zero bytes included. The two converting modes treat the body
// as text and cut it at the first zero byte, before and after the conversion.
WebBytes DecodeWebBody(const WebBytes& body, int decodingMode) {
    if (decodingMode != kWebUtf8ToGbk && decodingMode != kWebBig5ToGbk) return body;
    const std::string text = UpToZero(reinterpret_cast<const char*>(body.data()), body.size());
    std::string gbk;
    if (decodingMode == kWebUtf8ToGbk) {
        gbk = Gbk(DecodeCodePage(text, CP_UTF8));
    } else {
        // Code page 950 is Big5. The mapping to simplified characters works on UTF-16, so it has
        // to sit between the two code page conversions.
        gbk = Gbk(ToSimplified(DecodeCodePage(text, 950)));
    }
    return ToBytes(UpToZero(gbk.data(), gbk.size()));
}

WebBytes 网页_访问(std::string& url, int 访问方式, std::string* extraHeaders, const std::string& postData,
                   const std::string& cookies, int decodingMode, std::string* responseHeaders) {
    // Comes before the check of 访问方式, so the caller's url is normalised even when the call is then
    // refused.
    NormaliseUrl(url);
    if (访问方式 != 0 && 访问方式 != 1) {
        OwnedMessageBox(kBadMethodText, kBoxOk);
        return {};
    }
    const bool post = 访问方式 == 1;
    const HttpTarget target = SplitHttpUrl(url);
    // SplitHttpUrl reports an oversized port as 65536. INTERNET_PORT has 16 bits, so the cast
    // below would turn that into 0, the default port.
    if (target.port < 0 || target.port > 65535) return {};

    InternetHandles h;
    // No proxy is used. Without the async flag the WinInet calls below block until they are done.
    h.session = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!h.session) return {};
    h.connection = InternetConnectA(h.session, target.host.c_str(), static_cast<INTERNET_PORT>(target.port), nullptr,
                                    nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!h.connection) return {};
    // INTERNET_FLAG_RELOAD fetches from the server instead of the WinInet cache.
    h.request = HttpOpenRequestA(h.connection, post ? "POST" : "GET", target.path.c_str(), "HTTP/1.1", nullptr,
                                 nullptr, INTERNET_FLAG_RELOAD, 0);
    if (!h.request) return {};

    std::string ownHeaders;
    std::string& headers = extraHeaders ? *extraHeaders : ownHeaders;
    AppendRequestHeaders(headers, url, post, postData, cookies);

    // The outcome of the send is not examined: a failed send shows up as an empty body.
    HttpSendRequestA(h.request, headers.empty() ? nullptr : headers.data(), static_cast<DWORD>(headers.size()),
                     post && !postData.empty() ? const_cast<char*>(postData.data()) : nullptr,
                     post ? static_cast<DWORD>(postData.size()) : 0);

    WebBytes body;
    char chunk[kReadChunk];
    for (;;) {
        // A call on the UI thread keeps the windows responsive while the body comes in.
        Toolkit::ProcessEvents();
        DWORD got = 0;
        // A successful read of 0 bytes marks the end of the data. A 2500-byte body could come as
        // 1024, 1024 and 452 bytes, then 0.
        if (!InternetReadFile(h.request, chunk, kReadChunk, &got) || got == 0) break;
        body.insert(body.end(), chunk, chunk + got);
    }

    std::string raw(kRawHeaderBuffer, ' ');
    DWORD rawLength = kRawHeaderBuffer;
    // Must run while the request is open. rawLength goes in as the buffer size and comes back as
    // the header length without the terminator; when the query fails, the caller receives 2048
    // spaces.
    if (HttpQueryInfoA(h.request, HTTP_QUERY_RAW_HEADERS_CRLF, &raw[0], &rawLength, nullptr)) {
        raw.resize(std::min<DWORD>(rawLength, kRawHeaderBuffer));
    } else {
        raw.assign(kRawHeaderBuffer, ' ');  // headers that do not fit are not returned
    }
    if (responseHeaders) *responseHeaders = raw;

    h.Close();
    return DecodeWebBody(body, decodingMode);
}

int OwnedMessageBox(const std::string& text, int style, const std::string& caption, HWND owner) {
    HWND ownerWindow = owner ? owner : FindOwnTopWindow(GetCurrentProcessId());
    const std::string shownCaption = caption.empty() ? std::string("友情提醒") : caption;
    int answer = 0;
    // The lambda captures locals by reference and answer is read right afterwards, so this relies
    // on RunOnUi returning only once the lambda has run.
    Toolkit::RunOnUi([&] {
        answer = CurrentSeam().ShowMessageBox(ownerWindow, text, shownCaption, static_cast<unsigned>(style));
    });
    // IDOK (1) becomes 0, IDCANCEL (2) becomes 1, IDYES (6) becomes 5.
    return answer - 1;
}

HWND FindOwnTopWindow(unsigned long processId) {
    std::vector<TopWindowRecord> records;
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&records));
    for (const TopWindowRecord& r : records)
        if (r.processId == processId) return r.hwnd;
    return nullptr;
}

}  // namespace jc
