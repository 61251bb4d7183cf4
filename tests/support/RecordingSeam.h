// A seam for tests: message boxes answered from a script and recorded, exits, URL openings,
// shutdowns, programs and shortcuts recorded instead of performed, and a settable clock.
// A box with a choice that the test did not script, or a scripted answer that is none of the
// box's buttons, fails the running test: a forgotten answer would otherwise pass as a choice.
// The recorded effects succeed unless the test makes them fail, so that the failure paths
// (a URL that will not open, a shortcut that cannot be made) can run too.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "win/Seam.h"

namespace jc::test {

enum class Effect { OpenUrl, ShutdownSystem, RunProgram, CreateShortcut };

struct ShownBox {
    std::string text, caption;
    unsigned style = 0;
    HWND owner = nullptr;
};

class RecordingSeam : public Seam {
public:
    RecordingSeam();
    ~RecordingSeam() override;

    // Answers for the next boxes, in order, as Windows answers (IDOK, IDYES, IDNO ...). A box
    // with the OK button alone needs none (it gets IDOK when none is waiting); any other box
    // without one fails the test and gets its last button (No, Cancel, Ignore).
    void Answer(int windowsAnswer);
    // From now on the effect is recorded as before but reported failed (or again succeeds).
    void Fail(Effect effect, bool fail = true);

    int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                       unsigned style) override;
    void ExitProcess(int code) override;
    bool OpenUrl(const std::string& url) override;
    bool ShutdownSystem(int mode, bool forced) override;
    bool RunProgram(const std::string& commandLine, bool wait, int showMode) override;
    bool CreateShortcut(const std::string& linkPath, const std::string& target) override;
    LocalTime Now() override;

    std::vector<ShownBox> Boxes();
    std::vector<std::string> Urls();
    std::vector<int> Exits();
    std::vector<std::string> Programs();
    std::vector<std::pair<std::string, std::string>> Shortcuts();
    int Shutdowns();
    // The last shutdown's mode and forced flag ({0, false} before the first).
    std::pair<int, bool> LastShutdown();
    void SetNow(const LocalTime& t);

    // Waits (pumping the calling thread's messages) until pred holds or timeoutMs passes.
    bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

    // Called on the showing thread as each box comes up, before it is answered: a test reads
    // there what the viewer would see behind the box.
    std::function<void(const ShownBox&)> onBox;

private:
    std::mutex m_;
    std::deque<int> answers_;
    std::vector<ShownBox> boxes_;
    std::vector<std::string> urls_, programs_;
    std::vector<int> exits_;
    std::vector<std::pair<std::string, std::string>> shortcuts_;
    bool fails_[4] = {};
    int shutdowns_ = 0;
    std::pair<int, bool> lastShutdown_{0, false};
    bool haveNow_ = false;
    LocalTime now_;
};

// Pumps the calling thread's messages until pred holds or timeoutMs passes, asking pred again
// at least every pollMs.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000, int pollMs = 10);

}  // namespace jc::test
