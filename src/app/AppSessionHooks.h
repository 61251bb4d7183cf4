// The program's side of the service session: the open flag and the announcement go into the
// program-wide state, and the main window is skinned once the verdict has made it visible.
#pragma once
#include "service/ServiceSession.h"

namespace jc {

class AppSessionHooks : public SessionHooks {
public:
    void StoreBroadcastOpenFlag(const std::string& flag) override;
    void StoreAnnouncement(const Announcement& notice) override;
    void MainWindowShown(Form& mainWindow) override;
};

// The one object the main window hands to the session.
AppSessionHooks& TheAppSessionHooks();

}  // namespace jc
