// The announcement popup: a borderless 300 x 203 window in the lower right corner of the
// screen with the announcement's title and text; its link labels open the announcement's
// link, the "×" label closes it. It reads noticeTitle, noticeContent and noticeLink of the
// program-wide state when it is created.
#pragma once
#include "shell/Form.h"

namespace jc {

class NoticeWindow : public Form {
public:
    static constexpr const char* kFormName = "NoticeWindow";
    NoticeWindow();
    static FormLayout Layout();

    void OnCreated() override;
    // The link labels' press: opens noticeLink when it is a web address.
    void OpenLink();
};

// Registers the form by its name (once is enough; again does no harm).
void RegisterNoticeWindow();
// Loads the window with the current announcement texts. A window that is still open is
// replaced, so the newest announcement is the one shown.
Form* ShowNoticeWindow();

}  // namespace jc
