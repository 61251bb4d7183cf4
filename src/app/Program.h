// The program's spine: start-up in its fixed order, the program-wide state, cleanup at the
// end, and the fatal-error handler.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/WebFetch.h"

namespace jc {

class WindowSkin;
class ImageButtonBar;
class GifAnimator;

struct ProgramState {
    std::unique_ptr<WindowSkin> windowSkin;
    std::unique_ptr<ImageButtonBar> categoryBar1, categoryBar2;
    // Never attached to a window: they exist because start-up and cleanup make and release them
    // in their places among the skin objects (the cleanup trace names them).
    std::unique_ptr<GifAnimator> gifAnimator1, gifAnimator2;
    // Read by nothing (the owner-window lookup collects into a list of its own); kept because
    // start-up makes it first and cleanup releases it in a step of its own.
    std::unique_ptr<std::vector<TopWindowRecord>> topWindowList;
    // Service texts, stored by the session's hooks on the UI thread before any thread that
    // reads them starts.
    std::string broadcastOpenFlag, noticeContent, noticeTitle, noticeLink;
};

ProgramState& Program();

// Start-up up to the first window, in this order: toolkit, global objects, cleanup
// registration, GDI+, icon, skin options, fatal-error handler.
void StartProgram();
// Start-up, then loads startForm hidden or shown as its layout says, and runs the message
// loop. Returns 0 when the loop ends.
int RunProgram(const std::string& startForm = "窗口");
// The cleanup registered with the toolkit (runs once, through Toolkit::EndProgram).
void CleanupProgram();

// The fatal-error handler's text: the error text, "\r\n\r\n错误代码：" and the code in decimal.
std::string FatalErrorText(int code, const std::string& text);
bool FatalErrorHandler(int code, const std::string& text);

// Tests watch the cleanup steps through this hook (step names in English).
void SetCleanupTrace(std::function<void(const std::string& step)> trace);

}  // namespace jc
