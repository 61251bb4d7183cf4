#include "app/NoticeWindow.h"

#include <utility>

#include "service/ServiceSession.h"

namespace jc {

namespace {
using K = ControlKind;
}  // namespace

FormLayout NoticeWindow::Layout() {
    return FormLayout::Borderless(
        kFormName, "", 0, 0, 300, 203, true,
        {
            {kBackground, K::PictureBox, "", 0, 0, 304, 208, ""},
            {kTitleBar, K::Label, kBackground, 0, 0, 300, 24, "                霁川公告栏"},
            {kBody, K::Label, kBackground, 0, 24, 300, 179, ""},
            {kTitle, K::TransparentLabel, kBackground, 16, 40, 272, 24, ""},
            {kContent, K::TransparentLabel, kBackground, 16, 72, 264, 84, ""},
            {kClose, K::TransparentLabel, kBackground, 274, 5, 22, 16, "×"},
            {kMorePicture, K::PictureBox, kBackground, 232, 157, 24, 24, ""},
            {kTip, K::BalloonTip, kBackground, 0, 0, 0, 0, ""},
            // On the background picture, beside the other labels, at the same place on the
            // window (the picture lies at 0,0). Laid on the window instead, it is painted over by
            // the body strip, a child of the picture, wherever the small picture kMorePicture does
            // not cover the strip: only a sliver of "查看全文" would show.
            {kMore, K::TransparentLabel, kBackground, 226, 158, 100, 56, "查看全文"},
        });
}

NoticeWindow::NoticeWindow(Announcement notice) : Form(Layout()), notice_(std::move(notice)) {}

void NoticeWindow::OnCreated() {
    ScreenPoint p = NoticeWindowPlace(ScreenWidth(), ScreenHeight(), Dpi());
    SetLeft(p.x);
    SetTop(p.y);
    (*this)[kContent].SetText(notice_.content);
    (*this)[kTitle].SetText(notice_.title);
    AttachTip((*this)[kMore].Handle(), "点击查看全文");
    AttachTip((*this)[kContent].Handle(), "点击查看全文");

    (*this)[kMore].onLeftDown = [this] { OpenLink(); };
    (*this)[kContent].onLeftDown = [this] { OpenLink(); };
    (*this)[kClose].onLeftDown = [] { DestroyForm(kFormName); };
    (*this)[kMorePicture].onLeftDown = [] {};
}

void NoticeWindow::OpenLink() { OpenWebAddress(notice_.link); }

Form* ShowNoticeWindow(const Announcement& notice) {
    DestroyForm(NoticeWindow::kFormName);
    // The form is made by name; the factory registered last carries this announcement.
    RegisterForm(NoticeWindow::kFormName, [notice] { return std::make_unique<NoticeWindow>(notice); });
    return LoadForm(NoticeWindow::kFormName);
}

}  // namespace jc
