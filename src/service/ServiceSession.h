// The service session of the main window's TCP client 客户1: the version report at start,
// the replies (verdicts and announcements), the heartbeat on 时钟3, the end of the program
// when the connection is lost or cannot be made.
#pragma once
#include <string>

#include "base/ServiceProtocol.h"

namespace jc {

class Form;

// The main window's controls that the session drives: the TCP client, the heartbeat timer and
// the label whose text is the version reported. The main window's table places them.
inline constexpr char kSessionClientControl[] = "客户1";
inline constexpr char kSessionHeartbeatTimer[] = "时钟3";
inline constexpr char kSessionVersionLabel[] = "标签_版本号";

// Wires 客户1's data arrival and disconnection and 时钟3's tick of mainWindow, and starts the
// version-report routine on a new thread; when no thread can be started, the session ends as
// a failed connection does. Called from the main window's created event; the window must live
// as long as the session.
void StartServiceSession(Form& mainWindow);

// Tests of the windows alone switch the session off (StartServiceSession then does nothing).
void EnableServiceSession(bool enabled);

// The reply handler: one data arrival of 客户1 (the bytes that had arrived).
void HandleServiceData(Form& mainWindow, const std::string& bytes);
// The disconnection handler.
void HandleServiceDisconnect(Form& mainWindow);

// What the session hands to the program and asks of it: one object, set before the session
// starts and kept for as long as it runs. Each operation has a default, so an implementation
// overrides only what it needs.
class SessionHooks {
public:
    virtual ~SessionHooks() = default;
    // The current verdict's open flag (the text between "是否" and "开播"), on the UI thread
    // before the category bars' routine starts. Default: dropped.
    virtual void StoreBroadcastOpenFlag(const std::string& flag);
    // An announcement, on the UI thread just before it is shown. Default: dropped.
    virtual void StoreAnnouncement(const Announcement& notice);
    // Shows an announcement (on the UI thread, before it is acknowledged). Default: nothing.
    virtual void ShowAnnouncement(const Announcement& notice);
    // What the current verdict and a declined optional update start on a new thread, or on the
    // UI thread after the current event when no thread can be started. Until the category bars
    // are built, the default only makes the main window visible and calls MainWindowShown.
    virtual void BuildCategoryBars(Form& mainWindow);
    // On the UI thread just before a verdict starts BuildCategoryBars: work that was filling
    // the wait for the verdict can stop. Default: nothing.
    virtual void CategoryBarsComing();
    // On the UI thread when the connection is lost, before its box: whatever is still bringing
    // windows up stops, so that the box comes up last, on top and with the keyboard. Default:
    // nothing.
    virtual void ConnectionLost();
    // Called by the default BuildCategoryBars on its thread, once the window is visible (e.g.
    // to skin it). Default: nothing.
    virtual void MainWindowShown(Form& mainWindow);
    // The public address; stores the location. Called on the version report's thread and on
    // the UI thread. Default: the web layer's QueryPublicIpLocation at the deployment's
    // IpLocationHost.
    virtual std::string LookUpIpLocation(std::string& location);
};

// nullptr: an object with every default.
void SetSessionHooks(SessionHooks* hooks);

// Opens an address that came from the network in the default browser, but only when it is
// an http:// or https:// URL; anything else is not handed to the shell. True when opened.
bool OpenWebAddress(const std::string& url);

}  // namespace jc
