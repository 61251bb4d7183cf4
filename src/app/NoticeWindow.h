// The announcement popup: a borderless 300 x 203 window in the lower right corner of the
// screen with the announcement's title and text; its link labels open the announcement's
// link, the "×" label closes it. It keeps its own copy of the announcement it shows.
#pragma once
#include "base/ServiceProtocol.h"
#include "shell/Form.h"

namespace jc {

class NoticeWindow : public Form {
public:
    static constexpr const char* kFormName = "NoticeWindow";
    static constexpr const char* kBackground = "图片框1";
    static constexpr const char* kTitleBar = "标签1";
    static constexpr const char* kBody = "标签2";
    static constexpr const char* kTitle = "透明标签1";
    static constexpr const char* kContent = "透明标签2";  // a press opens the link
    static constexpr const char* kClose = "透明标签3";    // "×"
    static constexpr const char* kMorePicture = "图片框2";
    static constexpr const char* kTip = "气球提示框1";
    static constexpr const char* kMore = "透明标签4";  // "查看全文": a press opens the link
    explicit NoticeWindow(Announcement notice);
    static FormLayout Layout();

    void OnCreated() override;
    // The link labels' press: opens the announcement's link when it is a web address.
    void OpenLink();
    const Announcement& Notice() const { return notice_; }

private:
    Announcement notice_;
};

// Loads the window with the given announcement. A window that is still open is replaced, so
// the newest announcement is the one shown.
Form* ShowNoticeWindow(const Announcement& notice);

}  // namespace jc
