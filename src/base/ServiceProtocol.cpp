/*
 * Builds the messages the client sends and picks apart the replies it receives, both as GBK bytes
 * in which fixed marker texts separate the fields. Replies are classified by keyword first, and
 * the fields that belong to the verdict are then cut out between their markers. The update texts,
 * the link check and the notice placement work on plain values, so nothing here touches the
 * network or a window. No state is kept between calls, and the marker bytes must match what the
 * service sends and expects.
 */
#include "base/ServiceProtocol.h"

#include <cstring>

#include "base/DpiScale.h"
#include "base/TextBetween.h"

// The protocol's texts are written as GBK bytes: this file also builds without the GBK literal
// flag (natively on Linux).
namespace jc {

namespace {

// Client messages.
const char kReportHead[] = "\xb0\xe6\xb1\xbe\xd1\xe9\xd6\xa4\xb0\xe6";                    // 版本验证版
const char kReportIp[] = "\xb1\xbe\xc8\xa1ip";                                            // 本取ip
const char kLocationHead[] = "\xcd\xe2\xcd\xf8\xc8\xa1\xb9\xe9\xca\xf4\xb5\xd8";          // 外网取归属地
const char kProvince[] = "\xca\xa1\xb7\xdd";                                              // 省份
const char kHeartbeat[] = "\xd0\xc4\xcc\xf8";                                             // 心跳
const char kAckHead[] = "\xb9\xab\xb8\xe6\xd2\xd1\xbd\xd3\xca\xd5\xc8\xa1ip";             // 公告已接收取ip
// The settings window's submissions.
const char kFeedbackHead[] = "\xc4\xda\xc8\xdd\xb7\xa2\xf1\xf9" "dsadsadasdsadazcx{";  // 内容发聩dsadsadasdsadazcx{
const char kRequestHead[] = "\xbd\xda\xc4\xbf\xc9\xea\xc7\xeb" "sdsandfkjasd{";        // 节目申请sdsandfkjasd{
const char kErrorReportHead[] = "\xbd\xda\xc4\xbf\xb1\xa8\xb4\xed" "sdsandfkjasd{";    // 节目报错sdsandfkjasd{
const char kEmailHead[] = "}<";
const char kTextHead[] = ">\xa1\xb6";                                                  // >《
const char kSubmissionIp[] = "\xa1\xb7ip(";                                            // 》ip(
const char kAddress[] = "\xb5\xd8\xd6\xb7";                                             // 地址

// Keywords of the service's messages.
const char kBan[] = "ip\xb1\xbb\xb7\xe2";                                                 // ip被封
const char kCurrent[] = "\xb0\xe6\xb1\xbe\xce\xaa\xd7\xee\xd0\xc2\xb0\xe6\xb1\xbe";       // 版本为最新版本
const char kForced[] = "\xc7\xbf\xd6\xc6\xb8\xfc\xd0\xc2";                                // 强制更新
const char kOptional[] = "\xca\xc7\xb7\xf1\xb8\xfc\xd0\xc2";                              // 是否更新
const char kAnnouncement[] = "\xb9\xab\xb8\xe6\xb5\xbd\xc0\xb4";                          // 公告到来

// Field markers.
const char kFlagStart[] = "\xca\xc7\xb7\xf1";     // 是否
const char kFlagEnd[] = "\xbf\xaa\xb2\xa5";       // 开播
const char kNotesStart[] = "\xc4\xda\xc8\xdd";    // 内容
const char kNotesEnd[] = "\xb8\xfc\xd0\xc2";      // 更新
const char kAddressStart[] = "\xb7\xa2\xb2\xbc";  // 发布
const char kAddressEnd[] = "\xb5\xd8\xd6\xb7";    // 地址
const char kVersionStart[] = "\xb0\xe6\xb1\xbe";  // 版本
const char kVersionEnd[] = "\xba\xc5";            // 号
// The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
// "e" would be read as part of the \xc2 escape. Keep the split where a marker's ASCII tail starts
// with a to f or a digit.
const char kContentStart[] = "\xd0\xc2" "eia";    // 新eia
const char kContentEnd[] = "\xb8\xe6" "sds";      // 告sds
const char kTitleStart[] = "\xb1\xea" "sdasds";   // 标sdasds
const char kTitleEnd[] = "\xcc\xe2" "dsadas";     // 题dsadas
const char kLinkStart[] = "\xc1\xac" "sadsaa";    // 连sadsaa
const char kLinkEnd[] = "\xbd\xd3" "ewewaa";      // 接ewewaa

// Message-box texts.
const char kForcedHead[] = "\xb7\xa2\xcf\xd6\xd7\xee\xd0\xc2\xb0\xe6\xb1\xbe\xa3\xba";      // 发现最新版本：
const char kOptionalHead[] = "\xb7\xa2\xcf\xd6\xd7\xee\xd0\xc2\xb0\xe6\xb1\xbe \xa3\xba";   // 发现最新版本 ：
const char kOptionalAsk[] = "\xca\xc7\xb7\xf1\xc7\xb0\xcd\xf9\xb8\xfc\xd0\xc2";             // 是否前往更新

// A keyword is an exact byte sequence wherever it lies: the service's replies are not always
// well-formed GBK, and a stray lead byte in front of a keyword must not hide it.
bool Contains(const std::string& text, const char* keyword) { return text.find(keyword) != std::string::npos; }

UpdateOffer ReadUpdateOffer(const std::string& text) {
    UpdateOffer o;
    o.notes = TextBetween(text, std::string(kNotesStart), std::string(kNotesEnd));
    o.address = TextBetween(text, std::string(kAddressStart), std::string(kAddressEnd));
    o.version = TextBetween(text, std::string(kVersionStart), std::string(kVersionEnd));
    return o;
}

// The prefix must be given in lower case, since only the letters of s are folded.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string VersionReportMessage(const std::string& version, const std::string& ip, const std::string& location) {
    return kReportHead + version + kReportIp + ip + kLocationHead + location + kProvince;
}

std::string HeartbeatMessage() { return kHeartbeat; }

std::string NoticeAcknowledgementMessage(const std::string& ip, const std::string& location) {
    return kAckHead + ip + kLocationHead + location + kProvince;
}

// The fields go in as they are, in the order name, address, content, ip, location. With name "A",
// address "b@c" and content "hi" the middle reads A}<b@c>《hi》ip( and then come the ip, ")", the
// location and 地址.
std::string FeedbackMessage(const std::string& name, const std::string& email, const std::string& content,
                            const std::string& ip, const std::string& location) {
    return kFeedbackHead + name + kEmailHead + email + kTextHead + content + kSubmissionIp + ip + ")" + location +
           kAddress;
}

std::string ProgramMessage(bool request, const std::string& program, const std::string& email,
                           const std::string& extra, const std::string& ip, const std::string& location) {
    // The flag changes only the head; the rest has the same layout as a feedback message. The
    // parentheses matter: without them the fields would be joined to the error-report head alone,
    // and a request would go out as a bare head.
    return (request ? kRequestHead : kErrorReportHead) + program + kEmailHead + email + kTextHead + extra +
           kSubmissionIp + ip + ")" + location + kAddress;
}

// Going through c_str() cuts the text at the first zero byte. The submission forms compare the
// whole answer with fixed texts, so a trailing terminator left in would make each comparison fail.
std::string MessageText(const std::string& bytes) { return std::string(bytes.c_str()); }

// The verdict tests form one chain, so the first keyword found wins: a reply holding both the ban
// and the up-to-date keyword is a ban, and its broadcast flag is not read. With no keyword found,
// the verdict keeps the value ServiceReply starts with.
ServiceReply ReadServiceReply(const std::string& text) {
    ServiceReply r;
    if (Contains(text, kBan)) {
        r.verdict = Verdict::Ban;
    } else if (Contains(text, kCurrent)) {
        r.verdict = Verdict::Current;
        r.broadcastOpenFlag = TextBetween(text, std::string(kFlagStart), std::string(kFlagEnd));
    } else if (Contains(text, kForced)) {
        r.verdict = Verdict::ForcedUpdate;
        r.update = ReadUpdateOffer(text);
    } else if (Contains(text, kOptional)) {
        r.verdict = Verdict::OptionalUpdate;
        r.update = ReadUpdateOffer(text);
    }
    // Tested apart from the chain, because an announcement may come in the same reply as a verdict
    // or on its own.
    if (Contains(text, kAnnouncement)) {
        r.hasAnnouncement = true;
        r.announcement.content = TextBetween(text, std::string(kContentStart), std::string(kContentEnd));
        r.announcement.title = TextBetween(text, std::string(kTitleStart), std::string(kTitleEnd));
        r.announcement.link = TextBetween(text, std::string(kLinkStart), std::string(kLinkEnd));
    }
    return r;
}

std::string ForcedUpdateText(const UpdateOffer& offer) {
    return kForcedHead + offer.version + "\r\n\r\n" + offer.notes;
}

std::string OptionalUpdateText(const UpdateOffer& offer) {
    return kOptionalHead + offer.version + kOptionalAsk + "\r\n\r\n" + offer.notes;
}

// Accepts http and https links in any letter case, provided that something that can begin a host
// follows the slashes. This checks the form alone; whether the host exists is not looked up.
bool IsWebUrl(const std::string& url) {
    size_t hostAt;
    if (StartsWithNoCase(url, "http://")) {
        hostAt = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        hostAt = 8;
    } else {
        return false;
    }
    if (hostAt >= url.size() || url[hostAt] == '/' || url[hostAt] == '?' || url[hostAt] == '#' ||
        url[hostAt] == ':' || url[hostAt] == '@') {
        return false;
    }
    // Blanks, control bytes and quotes would let the text step out of the browser's quoted
    // argument when the shell starts it.
    for (char ch : url) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
        // in the comparison below; the cast keeps them acceptable.
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '"') return false;
    }
    return true;
}

// The result is the top-left corner that leaves 300 by 233 design units up to the screen's right
// and bottom edges. On a 1920x1080 screen this gives (1620, 847) at 96 DPI; at 144 DPI the lengths
// become 450 and 350 (349.5 rounded up), giving (1470, 730). The screen size must be in real
// pixels, since only the lengths are scaled.
ScreenPoint NoticeWindowPlace(int screenWidth, int screenHeight, int dpi) {
    return {screenWidth - ScaleToDpi(300, dpi), screenHeight - ScaleToDpi(233, dpi)};
}

}  // namespace jc
