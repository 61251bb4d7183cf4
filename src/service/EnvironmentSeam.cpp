#include "service/EnvironmentSeam.h"

#include <windows.h>

#include <cctype>
#include <deque>
#include <mutex>
#include <sstream>

#include "win/FileBytes.h"
#include "win/Gbk.h"
#include "win/Seam.h"

namespace jc {

namespace {

class FileSeam : public Seam {
public:
    explicit FileSeam(std::wstring folder) : folder_(std::move(folder)) {
        Log("start\t" + std::to_string(GetCurrentProcessId()));
        std::string answers;
        ReadWholeFile(folder_ + L"\\answers.txt", answers, 1u << 20);
        std::istringstream words(answers);
        std::string w;
        while (words >> w) {
            for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            static const char* const kNames[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
            for (int i = 0; i < 7; ++i) {
                if (w == kNames[i]) answers_.push_back(IDOK + i);
            }
            if (w == "show") answers_.push_back(kShowRealBox);
        }
    }

    // The owner window is not logged: the log's format is fixed.
    int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned style) override {
        int answer;
        bool scripted;
        {
            std::lock_guard<std::mutex> lock(m_);
            scripted = !answers_.empty();
            answer = scripted ? answers_.front() : FirstButton(style);
            if (scripted) answers_.pop_front();
        }
        // A box with a choice that the test did not script is answered so that the program goes
        // on, but said so: the test reading the log fails instead of taking a default for a choice.
        if (!scripted && (style & MB_TYPEMASK) != MB_OK)
            Log("unscripted\t" + EscapeSeamField(caption) + "\t" + EscapeSeamField(text));
        // The test drives this box itself with real input: the platform's box, the user's answer.
        if (answer == kShowRealBox) answer = Seam::ShowMessageBox(owner, text, caption, style);
        Log("box\t" + std::to_string(style) + "\t" + EscapeSeamField(caption) + "\t" + EscapeSeamField(text) + "\t" +
            std::to_string(answer));
        return answer;
    }
    void ExitProcess(int code) override {
        Log("exit\t" + std::to_string(code));
        ::ExitProcess(static_cast<UINT>(code));
    }
    bool OpenUrl(const std::string& url) override {
        Log("url\t" + EscapeSeamField(url));
        return true;
    }
    bool ShutdownSystem(int mode, bool forced) override {
        Log("shutdown\t" + std::to_string(mode) + "\t" + (forced ? "1" : "0"));
        return true;
    }
    bool RunProgram(const std::string& commandLine, bool wait, int showMode) override {
        Log("program\t" + EscapeSeamField(commandLine));
        return true;
    }
    bool CreateShortcut(const std::string& linkPath, const std::string& target) override {
        Log("shortcut\t" + EscapeSeamField(linkPath) + "\t" + EscapeSeamField(target));
        return true;
    }

private:
    static constexpr int kShowRealBox = -1;

    static int FirstButton(unsigned style) {
        switch (style & MB_TYPEMASK) {
            case MB_ABORTRETRYIGNORE: return IDABORT;
            case MB_YESNOCANCEL:
            case MB_YESNO: return IDYES;
            case MB_RETRYCANCEL: return IDRETRY;
            default: return IDOK;
        }
    }

    // Each record is written and the file closed at once: the test reads it while the client
    // runs, and the client may end at any moment.
    void Log(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_);
        const OwnedHandle f = OwnedHandle::FromFile(CreateFileW((folder_ + L"\\seam.log").c_str(), FILE_APPEND_DATA,
                                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (f) WriteAll(f.Get(), line + "\n");
    }

    std::wstring folder_;
    std::mutex m_;
    std::deque<int> answers_;
};

}  // namespace

std::string EscapeSeamField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

bool InstallSeamFromEnvironment() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        wchar_t folder[MAX_PATH * 2];
        DWORD n = GetEnvironmentVariableW(L"JC_TEST_SEAM", folder, static_cast<DWORD>(std::size(folder)));
        if (n == 0 || n >= std::size(folder)) return;
        DWORD attributes = GetFileAttributesW(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        static FileSeam seam(std::wstring(folder, n));
        SetSeam(&seam);
        installed = true;
    });
    return installed;
}

}  // namespace jc
