// The program's side of the service session: the open flag and the announcement go into the
// program-wide state, and the verdict fills the main window with the category bars.
#pragma once
#include "service/ServiceSession.h"

namespace jc {

class AppSessionHooks : public SessionHooks {
public:
    void StoreBroadcastOpenFlag(const std::string& flag) override;
    void StoreAnnouncement(const Announcement& notice) override;
    // The announcement window, replacing one still open.
    void ShowAnnouncement(const Announcement& notice) override;
    void MainWindowShown(Form& mainWindow) override;
    // The category bars' set-up stops (and one under way finishes its step) before the box.
    void ConnectionLost() override;
    // The category bars and the panes (CategoryBars.h), on the session's worker thread.
    void BuildCategoryBars(Form& mainWindow) override;
    // The set-up ahead stops: the verdict's own set-up shows the window as soon as it can.
    void CategoryBarsComing() override;
};

// The one object the main window hands to the session.
AppSessionHooks& TheAppSessionHooks();

}  // namespace jc
