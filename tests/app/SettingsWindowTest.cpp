// The settings window in the program's own process, on real windows: check boxes and buttons
// clicked with the real pointer where they show on the screen, its files read back byte for
// byte, the start-up shortcut read back through the shell's link object, the saved skin read
// back as pixels, and the timed shutdown driven by the real timer with the seam's clock.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/CategoryBars.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/SettingsWindow.h"
#include "service/ServiceSession.h"
#include "settings/SettingsFiles.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/SystemOps.h"
#include "shell/Toolkit.h"
#include "skin/WindowSkin.h"
#include "support/Pointer.h"
#include "support/ProgramInProcess.h"
#include "support/RecordingSeam.h"
#include "support/ScreenProbe.h"
#include "support/Screenshot.h"
#include "win/Gbk.h"

namespace jc {
namespace {

// Records every effect like the recording seam, but writes shortcuts for real: they land in
// the test's folders and the test prefix's Startup folder, where the test reads them back.
class ShortcutWritingSeam : public test::RecordingSeam {
public:
    bool CreateShortcut(const std::string& linkPath, const std::string& target) override {
        test::RecordingSeam::CreateShortcut(linkPath, target);
        return Seam::CreateShortcut(linkPath, target);
    }
};

std::string TemporaryFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    static int serial = 0;
    std::wstring folder = std::wstring(base) + L"jc-settings-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(++serial);
    CreateDirectoryW(folder.c_str(), nullptr);
    return Gbk(folder);
}

void RemoveFolder(const std::string& folder) {
    WIN32_FIND_DATAW f;
    const std::wstring w = Wide(folder);
    HANDLE h = FindFirstFileW((w + L"\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = f.cFileName;
            if (name == L"." || name == L"..") continue;
            if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveFolder(Gbk(w + L"\\" + name));
            } else {
                DeleteFileW((w + L"\\" + name).c_str());
            }
        } while (FindNextFileW(h, &f));
        FindClose(h);
    }
    RemoveDirectoryW(w.c_str());
}

std::vector<std::wstring> FilesIn(const std::string& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW f;
    HANDLE h = FindFirstFileW((Wide(folder) + L"\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(f.cFileName);
    } while (FindNextFileW(h, &f));
    FindClose(h);
    return names;
}

// A 24-bit BMP file of one colour.
std::string SolidBitmapFile(int width, int height, COLORREF colour) {
    const int row = (width * 3 + 3) & ~3;
    const int size = 54 + row * height;
    std::string b(static_cast<size_t>(size), '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1, b[28] = 24;
    put32(34, static_cast<uint32_t>(row * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(54 + y * row + x * 3);
            b[at] = static_cast<char>(GetBValue(colour));
            b[at + 1] = static_cast<char>(GetGValue(colour));
            b[at + 2] = static_cast<char>(GetRValue(colour));
        }
    return b;
}

// What a shortcut points at, read back through the shell's link object ("" when unreadable).
std::wstring ShortcutTarget(const std::string& linkPath) {
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring target;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(Wide(linkPath).c_str(), STGM_READ))) {
                wchar_t path[MAX_PATH] = {};
                if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH))) target = path;
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return target;
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

struct DialogSearch {
    HWND found = nullptr;
};

BOOL CALLBACK FindFileDialog(HWND w, LPARAM search) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(w)) {
        reinterpret_cast<DialogSearch*>(search)->found = w;
        return FALSE;
    }
    return TRUE;
}

// How an answer to the file dialog went: still looking, answered, or no dialog came up.
struct FileDialogAnswer {
    enum State { kLooking, kAnswered, kNoDialog };
    std::atomic<int> state{kLooking};
    std::atomic<HWND> dialog{nullptr};
};

// Answers the next open-file dialog of the UI thread from a thread of its own, as a viewer
// would: types the file name into its name box and presses Open, or presses Cancel when the
// name is empty.
std::thread AnswerFileDialog(DWORD uiThread, std::wstring file, FileDialogAnswer& answer) {
    answer.state = FileDialogAnswer::kLooking;
    answer.dialog = nullptr;
    return std::thread([uiThread, file, &answer] {
        DialogSearch search;
        for (int i = 0; i < 3000 && !search.found; ++i) {
            EnumThreadWindows(uiThread, FindFileDialog, reinterpret_cast<LPARAM>(&search));
            if (!search.found) Sleep(10);
        }
        if (!search.found) {
            answer.state = FileDialogAnswer::kNoDialog;
            return;
        }
        HWND dialog = search.found;
        answer.dialog = dialog;
        if (file.empty()) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else {
            // The name box: an edit (edt1) or a combo box (cmb13) around one.
            HWND name = GetDlgItem(dialog, 0x480);
            if (!name) name = GetDlgItem(dialog, 0x47C);
            if (name) SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        }
        answer.state = FileDialogAnswer::kAnswered;
    });
}

// Pumps until the answer thread is done, and then until its dialog has gone: the dialog is
// modal on this thread, so once it is gone the click that opened it has been handled.
void AwaitFileDialogAnswered(std::thread& answering, FileDialogAnswer& answer) {
    EXPECT_TRUE(test::PumpUntil([&] { return answer.state != FileDialogAnswer::kLooking; }, 40000));
    answering.join();
    ASSERT_EQ(answer.state.load(), FileDialogAnswer::kAnswered) << "no file dialog came up";
    EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(answer.dialog); }, 10000)) << "the dialog stayed";
}

using test::IsTopMost;

POINT ScreenCentre(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class SettingsWindowInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        deployment_ = Deployment();
        folder_ = TemporaryFolder();
        DeploymentSettings d = deployment_;
        d.ipLocationHost = "127.0.0.1:1";
        d.vendorWebServer = d.partnerWebServer = "http://127.0.0.1:1";
        d.settingsFile1 = folder_ + "\\peizhi.ini";
        d.settingsFile2 = folder_ + "\\peizhi1.ini";
        d.startupShortcut = folder_ + "\\启动\\霁川tv.lnk";
        SetDeployment(d);
        // A copy of a settings file in the application-data folder stands for a save the
        // configured place did not take, and would be read instead: one left by another run
        // is put aside for the test and back afterwards.
        for (const char* name : {"\\peizhi.ini", "\\peizhi1.ini"}) {
            const std::string copy = AppDataFolder() + name;
            std::string bytes;
            if (ReadFileBytes(copy, bytes)) parked_.push_back({copy, bytes});
            DeleteFileW(Wide(copy).c_str());
        }
        // Other suites of this program put stand-ins under the window's name.
        RegisterAppForms();
        StartProgram();
        main_ = LoadForm(MainWindow::kFormName);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        test::EndProgramInProcess(deployment_);
        RemoveFolder(folder_);
        for (const char* name : {"\\peizhi.ini", "\\peizhi1.ini"}) DeleteFileW(Wide(AppDataFolder() + name).c_str());
        for (const auto& [copy, bytes] : parked_) WriteFileBytes(copy, bytes);
    }

    void UseDeployment(const std::function<void(DeploymentSettings&)>& change) {
        DeploymentSettings d = Deployment();
        change(d);
        SetDeployment(d);
    }

    // Loads the window (hidden, as its layout says) and shows it above everything, as the
    // category bar's button does.
    SettingsWindow& Open() {
        Form* f = LoadForm(SettingsWindow::kFormName);
        EXPECT_NE(f, nullptr);
        auto* s = dynamic_cast<SettingsWindow*>(f);
        EXPECT_NE(s, nullptr);
        EXPECT_FALSE(s->Visible());
        s->SetVisible(true);
        SetWindowPos(s->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        test::PumpUntil([&] { return IsWindowVisible(s->Handle()) != 0; }, 5000);
        test::PumpUntil([] { return false; }, 200);  // let it paint before the pointer comes
        return *s;
    }
    // Destroys the window and loads it again, as a new run of the program would.
    void Close(SettingsWindow&) {
        DestroyForm(SettingsWindow::kFormName);
        test::PumpUntil([] { return FindForm(SettingsWindow::kFormName) == nullptr; }, 5000);
    }

    static void Click(Form& w, const char* control) {
        HWND h = w[control].Handle();
        ASSERT_NE(h, nullptr) << control;
        RECT r{};
        GetWindowRect(h, &r);
        // Check boxes on their box, buttons in their middle.
        const bool box = w[control].Kind() == ControlKind::CheckBox;
        const POINT p = box ? POINT{r.left + 7, (r.top + r.bottom) / 2} : ScreenCentre(h);
        const bool before = w[control].Checked();
        // A second click on the same control within the double-click time is a double click,
        // which skinned buttons ignore: a viewer undoing a click clicks again a moment later.
        static HWND last = nullptr;
        static DWORD lastAt = 0;
        if (h == last) {
            const DWORD wait = GetDoubleClickTime() + 200;
            test::PumpUntil([&] { return GetTickCount() - lastAt > wait; }, static_cast<int>(wait) + 1000);
        }
        ASSERT_TRUE(test::ClickAt(p)) << control;
        last = h;
        lastAt = GetTickCount();
        if (box) {
            EXPECT_TRUE(test::PumpUntil([&] { return w[control].Checked() != before; }, 5000)) << control;
        }
    }
    // The close button of the skinned caption bar, clicked with the real pointer.
    static void ClickClose(Form& w) {
        const RECT b = Program().windowSkin->GetCaptionButtonsRect(w.Handle());
        POINT p{b.right - 10, (b.top + b.bottom) / 2};
        ClientToScreen(w.Handle(), &p);
        ASSERT_TRUE(test::ClickAt(p));
        EXPECT_TRUE(test::PumpUntil([&] { return !IsWindowVisible(w.Handle()); }, 5000));
    }

    ShortcutWritingSeam seam_;  // outlives the program's end in TearDown: nothing really exits
    DeploymentSettings deployment_;
    std::string folder_;
    std::vector<std::pair<std::string, std::string>> parked_;
    Form* main_ = nullptr;
};

// The change counter counts net changes; closing asks "是否保存设置" only when it is not 0, and
// a Yes saves.
TEST_F(SettingsWindowInProcess, ClosingAsksToSaveOnlyAfterANetChange) {
    const struct Case {
        std::vector<const char*> clicks;
        int count;
        int answer;  // to the question, when asked
    } cases[] = {
        {{}, 0, IDNO},
        {{"选择框3"}, 1, IDNO},
        {{"选择框3", "选择框3"}, 0, IDNO},
        {{"选择框1", "选择框2", "选择框2"}, 1, IDNO},
        {{"选择框2", "选择框1", "选择框3", "选择框1"}, 2, IDNO},
        {{"选择框3", "选择框1", "选择框1"}, 1, IDYES},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const char* n : c.clicks) trace += std::string(n) + " ";
        SCOPED_TRACE("clicks: " + trace);
        DeleteFileW(Wide(Deployment().settingsFile1).c_str());
        SettingsWindow& s = Open();
        ASSERT_EQ(s.ChangeCount(), 0);
        for (const char* n : c.clicks) Click(s, n);
        EXPECT_EQ(s.ChangeCount(), c.count);
        EXPECT_EQ(s["标签5"].Text(), std::to_string(c.count));
        const size_t boxesBefore = seam_.Boxes().size();
        if (c.count != 0) seam_.Answer(c.answer);
        ClickClose(s);
        const std::vector<test::ShownBox> boxes = seam_.Boxes();
        if (c.count == 0) {
            EXPECT_EQ(boxes.size(), boxesBefore);
        } else {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, "是否保存设置");
            EXPECT_EQ(boxes.back().caption, "温馨提示");
            EXPECT_EQ(boxes.back().style,
                      static_cast<unsigned>(MB_TOPMOST | MB_ICONINFORMATION | MB_YESNO | MB_TASKMODAL));
        }
        // The close only hid the window; only the Yes saved.
        EXPECT_EQ(FindForm(SettingsWindow::kFormName), &s);
        EXPECT_FALSE(s.Visible());
        EXPECT_EQ(s.ChangeCount(), c.answer == IDYES ? 0 : c.count);
        EXPECT_EQ(ReadFileBytes(Deployment().settingsFile1), c.answer == IDYES ? "最全1顶置" : "");
        Close(s);
    }
}

TEST_F(SettingsWindowInProcess, OnTopIsSavedAsNineBytesAndComesBackCheckedButNotInForce) {
    SettingsWindow& s = Open();
    Click(s, "选择框3");
    Click(s, "按钮6");
    EXPECT_TRUE(test::PumpUntil([&] { return !s.Visible(); }, 5000));
    const std::string saved = ReadFileBytes(Deployment().settingsFile1);
    EXPECT_EQ(saved, "最全1顶置");
    EXPECT_EQ(saved.size(), 9u);
    EXPECT_TRUE(IsTopMost(main_->Handle()));
    // Written through a temporary file that is gone again.
    EXPECT_EQ(FilesIn(folder_), std::vector<std::wstring>{L"peizhi.ini"});

    // A new run: the main window starts plain, the box comes back checked, and the main window
    // goes on top only with the next save.
    Close(s);
    DestroyForm(MainWindow::kFormName);
    test::PumpUntil([] { return FindForm(MainWindow::kFormName) == nullptr; }, 5000);
    main_ = LoadForm(MainWindow::kFormName);
    ASSERT_NE(main_, nullptr);
    EXPECT_FALSE(IsTopMost(main_->Handle()));
    SettingsWindow& again = Open();
    EXPECT_TRUE(again["选择框3"].Checked());
    EXPECT_FALSE(IsTopMost(main_->Handle()));
    Click(again, "按钮6");
    EXPECT_TRUE(test::PumpUntil([&] { return IsTopMost(main_->Handle()); }, 5000));

    // Unchecked and saved: the other nine bytes, and the main window comes down.
    again.SetVisible(true);
    SetWindowPos(again.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    test::PumpUntil([] { return false; }, 200);
    Click(again, "选择框3");
    Click(again, "按钮6");
    EXPECT_TRUE(test::PumpUntil([&] { return !IsTopMost(main_->Handle()); }, 5000));
    EXPECT_EQ(ReadFileBytes(Deployment().settingsFile1), "最全0顶置");
}

TEST_F(SettingsWindowInProcess, AFileWhoseFolderIsMissingLandsInTheApplicationDataFolder) {
    const std::string missing = folder_ + "\\no-such-drive";
    UseDeployment([&](DeploymentSettings& d) { d.settingsFile1 = missing + "\\peizhi.ini"; });
    const std::string fallback = AppDataFolder() + "\\peizhi.ini";
    ASSERT_NE(AppDataFolder(), "");
    std::string before;
    const bool hadOne = ReadFileBytes(fallback, before);
    DeleteFileW(Wide(fallback).c_str());

    SettingsWindow& s = Open();
    Click(s, "选择框3");
    Click(s, "按钮6");
    EXPECT_TRUE(test::PumpUntil([&] { return !s.Visible(); }, 5000));
    EXPECT_EQ(ReadFileBytes(fallback), "最全1顶置");
    EXPECT_FALSE(FileExists(missing));
    // The next run finds it there.
    Close(s);
    EXPECT_TRUE(Open()["选择框3"].Checked());

    if (hadOne) {
        WriteFileBytes(fallback, before);
    } else {
        DeleteFileW(Wide(fallback).c_str());
    }
}

TEST_F(SettingsWindowInProcess, TheStartUpShortcutPointsAtTheProgramAndGoesAgain) {
    wchar_t startup[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, 0, startup)));
    CreateDirectoryW(Wide(folder_ + "\\启动").c_str(), nullptr);
    const struct Case {
        std::string configured, expected;
    } cases[] = {
        {folder_ + "\\启动\\霁川tv.lnk", folder_ + "\\启动\\霁川tv.lnk"},
        {"", Gbk(startup) + "\\霁川tv.lnk"},
        // Configured without ".lnk": the shortcut made and the one removed are the same file.
        {folder_ + "\\启动\\霁川tv", folder_ + "\\启动\\霁川tv.lnk"},
    };
    const std::wstring program = Lower(Wide(RunDirectory() + "\\" + ExecutableName()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_FALSE(FileExists(c.expected)) << "a shortcut of someone else's is in the way";
        UseDeployment([&](DeploymentSettings& d) { d.startupShortcut = c.configured; });
        SettingsWindow& s = Open();
        Click(s, "选择框1");
        Click(s, "按钮6");
        EXPECT_TRUE(test::PumpUntil([&] { return FileExists(c.expected); }, 5000));
        EXPECT_EQ(Lower(ShortcutTarget(c.expected)), program);

        s.SetVisible(true);
        SetWindowPos(s.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        test::PumpUntil([] { return false; }, 200);
        Click(s, "选择框1");
        Click(s, "按钮6");
        EXPECT_TRUE(test::PumpUntil([&] { return !FileExists(c.expected); }, 5000));
        DeleteFileW(Wide(c.expected).c_str());
        Close(s);
    }
}

// The custom skin's picture is chosen in the open-file dialog; cancelling it takes the check
// back, and a save writes the picture's file name, which the next run picks up.
TEST_F(SettingsWindowInProcess, ACustomSkinPictureIsChosenSavedAndPickedUpAgain) {
    const std::string picture = folder_ + "\\我的皮肤.bmp";
    ASSERT_TRUE(WriteFileBytes(picture, SolidBitmapFile(64, 48, RGB(30, 60, 200))));
    SettingsWindow& s = Open();

    FileDialogAnswer answer;
    std::thread cancel = AnswerFileDialog(GetCurrentThreadId(), L"", answer);
    RECT r{};
    GetWindowRect(s["选择框4"].Handle(), &r);
    // On the label, away from the box where the next click goes: a quick cancel would otherwise
    // make the two clicks one double click, which skinned check boxes ignore.
    ASSERT_GT(r.right - r.left, 30);
    ASSERT_TRUE(test::ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    ASSERT_NO_FATAL_FAILURE(AwaitFileDialogAnswered(cancel, answer));
    EXPECT_FALSE(s["选择框4"].Checked());
    EXPECT_EQ(s.ChangeCount(), 0);
    EXPECT_EQ(s.SkinPicture(), "");

    std::thread choose = AnswerFileDialog(GetCurrentThreadId(), Wide(picture), answer);
    Click(s, "选择框4");
    ASSERT_NO_FATAL_FAILURE(AwaitFileDialogAnswered(choose, answer));
    EXPECT_EQ(s.ChangeCount(), 1);
    EXPECT_EQ(Lower(Wide(s.SkinPicture())), Lower(Wide(picture)));
    Click(s, "按钮6");
    EXPECT_TRUE(test::PumpUntil([&] { return !s.Visible(); }, 5000));
    // The file holds the file name and nothing else: no markers, no line break.
    EXPECT_EQ(Lower(Wide(ReadFileBytes(Deployment().settingsFile2))), Lower(Wide(picture)));

    Close(s);
    SettingsWindow& again = Open();
    EXPECT_TRUE(again["选择框4"].Checked());
    EXPECT_EQ(Lower(Wide(again.SkinPicture())), Lower(Wide(picture)));
}

// A file name with a character GBK lacks cannot be kept in the settings' GBK text: it is
// refused with a message instead of being applied and saved as a name with "?" in it.
TEST_F(SettingsWindowInProcess, APictureWhoseNameGbkCannotHoldIsRefusedWithAMessage) {
    const std::wstring picture = Wide(folder_) + L"\\皮肤\xD55C.bmp";  // Hangul: not in GBK
    const std::string bytes = SolidBitmapFile(32, 24, RGB(30, 60, 200));
    HANDLE f = CreateFileW(picture.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(f);

    SettingsWindow& s = Open();
    seam_.Answer(IDOK);
    FileDialogAnswer answer;
    std::thread choose = AnswerFileDialog(GetCurrentThreadId(), picture, answer);
    RECT r{};
    GetWindowRect(s["选择框4"].Handle(), &r);
    ASSERT_TRUE(test::ClickAt({r.left + 7, (r.top + r.bottom) / 2}));
    ASSERT_NO_FATAL_FAILURE(AwaitFileDialogAnswered(choose, answer));
    ASSERT_TRUE(test::PumpUntil([&] { return !seam_.Boxes().empty(); }, 5000));
    EXPECT_EQ(seam_.Boxes().back().text, "图片文件名含有无法保存的字符 请改名后再选");
    EXPECT_EQ(seam_.Boxes().back().caption, "温馨提示");
    EXPECT_FALSE(s["选择框4"].Checked());
    EXPECT_EQ(s.ChangeCount(), 0);
    EXPECT_EQ(s.SkinPicture(), "");
    EXPECT_EQ(s["通用对话框1"].FileName(), "");

    Click(s, "按钮6");
    EXPECT_TRUE(test::PumpUntil([&] { return !s.Visible(); }, 5000));
    EXPECT_FALSE(FileExists(Deployment().settingsFile2));
    EXPECT_EQ(seam_.Boxes().size(), 1u);
}

// Unchecking "自定义皮肤" and saving clears the saved picture: the built-in skin comes back at
// once and stays at the next start.
TEST_F(SettingsWindowInProcess, TurningTheCustomSkinOffBringsTheBuiltInSkinBack) {
    constexpr COLORREF kPurple = RGB(200, 30, 170);
    const std::string picture = folder_ + "\\皮肤.bmp";
    ASSERT_TRUE(WriteFileBytes(picture, SolidBitmapFile(200, 150, kPurple)));
    ASSERT_TRUE(WriteFileBytes(Deployment().settingsFile2, picture));
    // The main window as the start leaves it: skinned with the saved picture.
    main_->SetVisible(true);
    SkinMainWindowAsSaved(*Program().windowSkin, main_->Handle());
    SetWindowPos(main_->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A pixel of the caption bar left of where the category bars go.
    POINT probe{24, 70};
    ClientToScreen(main_->Handle(), &probe);
    auto purple = [&] {
        const COLORREF c = test::ScreenPixel(probe);
        return GetRValue(c) > GetGValue(c) + 80 && GetBValue(c) > GetGValue(c) + 80;
    };
    // The built-in skin there: far from the purple, with more green than red.
    auto builtIn = [&] {
        const COLORREF c = test::ScreenPixel(probe);
        const int fromPurple = std::abs(GetRValue(c) - GetRValue(kPurple)) + std::abs(GetGValue(c) - GetGValue(kPurple)) +
                               std::abs(GetBValue(c) - GetBValue(kPurple));
        return fromPurple > 150 && GetGValue(c) > GetRValue(c) + 20;
    };
    auto redraw = [&] { RedrawWindow(main_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); };
    redraw();
    ASSERT_TRUE(test::PumpUntil(purple, 5000)) << std::hex << test::ScreenPixel(probe);

    SettingsWindow& s = Open();
    ASSERT_TRUE(s["选择框4"].Checked());
    Click(s, "选择框4");
    EXPECT_EQ(s.ChangeCount(), -1);
    Click(s, "按钮6");
    EXPECT_TRUE(test::PumpUntil([&] { return !s.Visible(); }, 5000));
    redraw();
    EXPECT_TRUE(test::PumpUntil(builtIn, 5000)) << std::hex << test::ScreenPixel(probe);
    EXPECT_EQ(ReadSettingsFile(Deployment().settingsFile2), "");
    EXPECT_EQ(SavedSkinPicture(), "");
    EXPECT_TRUE(seam_.Boxes().empty());

    // The next start: the box stays unchecked and the picture stays away.
    Close(s);
    SettingsWindow& again = Open();
    EXPECT_FALSE(again["选择框4"].Checked());
    EXPECT_EQ(again.SkinPicture(), "");
    again.SetVisible(false);
    redraw();
    EXPECT_TRUE(test::PumpUntil(builtIn, 5000)) << std::hex << test::ScreenPixel(probe);
}

// A settings file whose place takes no write (its folder is there, but the file is held by
// another program as on a medium that cannot be written) goes to the application-data folder;
// when that takes none either, the viewer is told.
TEST_F(SettingsWindowInProcess, ASaveThePlaceDoesNotTakeFallsBackOrIsToldOf) {
    const struct Case {
        bool fallbackHeld;
        const char* box;  // "" when none
    } cases[] = {
        {false, ""},
        {true, "设置未能保存 请检查磁盘是否可写"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fallbackHeld ? "fallback held too" : "fallback free");
        const std::string configured = Deployment().settingsFile1;
        const std::string fallback = AppDataFolder() + "\\peizhi.ini";
        ASSERT_NE(AppDataFolder(), "");
        ASSERT_TRUE(WriteFileBytes(configured, "最全0顶置"));
        auto hold = [](const std::string& path) {
            return CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
        };
        HANDLE heldConfigured = hold(configured);
        ASSERT_NE(heldConfigured, INVALID_HANDLE_VALUE);
        HANDLE heldFallback = c.fallbackHeld ? hold(fallback) : INVALID_HANDLE_VALUE;
        const size_t boxesBefore = seam_.Boxes().size();
        if (*c.box) seam_.Answer(IDOK);

        SettingsWindow& s = Open();
        Click(s, "选择框3");
        Click(s, "按钮6");
        EXPECT_TRUE(test::PumpUntil([&] { return !s.Visible(); }, 5000));
        if (*c.box) {
            ASSERT_TRUE(test::PumpUntil([&] { return seam_.Boxes().size() > boxesBefore; }, 5000));
            EXPECT_EQ(seam_.Boxes().back().text, c.box);
            EXPECT_EQ(seam_.Boxes().back().caption, "温馨提示");
            EXPECT_EQ(seam_.Boxes().back().style,
                      static_cast<unsigned>(MB_TOPMOST | MB_ICONINFORMATION | MB_TASKMODAL));
        } else {
            EXPECT_EQ(seam_.Boxes().size(), boxesBefore);
        }
        CloseHandle(heldConfigured);
        if (heldFallback != INVALID_HANDLE_VALUE) CloseHandle(heldFallback);
        // The configured file kept its content whole, and no temporary file is left.
        EXPECT_EQ(ReadFileBytes(configured), "最全0顶置");
        EXPECT_FALSE(FileExists(configured + ".new"));
        EXPECT_EQ(ReadFileBytes(fallback), c.fallbackHeld ? "" : "最全1顶置");

        // The next run reads the save where it went.
        Close(s);
        SettingsWindow& again = Open();
        EXPECT_EQ(again["选择框3"].Checked(), !c.fallbackHeld);
        // A save the configured place takes again ends the fallback copy.
        Click(again, "按钮6");
        EXPECT_TRUE(test::PumpUntil([&] { return !again.Visible(); }, 5000));
        EXPECT_EQ(ReadFileBytes(configured), c.fallbackHeld ? "最全0顶置" : "最全1顶置");
        EXPECT_FALSE(FileExists(fallback));
        Close(again);
        DeleteFileW(Wide(fallback).c_str());
    }
}

// After the countdown the window is back at the size it opens with, 364 x 487. The skin draws
// its 25-pixel caption bar inside the window, so every control sits 25 pixels below its place in
// the table: the save button ends at 25 + 416 + 28 = 469 and the two form groups reach 349
// across. A smaller window (the 357 x 446 of a window with a system caption) would cut the save
// button and the foot of both forms off.
constexpr int kOpenedWidth = 364, kOpenedHeight = 487;

// The timed shutdown, on the real timer with the seam's clock: ticks are counted as they come.
class TimedShutdown : public SettingsWindowInProcess {
protected:
    // Checks the box, chooses the time and saves: the clock starts ticking.
    SettingsWindow& Arm(const char* hour, const char* minute) {
        // The program's skin, as the start-up sets it, so that the countdown shows as it will.
        SkinMainWindow(*Program().windowSkin, main_->Handle());
        SettingsWindow& s = Open();
        Click(s, "选择框2");
        EXPECT_TRUE(s["组合框1"].Visible());
        s["组合框1"].SetText(hour);
        s["组合框2"].SetText(minute);
        auto tick = s["时钟1"].onTick;
        // What the countdown said right after each tick: a busy machine may handle the next
        // tick in the same pump as the one a test waits for, so the live label can be one ahead.
        s["时钟1"].onTick = [this, tick, &s] {
            ++ticks_;
            tick();
            countdownAfterTick_.push_back(s["标签4"].Text());
        };
        Click(s, "按钮6");
        EXPECT_TRUE(test::PumpUntil([&] { return !s.Visible(); }, 5000));
        EXPECT_EQ(s["时钟1"].Period(), 1000);
        return s;
    }
    // Sets the clock and waits for the next count more ticks.
    bool TicksAt(int hour, int minute, int count = 1) {
        seam_.SetNow({2026, 12, 14, hour, minute, 0});
        const int until = ticks_ + count;
        return test::PumpUntil([&] { return ticks_ >= until; }, 15000 * count);
    }
    int ticks_ = 0;
    std::vector<std::string> countdownAfterTick_;  // [n - 1]: after tick n
};

TEST_F(TimedShutdown, OneAndElevenFireAtOneElevenNotAtElevenOhOneAndTenTicksLater) {
    SettingsWindow& s = Arm("1", "11");
    EXPECT_FALSE(s.Visible());
    const struct Clock {
        int hour, minute;
        const char* caption;
    } before[] = {{9, 5, "95"}, {11, 1, "111"}, {1, 10, "110"}};
    for (const Clock& c : before) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(TicksAt(c.hour, c.minute, 2));
        EXPECT_EQ(s["标签1"].Text(), c.caption);
        EXPECT_EQ(s.Countdown(), 10);
        EXPECT_FALSE(s.Visible());
    }
    const int first = ticks_ + 1;  // the first tick that sees 1:11
    ASSERT_TRUE(TicksAt(1, 11));
    EXPECT_EQ(s["标签1"].Text(), "111");
    EXPECT_TRUE(s.Visible());
    EXPECT_EQ(s.Caption(), "即将关机");
    EXPECT_EQ(s.Top(), 0);
    EXPECT_EQ(s.Width(), SettingsWindow::kCountdownWidth);
    EXPECT_EQ(s.Height(), SettingsWindow::kCountdownHeight);
    EXPECT_TRUE(s["分组框5"].Visible());
    ASSERT_GE(countdownAfterTick_.size(), static_cast<size_t>(first));
    EXPECT_EQ(countdownAfterTick_[first - 1], "系统即将关机 9");
    RedrawWindow(s.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    test::PumpUntil([] { return false; }, 300);
    test::SaveScreenshot(s.Handle(), "settings_countdown.png");
    // The minute ends during the countdown: it runs on all the same.
    ASSERT_TRUE(TicksAt(1, 12, 3));
    EXPECT_EQ(seam_.Shutdowns(), 0);
    ASSERT_TRUE(test::PumpUntil([&] { return seam_.Shutdowns() > 0; }, 120000));
    EXPECT_EQ(ticks_ - first + 1, 10);
    EXPECT_EQ(seam_.Shutdowns(), 1);
    EXPECT_EQ(seam_.LastShutdown(), std::make_pair(1, true));  // power off, forced
    EXPECT_EQ(s["时钟1"].Period(), 0);
    EXPECT_FALSE(s["选择框2"].Checked());
    EXPECT_FALSE(s["分组框5"].Visible());
    EXPECT_EQ(s.Width(), kOpenedWidth);
    EXPECT_EQ(s.Height(), kOpenedHeight);
    EXPECT_EQ(s.Countdown(), 10);
}

TEST_F(TimedShutdown, DontShutDownRestoresTheWindowAndALaterSaveLeavesTheClockStopped) {
    SettingsWindow& s = Arm("23", "59");
    const int armed = ticks_;
    ASSERT_TRUE(TicksAt(23, 59, 2));
    ASSERT_TRUE(s.Visible());
    ASSERT_GE(countdownAfterTick_.size(), static_cast<size_t>(armed + 2));
    EXPECT_EQ(countdownAfterTick_[armed + 1], "系统即将关机 8");
    SetWindowPos(s.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    test::PumpUntil([] { return false; }, 200);
    // "关闭" powers off at once.
    Click(s, "按钮4");
    EXPECT_TRUE(test::PumpUntil([&] { return seam_.Shutdowns() == 1; }, 5000));
    EXPECT_EQ(seam_.LastShutdown(), std::make_pair(1, true));
    Click(s, "按钮5");
    EXPECT_TRUE(test::PumpUntil([&] { return s.Width() == kOpenedWidth; }, 5000)) << s.Width();
    EXPECT_EQ(s.Height(), kOpenedHeight);
    EXPECT_EQ(s.Caption(), "系统设置");
    EXPECT_FALSE(s["分组框5"].Visible());
    EXPECT_FALSE(s["选择框2"].Checked());
    EXPECT_EQ(s["时钟1"].Period(), 0);
    EXPECT_EQ(s.Countdown(), 10);

    SetWindowPos(s.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    test::PumpUntil([] { return false; }, 200);
    Click(s, "按钮6");
    EXPECT_TRUE(test::PumpUntil([&] { return !s.Visible(); }, 5000));
    EXPECT_EQ(s["时钟1"].Period(), 0);
    const int ticks = ticks_;
    test::PumpUntil([] { return false; }, 3000);  // a running clock would tick in this time
    EXPECT_EQ(ticks_, ticks);
    EXPECT_EQ(seam_.Shutdowns(), 1);
}

// The saved custom skin is back on the main window from its first skinning on; a picture
// that is gone or is no picture leaves the built-in skin.
enum class SavedPicture { None, Solid, Missing, Undecodable };

class SavedSkin : public SettingsWindowInProcess, public ::testing::WithParamInterface<SavedPicture> {
protected:
    // A pixel of the main window's caption bar left of the first category bar, once the
    // start-up has skinned and filled it.
    COLORREF MainWindowBackground() {
        bool done = false;
        std::thread worker([&] {
            BuildCategoryBars(*main_);
            done = true;
        });
        test::PumpUntil([&] { return done; }, 60000);
        worker.join();
        SetWindowPos(main_->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RedrawWindow(main_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        test::PumpUntil([] { return false; }, 500);
        POINT p{24, 70};
        ClientToScreen(main_->Handle(), &p);
        HDC screen = GetDC(nullptr);
        const COLORREF c = GetPixel(screen, p.x, p.y);
        ReleaseDC(nullptr, screen);
        return c;
    }
};

constexpr COLORREF kPictureColour = RGB(200, 30, 170);

int Distance(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

TEST_P(SavedSkin, ComesBackAtStartOrLeavesTheBuiltInSkin) {
    const std::string picture = folder_ + "\\皮肤.bmp";
    switch (GetParam()) {
        case SavedPicture::None: break;
        case SavedPicture::Solid:
            ASSERT_TRUE(WriteFileBytes(picture, SolidBitmapFile(200, 150, kPictureColour)));
            break;
        case SavedPicture::Undecodable: ASSERT_TRUE(WriteFileBytes(picture, "BM this is no picture")); break;
        case SavedPicture::Missing: break;
    }
    if (GetParam() != SavedPicture::None) {
        ASSERT_TRUE(WriteFileBytes(Deployment().settingsFile2, picture));
    }

    const COLORREF shown = MainWindowBackground();
    const bool custom = GetParam() == SavedPicture::Solid;
    EXPECT_EQ(SavedSkinPicture(), custom ? picture : "");
    // The built-in skin is green; the saved picture is purple through and through (the
    // caption's gloss lightens it a little).
    if (custom) {
        EXPECT_LT(Distance(shown, kPictureColour), 120) << std::hex << shown;
        EXPECT_GT(GetRValue(shown), GetGValue(shown) + 80) << std::hex << shown;
        EXPECT_GT(GetBValue(shown), GetGValue(shown) + 80) << std::hex << shown;
    } else {
        EXPECT_GT(Distance(shown, kPictureColour), 150) << std::hex << shown;
        EXPECT_GT(GetGValue(shown), GetRValue(shown)) << std::hex << shown;
    }
    // Opening the settings keeps it and shows the custom skin chosen.
    SettingsWindow& s = Open();
    EXPECT_EQ(s["选择框4"].Checked(), custom);
    EXPECT_EQ(s.SkinPicture(), custom ? picture : "");
}

INSTANTIATE_TEST_SUITE_P(Pictures, SavedSkin,
                         ::testing::Values(SavedPicture::None, SavedPicture::Solid, SavedPicture::Missing,
                                           SavedPicture::Undecodable));

}  // namespace
}  // namespace jc
