// The service session of the main window's TCP client 客户1: the version report at start,
// the replies (verdicts and announcements), the heartbeat on 时钟3, the end of the program
// when the connection is lost or cannot be made.
#pragma once
#include <functional>
#include <string>

namespace jc {

class Form;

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

// What the current verdict and a declined optional update start on a new thread. Until the
// category bars are built, the routine only makes the main window visible and then calls
// the hook set here (e.g. to skin the window). Both run on that new thread, or on the UI
// thread after the current event when no thread can be started.
void SetMainWindowShownHook(std::function<void(Form& mainWindow)> hook);
// Replaces that whole routine (for the category bars' builder). Empty: the one above.
void SetCategoryBarsRoutine(std::function<void(Form& mainWindow)> routine);

// The public address and location lookup used by the session; returns the address and
// stores the location. Empty: the web layer's QueryPublicIpLocation.
using IpLocationLookup = std::function<std::string(std::string& location)>;
void SetIpLocationLookup(IpLocationLookup lookup);

// Opens an address that came from the network in the default browser, but only when it is
// an http:// or https:// URL; anything else is not handed to the shell. True when opened.
bool OpenWebAddress(const std::string& url);

}  // namespace jc
