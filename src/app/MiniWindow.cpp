#include "app/MiniWindow.h"

#include "app/MainWindow.h"
#include "shell/Toolkit.h"

namespace jc {

FormLayout MiniWindow::Layout() {
    FormLayout f;
    f.name = kFormName;
    f.caption = "双击打开窗口";
    f.left = 50, f.top = 50, f.width = 127, f.height = 110;
    f.visible = true;
    f.bordered = false;
    f.controls = {
        {"图片框1", ControlKind::PictureBox, "", 8, 8, 113, 96, "", true},
        {"气球提示框1", ControlKind::BalloonTip, "图片框1", 0, 0, 0, 0, "", true},
        {"标签1", ControlKind::Label, "", 0, 0, 129, 112, "标签", true},
    };
    return f;
}

MiniWindow::MiniWindow() : Form(Layout()) {}

void MiniWindow::OnCreated() {
    AttachTip("图片框1", "双击打开");
    SetTop(0);
    // Client width minus width: 0 for this borderless window, so it sits at the screen's corner.
    SetLeft(ClientWidth() - Width());
    (*this)["图片框1"].onDoubleClick = [this] { ToggleMainWindow(); };
}

void MiniWindow::ToggleMainWindow() {
    Form* main = FindForm(MainWindow::kFormName);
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
