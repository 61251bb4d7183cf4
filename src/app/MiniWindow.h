// The small floating window that stands in for the main window while it is hidden.
#pragma once
#include "shell/Form.h"

namespace jc {

class MiniWindow : public Form {
public:
    static constexpr const char* kFormName = "MiniWindow";
    static constexpr const char* kPicture = "图片框1";
    static constexpr const char* kPictureTip = "气球提示框1";
    static constexpr const char* kBackdrop = "标签1";
    MiniWindow();
    static FormLayout Layout();
    void OnCreated() override;
    // Double click on the picture: hide the main window if it is visible, otherwise show it
    // and close this window.
    void ToggleMainWindow();
};

}  // namespace jc
