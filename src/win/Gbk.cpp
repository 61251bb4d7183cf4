/*
 * Converts between GBK bytes and UTF-16, measuring with a first system call and filling with a
 * second. Lengths are explicit, so embedded zeros are converted like other characters.
 */
#include "win/Gbk.h"

#include <windows.h>

#include <utility>

namespace jc {

std::wstring Wide(const char* gbk, size_t length) {
    if (!gbk || length == 0) return {};
    int n = MultiByteToWideChar(kGbkCodePage, 0, gbk, static_cast<int>(length), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(kGbkCodePage, 0, gbk, static_cast<int>(length), &out[0], n);
    return out;
}

std::wstring Wide(const std::string& gbk) { return Wide(gbk.data(), gbk.size()); }

std::string Gbk(const wchar_t* wide, size_t length) {
    if (!wide || length == 0) return {};
    // With no flags and no default character given, characters GBK lacks are replaced silently;
    // GbkExactly is the way to notice.
    int n = WideCharToMultiByte(kGbkCodePage, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(kGbkCodePage, 0, wide, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return out;
}

std::string Gbk(const std::wstring& wide) { return Gbk(wide.data(), wide.size()); }

bool GbkExactly(const std::wstring& wide, std::string& out) {
    // The way back is the test: a default character or a best-fit look-alike does not return
    // to what it stood for.
    std::string gbk = Gbk(wide);
    // A character outside GBK may become "?", which comes back as "?" and so differs from the
    // original.
    if (Wide(gbk) != wide) {
        out.clear();
        return false;
    }
    out = std::move(gbk);
    return true;
}

}  // namespace jc
