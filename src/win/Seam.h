// Effects that tests must never trigger for real go through one seam object. The default
// implementation calls the platform; tests install their own (scripted message-box answers,
// recorded URL openings, an exit that does not end the test process, a settable clock).
#pragma once
#include <windows.h>

#include <string>

namespace jc {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Seam {
public:
    virtual ~Seam() = default;
    // owner: the window the box belongs to (nullptr: none). text and caption are GBK; style
    // holds every bit the box will have. Returns the Windows answer (IDOK = 1 ... IDNO = 7),
    // 0 when no box could be shown.
    virtual int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                               unsigned style);
    // Ends the process. A test seam records the code and returns; the toolkit then quits
    // its message loop instead.
    virtual void ExitProcess(int code);
    virtual bool OpenUrl(const std::string& url);
    // mode 1: power off. forced: applications are not asked.
    virtual bool ShutdownSystem(int mode, bool forced);
    virtual bool RunProgram(const std::string& commandLine, bool wait, int showMode);
    virtual bool CreateShortcut(const std::string& linkPath, const std::string& target);
    virtual LocalTime Now();
};

// The seam in force; never null. SetSeam(nullptr) puts the platform one back.
Seam& CurrentSeam();
void SetSeam(Seam* seam);

}  // namespace jc
