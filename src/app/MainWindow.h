// The start-up window: category bars, the tab control with the browser panes, and the
// service session's TCP client and timers. Created hidden; first shown after the service's verdict.
#pragma once
#include <string>

#include "shell/Form.h"

namespace jc {

class MainWindow : public Form {
public:
    static constexpr const char* kFormName = "窗口";
    MainWindow();

    static FormLayout Layout();
    static std::string CaptionText();

    void OnCreated() override;
    bool OnCanClose() override;

    // Hides this window behind the mini window (press or double click on 图片框5).
    void HideToMiniWindow();
};

// Registers every form of the program by name.
void RegisterAppForms();

}  // namespace jc
