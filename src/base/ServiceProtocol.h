// The messages of the service session on port 52000 and of the settings window's submissions
// on port 5200, without any window: building the client's messages, reading the service's replies, the checks on addresses that come from
// the network, and the announcement window's place on the screen.
//
// Every text is GBK bytes. There is no framing on the wire: each data arrival of the TCP
// client is one message, read as text up to its first zero byte.
#pragma once
#include <string>

namespace jc {

// Client messages.
std::string VersionReportMessage(const std::string& version, const std::string& ip, const std::string& location);
std::string HeartbeatMessage();
std::string NoticeAcknowledgementMessage(const std::string& ip, const std::string& location);
// The settings window's submissions: feedback, and a program request or error report.
std::string FeedbackMessage(const std::string& name, const std::string& email, const std::string& content,
                            const std::string& ip, const std::string& location);
std::string ProgramMessage(bool request, const std::string& program, const std::string& email,
                           const std::string& extra, const std::string& ip, const std::string& location);

// The received bytes as text: everything before the first zero byte.
std::string MessageText(const std::string& bytes);

// The verdicts are tested in this order; the first that is found decides.
enum class Verdict { None, Ban, Current, ForcedUpdate, OptionalUpdate };

struct UpdateOffer {
    std::string notes, address, version;
};

struct Announcement {
    std::string content, title, link;
};

struct ServiceReply {
    Verdict verdict = Verdict::None;
    std::string broadcastOpenFlag;  // Verdict::Current only
    UpdateOffer update;             // the two update verdicts only
    bool hasAnnouncement = false;   // independent of the verdict
    Announcement announcement;
};

// Reads one message text (already cut at its first zero byte). Keywords are found anywhere,
// as exact byte sequences (whatever bytes come before them); fields are cut out with
// TextBetween's defaults.
ServiceReply ReadServiceReply(const std::string& text);

// Message-box texts of the two update verdicts.
std::string ForcedUpdateText(const UpdateOffer& offer);
std::string OptionalUpdateText(const UpdateOffer& offer);

// True for an absolute http:// or https:// URL with a host: the only addresses from the
// network that are handed to the shell (no paths, programs or other schemes).
bool IsWebUrl(const std::string& url);

// The announcement window (300 x 203) sits in the lower right corner with 30 pixels kept
// free at the bottom of the screen.
struct ScreenPoint {
    int x = 0, y = 0;
};
ScreenPoint NoticeWindowPlace(int screenWidth, int screenHeight, int dpi = 96);

}  // namespace jc
