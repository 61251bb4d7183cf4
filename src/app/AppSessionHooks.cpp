#include "app/AppSessionHooks.h"

#include <windows.h>

#include "app/CategoryBars.h"
#include "app/NoticeWindow.h"
#include "app/Program.h"
#include "app/SettingsWindow.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "skin/WindowSkin.h"

namespace jc {

void AppSessionHooks::StoreBroadcastOpenFlag(const std::string& flag) { Program().broadcastOpenFlag = flag; }

void AppSessionHooks::StoreAnnouncement(const Announcement& notice) {
    ProgramState& p = Program();
    p.noticeContent = notice.content;
    p.noticeTitle = notice.title;
    p.noticeLink = notice.link;
}

void AppSessionHooks::ShowAnnouncement(const Announcement& notice) { ShowNoticeWindow(notice); }

void AppSessionHooks::MainWindowShown(Form& mainWindow) {
    // The skin takes over the frame: caption bar, border, background picture. Skinning
    // subclasses the window, so it runs on the UI thread whichever thread showed the window.
    Toolkit::RunOnUi([&mainWindow] {
        if (WindowSkin* skin = Program().windowSkin.get())
            SkinMainWindowAsSaved(*skin, mainWindow.Handle());
    });
}

void AppSessionHooks::BuildCategoryBars(Form& mainWindow) { jc::BuildCategoryBars(mainWindow); }

void AppSessionHooks::CategoryBarsComing() { StopCategoryBarSetUpAhead(); }

void AppSessionHooks::ConnectionLost() { StopCategoryBarSetUps(); }

AppSessionHooks& TheAppSessionHooks() {
    static AppSessionHooks hooks;
    return hooks;
}

}  // namespace jc
