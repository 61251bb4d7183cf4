#include "app/Program.h"

#include <windows.h>

#include "app/CategoryBars.h"
#include "app/SettingsWindow.h"
#include "gdip/GdipStartup.h"
#include "shell/Form.h"
#include "shell/MessageBoxStyles.h"
#include "settings/Deployment.h"
#include "settings/Registry.h"
#include "settings/SettingsFiles.h"
#include "shell/Toolkit.h"
#include "skin/GifAnimator.h"
#include "skin/ImageButtonBar.h"
#include "skin/SkinGlobals.h"
#include "skin/WindowSkin.h"
#include "win/Gbk.h"

namespace jc {

namespace {
std::function<void(const std::string&)> g_trace;
void Trace(const char* step) {
    if (g_trace) g_trace(step);
}
}  // namespace

ProgramState& Program() {
    static ProgramState state;
    return state;
}

void SetCleanupTrace(std::function<void(const std::string&)> trace) { g_trace = std::move(trace); }

std::string FatalErrorText(int code, const std::string& text) {
    return text + "\r\n\r\n错误代码：" + std::to_string(code);
}

bool FatalErrorHandler(int code, const std::string& text) {
    Toolkit::MsgBox(FatalErrorText(code, text), kBoxError, "程序遇到不可恢复的错误");
    return true;
}

// The panes would render in the browser control's old default mode, in which the pages' video
// never plays; the control reads the per-program setting once, when the first pane is created.
static void RequestModernPanes() {
    wchar_t path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    const std::wstring exe(path, n);
    RequestBrowserEmulation(Gbk(exe.substr(exe.find_last_of(L"\\/") + 1)));
}

void StartProgram() {
    Toolkit::Initialize();
    RequestModernPanes();

    ProgramState& p = Program();
    p.topWindowList = std::make_unique<std::vector<TopWindowRecord>>();
    p.windowSkin = std::make_unique<WindowSkin>();
    p.categoryBar1 = std::make_unique<ImageButtonBar>();
    p.categoryBar2 = std::make_unique<ImageButtonBar>();
    p.gifAnimator1 = std::make_unique<GifAnimator>();
    p.gifAnimator2 = std::make_unique<GifAnimator>();
    CreateSkinTables();

    Toolkit::SetCleanup(CleanupProgram);

    SkinGlobals& skin = Skin();
    skin.gdipToken = GdipStartup();
    // The main window's background takes a while to make (decoding, average colour, fade), and
    // the bars' pictures to decode: that is done on workers while the window is created and the
    // service's verdict awaited. So is the window's background layer, which GDI+ under Wine
    // takes tens of milliseconds to compose in the first render.
    const LayerShape mainLayer = MainWindowLayerAtStart();
    PrepareBackground(BuiltInBackground(), mainLayer);
    if (const std::string saved = ReadSettingsFile(Deployment().settingsFile2); !saved.empty()) {
        BackgroundOptions b;
        b.path = saved;
        b.mode = 0;
        PrepareBackground(b, mainLayer);
    }
    DecodeCategoryBarPicturesAhead();
    HINSTANCE module = GetModuleHandleW(nullptr);
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(129));
    if (!icon) icon = LoadIconW(module, L"DEFAULT_ICON");
    skin.appIcon = icon;
    skin.firstLayoutPending = 1;
    skin.skinChildControls = 1;
    skin.overlayAlpha = 160;
    skin.skinColour = 0xDDCA22;
    skin.childStyleOption = 1;

    Toolkit::SetFatalErrorHandler(FatalErrorHandler);
    AllowCategoryBarSetUps();
}

int RunProgram(const std::string& startForm) {
    StartProgram();
    LoadForm(startForm);
    return Toolkit::RunMessageLoop();
}

namespace {
// The skin objects, in the order they are released.
void ReleaseSkinObjects() {
    ProgramState& p = Program();
    p.windowSkin.reset();
    Trace("windowSkin");
    p.categoryBar1.reset();
    Trace("categoryBar1");
    p.categoryBar2.reset();
    Trace("categoryBar2");
    p.gifAnimator1.reset();
    Trace("gifAnimator1");
    p.gifAnimator2.reset();
    Trace("gifAnimator2");
    ReleaseSkinTables();
    Trace("skin tables");
}
}  // namespace

void CleanupProgram() {
    // The windows go first, while the skin objects whose procedures and stubs they call still
    // exist: destroying a skinned window takes it out of the skin's tables.
    DestroyAllForms();
    Trace("forms");
    ProgramState& p = Program();
    p.broadcastOpenFlag.clear();
    p.noticeContent.clear();
    p.noticeTitle.clear();
    p.noticeLink.clear();
    Trace("service texts");
    p.topWindowList.reset();
    Trace("topWindowList");
    // The end is usually asked for from inside a skinned window's procedure (the close
    // question, a menu, a caption button): that call returns through the skin's stub and code,
    // so the skin objects go once the current event has returned, as closed forms do. When the
    // program really ends the process is gone before then, and the system takes everything.
    Toolkit::PostToUi(ReleaseSkinObjects);
}

}  // namespace jc
