// The one place where the system's GBK texts meet UTF-16. Code page 936 is named
// explicitly: CP_ACP would follow the machine's locale and garble every text elsewhere.
#pragma once
#include <string>

namespace jc {

constexpr unsigned kGbkCodePage = 936;

std::wstring Wide(const std::string& gbk);
std::wstring Wide(const char* gbk, size_t length);
std::string Gbk(const std::wstring& wide);
std::string Gbk(const wchar_t* wide, size_t length);
// The GBK form of a text only when it keeps every character: a character GBK lacks would come
// out as '?' (or a look-alike), which names another file. False, and out empty, when it cannot.
bool GbkExactly(const std::wstring& wide, std::string& out);

}  // namespace jc
