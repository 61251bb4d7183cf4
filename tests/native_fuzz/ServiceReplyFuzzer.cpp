// libFuzzer entry (scripts/fuzz): any bytes as one arrival of the service session. The reply
// chain's recognisers must pick the verdict of the first keyword in their order, and every field
// (broadcast flag, update offer, announcement) must be what the marker model cuts out of the
// same text, present only with its own keyword.
#ifdef JC_LIBFUZZER
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "TextBetweenOracle.h"
#include "base/ServiceProtocol.h"

namespace {

using jc::test::ModelTextBetween;

// The keywords and markers as GBK bytes, written out here rather than taken from the code under test.
const std::string kBan = "ip\xb1\xbb\xb7\xe2";                                         // ip被封
const std::string kCurrent = "\xb0\xe6\xb1\xbe\xce\xaa\xd7\xee\xd0\xc2\xb0\xe6\xb1\xbe";  // 版本为最新版本
const std::string kForced = "\xc7\xbf\xd6\xc6\xb8\xfc\xd0\xc2";                         // 强制更新
const std::string kOptional = "\xca\xc7\xb7\xf1\xb8\xfc\xd0\xc2";                       // 是否更新
const std::string kAnnouncement = "\xb9\xab\xb8\xe6\xb5\xbd\xc0\xb4";                   // 公告到来

bool Has(const std::string& text, const std::string& keyword) { return text.find(keyword) != std::string::npos; }

bool HasUnsafeByte(const std::string& s) {
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '"') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = jc::MessageText(bytes);
    JC_FUZZ_CHECK(text.find('\0') == std::string::npos);
    JC_FUZZ_CHECK(bytes.compare(0, text.size(), text) == 0);
    JC_FUZZ_CHECK(text.size() == bytes.size() || bytes[text.size()] == '\0');

    const jc::ServiceReply r = jc::ReadServiceReply(text);
    using V = jc::Verdict;
    const V expected = Has(text, kBan)        ? V::Ban
                       : Has(text, kCurrent)  ? V::Current
                       : Has(text, kForced)   ? V::ForcedUpdate
                       : Has(text, kOptional) ? V::OptionalUpdate
                                              : V::None;
    JC_FUZZ_CHECK(r.verdict == expected);

    const std::string flag = ModelTextBetween(text, "\xca\xc7\xb7\xf1", "\xbf\xaa\xb2\xa5", 0, false);  // 是否 … 开播
    JC_FUZZ_CHECK(r.broadcastOpenFlag == (expected == V::Current ? flag : std::string()));

    const bool update = expected == V::ForcedUpdate || expected == V::OptionalUpdate;
    auto field = [&](const char* start, const char* end, bool present) {
        return present ? ModelTextBetween(text, start, end, 0, false) : std::string();
    };
    JC_FUZZ_CHECK(r.update.notes == field("\xc4\xda\xc8\xdd", "\xb8\xfc\xd0\xc2", update));    // 内容 … 更新
    JC_FUZZ_CHECK(r.update.address == field("\xb7\xa2\xb2\xbc", "\xb5\xd8\xd6\xb7", update));  // 发布 … 地址
    JC_FUZZ_CHECK(r.update.version == field("\xb0\xe6\xb1\xbe", "\xba\xc5", update));          // 版本 … 号

    const bool announced = Has(text, kAnnouncement);
    JC_FUZZ_CHECK(r.hasAnnouncement == announced);
    JC_FUZZ_CHECK(r.announcement.content == field("\xd0\xc2" "eia", "\xb8\xe6" "sds", announced));
    JC_FUZZ_CHECK(r.announcement.title == field("\xb1\xea" "sdasds", "\xcc\xe2" "dsadas", announced));
    JC_FUZZ_CHECK(r.announcement.link == field("\xc1\xac" "sadsaa", "\xbd\xd3" "ewewaa", announced));

    // The update boxes carry the offer's version and notes whole.
    const std::string forced = jc::ForcedUpdateText(r.update), optional = jc::OptionalUpdateText(r.update);
    const std::string tail = "\r\n\r\n" + r.update.notes;
    JC_FUZZ_CHECK(forced.size() >= tail.size() && forced.compare(forced.size() - tail.size(), tail.size(), tail) == 0);
    JC_FUZZ_CHECK(optional.size() >= tail.size() && optional.compare(optional.size() - tail.size(), tail.size(), tail) == 0);
    JC_FUZZ_CHECK(forced.find(r.update.version) != std::string::npos);

    // Only a plain web address from the network reaches the shell.
    for (const std::string* url : {&r.announcement.link, &r.update.address, &text}) {
        if (!jc::IsWebUrl(*url)) continue;
        std::string head = url->substr(0, 8);
        for (char& c : head)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        JC_FUZZ_CHECK(head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0);
        JC_FUZZ_CHECK(!HasUnsafeByte(*url));
    }
    return 0;
}
#endif
