#include "service/NoticeWindow.h"

#include <utility>

#include "service/ServiceSession.h"

namespace jc {

namespace {
using K = ControlKind;

ControlRow Row(const char* name, K kind, const char* parent, int left, int top, int width, int height,
                const char* text) {
    ControlRow c;
    c.name = name;
    c.kind = kind;
    c.parent = parent;
    c.left = left, c.top = top, c.width = width, c.height = height;
    c.text = text;
    return c;
}
}  // namespace

FormLayout NoticeWindow::Layout() {
    FormLayout f;
    f.name = kFormName;
    f.caption = "";
    f.left = 0, f.top = 0, f.width = 300, f.height = 203;
    f.visible = true;
    f.bordered = false;
    f.controls = {
        Row("图片框1", K::PictureBox, "", 0, 0, 304, 208, ""),
        Row("标签1", K::Label, "图片框1", 0, 0, 300, 24, "                霁川公告栏"),
        Row("标签2", K::Label, "图片框1", 0, 24, 300, 179, ""),
        Row("透明标签1", K::TransparentLabel, "图片框1", 16, 40, 272, 24, ""),
        Row("透明标签2", K::TransparentLabel, "图片框1", 16, 72, 264, 84, ""),
        Row("透明标签3", K::TransparentLabel, "图片框1", 274, 5, 22, 16, "×"),
        Row("图片框2", K::PictureBox, "图片框1", 232, 157, 24, 24, ""),
        Row("气球提示框1", K::BalloonTip, "图片框1", 0, 0, 0, 0, ""),
        // On the background picture, beside the other labels, at the same place on the window
        // (the picture lies at 0,0). Laid on the window instead, it is painted over by the
        // body strip, a child of the picture, wherever the small picture 图片框2 does not
        // cover the strip: only a sliver of "查看全文" would show.
        Row("透明标签4", K::TransparentLabel, "图片框1", 226, 158, 100, 56, "查看全文"),
    };
    return f;
}

NoticeWindow::NoticeWindow(Announcement notice) : Form(Layout()), notice_(std::move(notice)) {}

void NoticeWindow::OnCreated() {
    ScreenPoint p = NoticeWindowPlace(ScreenWidth(), ScreenHeight());
    SetLeft(p.x);
    SetTop(p.y);
    (*this)["透明标签2"].SetText(notice_.content);
    (*this)["透明标签1"].SetText(notice_.title);
    AttachTip((*this)["透明标签4"].Handle(), "点击查看全文");
    AttachTip((*this)["透明标签2"].Handle(), "点击查看全文");

    (*this)["透明标签4"].onLeftDown = [this] { OpenLink(); };
    (*this)["透明标签2"].onLeftDown = [this] { OpenLink(); };
    (*this)["透明标签3"].onLeftDown = [] { DestroyForm(kFormName); };
    (*this)["图片框2"].onLeftDown = [] {};
}

void NoticeWindow::OpenLink() { OpenWebAddress(notice_.link); }

Form* ShowNoticeWindow(const Announcement& notice) {
    DestroyForm(NoticeWindow::kFormName);
    // The form is made by name; the factory registered last carries this announcement.
    RegisterForm(NoticeWindow::kFormName, [notice] { return std::make_unique<NoticeWindow>(notice); });
    return LoadForm(NoticeWindow::kFormName);
}

}  // namespace jc
