// One run of the real client executable for the end-to-end tests: jichuan.exe from the build
// folder is copied into a folder of its own with a client.ini that points at the reference
// service, and started with JC_TEST_SEAM naming a seam folder, so that its message boxes are
// answered from answers.txt and every box, URL opening and exit is written to seam.log.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/RefServiceControl.h"

namespace jc::test {

struct SeamRecord {
    std::vector<std::string> fields;  // the kind first ("box", "url", "exit" ...), unescaped
};

struct ClientSettings {
    std::string serviceHost;  // dotted address
    int httpPort = 0;
};

// Settings that point the client at the reference service listening for HTTP on httpPort.
ClientSettings RefServiceClientSettings(int httpPort);

class ClientRun {
public:
    ClientRun();
    ~ClientRun();  // ends the client if it still runs, removes its folder
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    // answers: "yes", "no", "ok" ... for the boxes in order.
    bool Start(const ClientSettings& settings, const std::vector<std::string>& answers = {});
    bool Running();
    // Waits for the process to end; its exit code, or -1 on time-out.
    int WaitExit(int timeoutMs = 15000);
    DWORD ProcessId() const { return pid_; }
    HANDLE Process() const { return pi_.hProcess; }
    // Seconds since the process was created (since just before CreateProcess was called).
    double SecondsSinceStart() const;

    // The records of the client's seam.log. A log that is missing (the client never installed
    // its seam), does not start with the seam's start record or holds a line that is no record
    // fails the running test and reads as empty.
    std::vector<SeamRecord> Records();
    std::vector<SeamRecord> Records(const std::string& kind);
    // Waits (pumping messages) until a record of this kind is there.
    bool WaitRecord(const std::string& kind, int timeoutMs = 15000);
    // No box on record, and no message box (class "#32770") visible on the screen either.
    ::testing::AssertionResult NoBoxShown();

    // The client's top-level windows.
    std::vector<HWND> Windows();
    // Its main window, found by its caption; null when there is none.
    HWND MainWindow();
    // Waits (pumping messages) until the main window is there and visible; null on time-out.
    HWND WaitMainWindowShown(int timeoutMs = 30000);
    // Its visible top-level windows of the announcement window's size (300 x 203).
    std::vector<HWND> NoticeWindows();
    // Its visible top-level window with exactly this caption; null when there is none.
    HWND VisibleWindowCaptioned(const std::wstring& caption);
    // Waits until the main window's category buttons are all drawn, clicks the screen point
    // once with the real pointer and waits for a visible window with this caption; null when
    // none came.
    HWND ClickForWindow(HWND main, POINT p, const std::wstring& caption, int timeoutMs = 20000);
    // Every text of a window's children (cross-process window texts).
    static std::vector<std::wstring> ChildTexts(HWND window);

    const std::wstring& Folder() const { return folder_; }

private:
    bool ReadRecords(std::vector<SeamRecord>& out, std::string& why);
    void ReportUnscripted(const std::vector<SeamRecord>& records);
    size_t unscriptedReported_ = 0;

    std::wstring folder_, seamFolder_;
    PROCESS_INFORMATION pi_{};
    LARGE_INTEGER startedAt_{};
    DWORD pid_ = 0;
};

// The build folder's client executable (beside this test program).
std::wstring ClientExecutable();

// Whether a connection to host:port is refused (nothing listens there).
bool ConnectionRefused(const std::string& host, int port);

}  // namespace jc::test
