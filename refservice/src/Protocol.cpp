/*
 * Recognises and builds the GBK texts exchanged with the client. Bytes of a main session go
 * through SplitSession, which cuts one read into messages, and ReportedIp takes the address out of
 * such a message. A submission is judged by its leading word and its closing word, searched for
 * its address and answered by kind, while VerdictReply and NoticeMessage put together outgoing
 * texts. The functions share only the constant word table behind W() and keep nothing between
 * calls.
 */
#include "Protocol.h"

#include "Text.h"

namespace jc::ref {

// The table is built on the first call; C++ initialises a local static once even when threads race
// for it. Later calls return the same object.
const Words& W() {
    static const Words words = [] {
        Words w;
        w.versionReport = ToGbk("版本验证版");
        w.reportIp = ToGbk("本取ip");
        w.reportArea = ToGbk("外网取归属地");
        w.reportEnd = ToGbk("省份");
        w.heartbeat = ToGbk("心跳");
        w.noticeAck = ToGbk("公告已接收取ip");
        w.ban = ToGbk("ip被封");
        w.current = ToGbk("版本为最新版本");
        w.forced = ToGbk("强制更新");
        w.optional = ToGbk("是否更新");
        w.notice = ToGbk("公告到来");
        // The Latin letters and the brace belong to the leading word and are compared byte for
        // byte, so altering them stops these submissions from being recognised.
        w.feedback = ToGbk("内容发聩dsadsadasdsadazcx{");
        w.programRequest = ToGbk("节目申请sdsandfkjasd{");
        w.programError = ToGbk("节目报错sdsandfkjasd{");
        w.submissionIpOpen = ToGbk("》ip(");
        w.submissionEnd = ToGbk("地址");
        w.feedbackDone = ToGbk("内容反馈成功");
        w.requestDone = ToGbk("申请节目成功");
        w.errorDone = ToGbk("节目报错成功");
        w.refused = ToGbk("ip禁止");
        w.defaultLocation = ToGbk("北京市");
        return w;
    }();
    return words;
}

// Update verdicts carry their fields between the markers the client cuts them out with:
// new version "版本"…"号", notes "内容"…"更新", download address "发布"…"地址". The version
// comes first so that notes mentioning a version cannot be taken for it.
static std::string UpdateReply(const std::string& keyword, const VerdictSetting& v) {
    // The fields are inserted unconverted, so they must already be GBK. Version "5" becomes
    // keyword, "版本5号", then the notes and the address in their markers.
    return keyword + ToGbk("版本") + v.version + ToGbk("号") + ToGbk("内容") + v.notes + ToGbk("更新") +
           ToGbk("发布") + v.url + ToGbk("地址");
}

// With openFlag "是", Current gives "版本为最新版本是否是开播".
std::string VerdictReply(const VerdictSetting& v) {
    switch (v.kind) {
        case Verdict::Current:
            return W().current + ToGbk("是否") + v.openFlag + ToGbk("开播");
        case Verdict::Optional:
            return UpdateReply(W().optional, v);
        case Verdict::Forced:
            return UpdateReply(W().forced, v);
        case Verdict::Ban:
            return ToGbk("您的") + W().ban;
        case Verdict::None:
            return std::string();
        case Verdict::Raw:
            return v.raw;
    }
    // Reached only when kind holds a value outside the enumerators.
    return std::string();
}

// Title, content and link are appended unconverted and must be GBK already. Each has its own
// opening and closing marker, so an empty text still leaves both markers in place.
std::string NoticeMessage(std::string_view title, std::string_view content, std::string_view link) {
    std::string m = W().notice;
    m += ToGbk("标sdasds");
    m += title;
    m += ToGbk("题dsadas");
    m += ToGbk("新eia");
    m += content;
    m += ToGbk("告sds");
    m += ToGbk("连sadsaa");
    m += link;
    m += ToGbk("接ewewaa");
    return m;
}

const char* Name(SessionKind k) {
    switch (k) {
        case SessionKind::VersionReport:
            return "version";
        case SessionKind::Heartbeat:
            return "heartbeat";
        case SessionKind::NoticeAck:
            return "ack";
        case SessionKind::Other:
            return "other";
    }
    return "other";
}

// at must not exceed data.size(), or substr throws, and it should be a character start, since the
// second byte of one character joined to the next could look like a known word.
static SessionKind KindAt(std::string_view data, size_t at) {
    std::string_view rest = data.substr(at);
    if (StartsWith(rest, W().versionReport)) return SessionKind::VersionReport;
    if (StartsWith(rest, W().noticeAck)) return SessionKind::NoticeAck;
    if (StartsWith(rest, W().heartbeat)) return SessionKind::Heartbeat;
    return SessionKind::Other;
}

// Each round takes at least one byte, so the loop ends. "心跳心跳ab" is cut at bytes 4 and 8 into two
// heartbeats and an Other piece "ab".
std::vector<SessionMessage> SplitSession(std::string_view data) {
    std::vector<SessionMessage> out;
    size_t at = 0;
    while (at < data.size()) {
        SessionKind kind = KindAt(data, at);
        size_t end = data.size();
        if (kind == SessionKind::VersionReport || kind == SessionKind::NoticeAck) {
            // The search begins behind the leading word. Without a closing word, end keeps its
            // initial value and the piece takes all the remaining data.
            size_t close =
                FindGbk(data, W().reportEnd,
                        at + (kind == SessionKind::VersionReport ? W().versionReport : W().noticeAck).size());
            if (close != std::string_view::npos) end = close + W().reportEnd.size();
        } else if (kind == SessionKind::Heartbeat) {
            end = at + W().heartbeat.size();
        } else {
            size_t i = at;
            while (i < data.size()) {
                // A byte from 0x80 up leads a two-byte character, so i stays on character starts.
                // In "ab心跳" the walk stops at 2 and the piece is "ab".
                i += static_cast<unsigned char>(data[i]) >= 0x80 ? 2 : 1;
                if (i < data.size() && KindAt(data, i) != SessionKind::Other) break;
            }
            // A lone lead byte at the end of the data carries i one past the size; the clamp keeps
            // end within the data.
            end = i < data.size() ? i : data.size();
        }
        out.push_back({kind, std::string(data.substr(at, end - at))});
        at = end;
    }
    return out;
}

std::string ReportedIp(std::string_view message) {
    size_t start;
    if (StartsWith(message, W().versionReport)) {
        start = FindGbk(message, W().reportIp);
        if (start == std::string_view::npos) return std::string();
        start += W().reportIp.size();
    } else if (StartsWith(message, W().noticeAck)) {
        start = W().noticeAck.size();
    } else {
        return std::string();
    }
    size_t end = FindGbk(message, W().reportArea, start);
    if (end == std::string_view::npos) return std::string();
    return std::string(message.substr(start, end - start));
}

const char* Name(SubmissionKind k) {
    switch (k) {
        case SubmissionKind::Feedback:
            return "feedback";
        case SubmissionKind::ProgramRequest:
            return "request";
        case SubmissionKind::ProgramError:
            return "error";
        case SubmissionKind::Other:
            return "other";
    }
    return "other";
}

// Only the beginning is compared, so a message whose leading word has not fully arrived is Other
// for now.
SubmissionKind ClassifySubmission(std::string_view message) {
    if (StartsWith(message, W().feedback)) return SubmissionKind::Feedback;
    if (StartsWith(message, W().programRequest)) return SubmissionKind::ProgramRequest;
    if (StartsWith(message, W().programError)) return SubmissionKind::ProgramError;
    return SubmissionKind::Other;
}

bool SubmissionComplete(std::string_view message) {
    if (ClassifySubmission(message) == SubmissionKind::Other) return false;
    const std::string& end = W().submissionEnd;
    // Keeps the unsigned subtraction below from wrapping round.
    if (message.size() < end.size()) return false;
    // The closing word must sit on a character start, which only a walk from the front tells.
    size_t at = message.size() - end.size();
    // The walk ends on at or one past it. With 30 bytes and a 4-byte closing word, at is 26;
    // reaching 27 means byte 26 is the second half of a character, so the match is refused.
    size_t i = 0;
    while (i < at) i += static_cast<unsigned char>(message[i]) >= 0x80 ? 2 : 1;
    return i == at && message.compare(at, end.size(), end) == 0;
}

std::string SubmittedIp(std::string_view message) {
    // The client writes "》ip(" ip ")" location "地址"; the content before it may hold
    // anything, so the last "》ip(" is the one the client wrote.
    size_t start = std::string_view::npos;
    for (size_t at = FindGbk(message, W().submissionIpOpen); at != std::string_view::npos;
         at = FindGbk(message, W().submissionIpOpen, at + W().submissionIpOpen.size()))
        start = at;
    if (start == std::string_view::npos) return std::string();
    start += W().submissionIpOpen.size();
    // A plain byte search is enough here: ')' is 0x29, and the second byte of a GBK character is
    // never below 0x40.
    size_t end = message.find(')', start);
    if (end == std::string_view::npos) return std::string();
    return std::string(message.substr(start, end - start));
}

std::string SubmissionAnswer(SubmissionKind k) {
    switch (k) {
        case SubmissionKind::Feedback:
            return W().feedbackDone;
        case SubmissionKind::ProgramRequest:
            return W().requestDone;
        case SubmissionKind::ProgramError:
            return W().errorDone;
        case SubmissionKind::Other:
            return std::string();
    }
    return std::string();
}

}  // namespace jc::ref
