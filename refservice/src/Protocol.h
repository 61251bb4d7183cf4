// The messages of the client's service protocol as the service sees them: plain GBK texts
// without framing, recognised by their leading words and cut apart by their closing words.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace jc::ref {

// The fixed texts, GBK bytes.
struct Words {
    // client -> service, main session
    std::string versionReport;  // "版本验证版"
    std::string reportIp;       // "本取ip"
    std::string reportArea;     // "外网取归属地"
    std::string reportEnd;      // "省份"
    std::string heartbeat;      // "心跳"
    std::string noticeAck;      // "公告已接收取ip"
    // service -> client, main session
    std::string ban, current, forced, optional, notice;
    // client -> service, submissions
    std::string feedback, programRequest, programError, submissionIpOpen, submissionEnd;
    // service -> client, submissions
    std::string feedbackDone, requestDone, errorDone, refused;
    std::string defaultLocation;  // "北京市"
};
const Words& W();

enum class Verdict { Current, Optional, Forced, Ban, None, Raw };

struct VerdictSetting {
    Verdict kind = Verdict::Current;
    std::string openFlag;             // Current: GBK "是" or "否" (any bytes)
    std::string version, notes, url;  // Optional, Forced
    std::string raw;                  // Raw: sent as given
};

// The reply to one version report; empty for Verdict::None.
std::string VerdictReply(const VerdictSetting& v);
// The announcement push carrying the three texts between their markers.
std::string NoticeMessage(std::string_view title, std::string_view content, std::string_view link);

enum class SessionKind { VersionReport, Heartbeat, NoticeAck, Other };
const char* Name(SessionKind k);

struct SessionMessage {
    SessionKind kind;
    std::string bytes;
};
// Cuts what one read delivered into messages. A version report and an acknowledgement run
// to their closing "省份" (or to the end of the data), a heartbeat is its two characters,
// and anything else runs to the next place where a known message begins. The pieces, put
// back together, are the data exactly.
std::vector<SessionMessage> SplitSession(std::string_view data);
// The address the client put into a version report or an acknowledgement; empty if none.
std::string ReportedIp(std::string_view message);

enum class SubmissionKind { Feedback, ProgramRequest, ProgramError, Other };
const char* Name(SubmissionKind k);
SubmissionKind ClassifySubmission(std::string_view message);
// A submission is complete once it starts with a known leading word and ends with its
// closing "地址" at a character start.
bool SubmissionComplete(std::string_view message);
// The address inside "ip(" ... ")"; empty if none.
std::string SubmittedIp(std::string_view message);
// The answer for a submission of this kind; empty for Other.
std::string SubmissionAnswer(SubmissionKind k);

}  // namespace jc::ref
