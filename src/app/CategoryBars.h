// The viewer's screen: the two category bars over the main window's top, each button mapped to
// a page of a browser pane, a tab or one of the other windows, and the reactions that keep the
// loading cover and the two masks in step with the panes.
#pragma once
#include <string>

namespace jc {

class Form;

// Fills the main window once the service has confirmed the version (on the session's worker
// thread; the bars carry their own changes over to the window's thread). Shows the window,
// silences the panes' navigation click for this process, skins the window, tips the logo,
// fills both bars, asks for the live page and paints it all at once (each bar drawn once)
// before the page's load goes on. A later run (another current verdict, a declined
// update) attaches both bars afresh: one subclass, five buttons, one tooltip window each.
// Runs wait for each other: one set-up at a time.
void BuildCategoryBars(Form& mainWindow);

// Called once the main window is made (UI thread): while the client waits for the verdict the
// hidden window is skinned and both bars filled and drawn, a step per event, so that the
// verdict's set-up has only to show it. Nothing of it shows before the verdict.
void SetUpCategoryBarsAhead(Form& mainWindow);
// A verdict's set-up is on its way (UI thread): no further step ahead starts.
void StopCategoryBarSetUpAhead();

// Starts decoding the ten button pictures on a worker (at program start, GDI+ started): the
// bars' first paint takes them instead of decoding them on the UI thread.
void DecodeCategoryBarPicturesAhead();

// Called on the UI thread when the program is about to end with a box of its own: no set-up
// makes any further change to the windows, and one under way has stopped when this returns
// (its calls to the UI thread are served meanwhile), so that nothing comes up over the box.
void StopCategoryBarSetUps();
// Set-ups run again (at program start).
void AllowCategoryBarSetUps();

// Wires the tab change and the two panes' document-complete reports (at window creation).
void WireCategoryPanes(Form& mainWindow);

// The click handlers the bars call with the 1-based button index (on the UI thread).
void __stdcall OnCategoryBar1Click(int index);
void __stdcall OnCategoryBar2Click(int index);
void OnTabChanged(Form& mainWindow);
void OnLivePaneLoaded(Form& mainWindow);
void OnPlayerPaneLoaded(Form& mainWindow);

// The page addresses: the live page on the partner's server, the rest on the vendor's.
std::string LivePageUrl();
std::string VendorPageUrl(const std::string& path);

// The caption of bar 2's second button for the service's open flag: "十八禁片" for "是",
// "未开播" for anything else (the flag is "否", or empty after a declined optional update).
std::string SecondButtonCaption(const std::string& broadcastOpenFlag);

}  // namespace jc
