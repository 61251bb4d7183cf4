// The tests write their texts in UTF-8 source; the client and the service speak GBK. G("版本")
// is the GBK bytes of a UTF-8 text. (The Windows suites are compiled with GBK literals and do
// not need it; the Linux suites do.)
#pragma once
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <gtest/gtest.h>

namespace jc::test {

inline std::string G(const std::string& utf8) {
#ifdef _WIN32
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    BOOL lost = FALSE;
    const int m = WideCharToMultiByte(936, 0, wide.data(), n, nullptr, 0, nullptr, &lost);
    std::string out(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(936, 0, wide.data(), n, out.data(), m, nullptr, &lost);
    if ((n == 0 && !utf8.empty()) || lost) ADD_FAILURE() << "not convertible to GBK: " << utf8;
    return out;
#else
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string in = utf8, out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) ADD_FAILURE() << "not convertible to GBK: " << utf8;
    out.resize(out.size() - outLeft);
    return out;
#endif
}

}  // namespace jc::test
