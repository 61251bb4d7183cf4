#include "app/MiniWindow.h"

#include "app/MainWindow.h"
#include "shell/Toolkit.h"

namespace jc {

FormLayout MiniWindow::Layout() {
    return FormLayout::Borderless(kFormName, "双击打开窗口", 50, 50, 127, 110, true, {
        {kPicture, ControlKind::PictureBox, "", 8, 8, 113, 96, "", true},
        {kPictureTip, ControlKind::BalloonTip, kPicture, 0, 0, 0, 0, "", true},
        {kBackdrop, ControlKind::Label, "", 0, 0, 129, 112, "标签", true},
    });
}

MiniWindow::MiniWindow() : Form(Layout()) {}

void MiniWindow::OnCreated() {
    AttachTip(kPicture, "双击打开");
    SetTop(0);
    // Client width minus width: 0 for this borderless window, so it sits at the screen's corner.
    SetLeft(ClientWidth() - Width());
    (*this)[kPicture].onDoubleClick = [this] { ToggleMainWindow(); };
}

void MiniWindow::ToggleMainWindow() {
    MainWindow* main = MainWindow::Find();
    if (!main) return;
    if (main->Visible()) {
        main->SetVisible(false);
        return;
    }
    main->SetVisible(true);
    // This handler runs inside the mini window's own message: it goes once the message is done.
    Toolkit::PostToUi([] { DestroyForm(kFormName); });
}

}  // namespace jc
