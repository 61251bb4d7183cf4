#include "shell/Form.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "shell/BrowserPane.h"
#include "shell/TcpClient.h"
#include "shell/Toolkit.h"
#include "win/Gbk.h"

namespace jc {

namespace {

int CALLBACK FontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The controls' font: one that has Chinese characters. The system's dialog font lacks them on
// non-Chinese systems (and under Wine), where every caption would show empty boxes.
HFONT ControlFont() {
    static HFONT font = [] {
        HDC dc = GetDC(nullptr);
        HFONT chosen = nullptr;
        for (const wchar_t* face : {L"SimSun", L"Microsoft YaHei", L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei",
                                    L"Noto Sans CJK SC"}) {
            LOGFONTW lf{};
            lf.lfCharSet = DEFAULT_CHARSET;
            wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
            bool found = false;
            EnumFontFamiliesExW(dc, &lf, FontFound, reinterpret_cast<LPARAM>(&found), 0);
            if (found) {
                lf.lfHeight = -12;
                lf.lfWeight = FW_NORMAL;
                lf.lfQuality = DEFAULT_QUALITY;
                chosen = CreateFontIndirectW(&lf);
                break;
            }
        }
        ReleaseDC(nullptr, dc);
        return chosen ? chosen : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

constexpr wchar_t kFormClass[] = L"JcForm";
constexpr wchar_t kPictureClass[] = L"JcPictureBox";
constexpr wchar_t kSwatchClass[] = L"JcColourSwatch";
// Every control window carries its Control* under this property, so messages that arrive at
// a parent (WM_COMMAND, WM_NOTIFY, WM_CTLCOLORSTATIC) find the control they are about.
constexpr wchar_t kControlProp[] = L"JcControl";
constexpr UINT_PTR kFirstTimerId = 0x4A00;
constexpr int kFirstControlId = 1000;
// A combo box window is as tall as its drop-down list; the layout gives the closed height.
constexpr int kComboListHeight = 200;

// What each kind of control decides for itself, one row per kind in ControlKind's order.
enum KindFlag : unsigned {
    kPane = 1u << 0,           // its window is a browser pane's, made by the pane
    kStartsWithText = 1u << 1,  // the window is created with the row's text as its caption
    kTextFromWindow = 1u << 2,  // Text() reads the window's caption
    kTextToWindow = 1u << 3,    // SetText writes the window's caption
    kCaption = kStartsWithText | kTextFromWindow | kTextToWindow,
    kTakesMouse = 1u << 4,      // a press and a double click raise onLeftDown and onDoubleClick
    kSeeThrough = 1u << 5,      // drawn over what lies behind it (transparent background)
    kStartsChecked = 1u << 6,   // the row's check is set on the new window
    kGroupsRuns = 1u << 7,      // automatic radio buttons: one group per run of siblings
    kRowWidth = 1u << 8,        // Width() answers the row's width, not the window's
};

struct KindTraits {
    ControlKind kind;
    const wchar_t* windowClass;  // null: no window of its own (a browser's is its pane's)
    DWORD style;                 // besides WS_CHILD | WS_CLIPSIBLINGS and WS_VISIBLE
    DWORD exStyle;
    DWORD tallStyle;             // added when the row is at least kTallRow high
    int dropHeight;              // added below the layout's height: the window holds a drop-down list
    unsigned flags;              // KindFlag
    UINT command;                // the WM_COMMAND notification that raises onCommand
    std::function<void()> Control::*onCommand;  // null: WM_COMMAND is left to the window

    bool HasWindow() const { return windowClass || (flags & kPane); }
    bool Has(unsigned f) const { return (flags & f) == f; }
};

// A box taller than two lines of text holds several lines.
constexpr int kTallRow = 40;
constexpr DWORD kMultiLine = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;

using K = ControlKind;
constexpr KindTraits kKinds[] = {
    // kind, window class, style, extended style, tall style, drop height, flags, command, event
    {K::Label, L"Static", SS_NOTIFY | SS_LEFT, 0, 0, 0, kCaption | kTakesMouse, 0, nullptr},
    {K::TransparentLabel, L"Static", SS_NOTIFY | SS_LEFT, WS_EX_TRANSPARENT, 0, 0,
     kCaption | kTakesMouse | kSeeThrough, 0, nullptr},
    {K::PictureBox, kPictureClass, WS_CLIPCHILDREN, 0, 0, 0, kTextFromWindow | kTextToWindow | kTakesMouse, 0,
     nullptr},
    {K::Button, L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, kCaption, BN_CLICKED, &Control::onClick},
    {K::Edit, L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kMultiLine, 0, kCaption, EN_CHANGE,
     &Control::onTextChanged},
    {K::CheckBox, L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, kCaption | kStartsChecked, BN_CLICKED,
     &Control::onClick},
    {K::RadioButton, L"Button", BS_AUTORADIOBUTTON, 0, 0, 0, kCaption | kStartsChecked | kGroupsRuns,
     BN_CLICKED, &Control::onClick},
    {K::ComboBox, L"ComboBox", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, 0,
     kComboListHeight, kCaption | kRowWidth, CBN_SELCHANGE, &Control::onItemChosen},
    {K::GroupBox, L"Button", BS_GROUPBOX | WS_CLIPCHILDREN, 0, 0, 0, kCaption, 0, nullptr},
    {K::TabControl, WC_TABCONTROLW, WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 0, 0, 0, nullptr},
    {K::Browser, nullptr, 0, 0, 0, 0, kPane, 0, nullptr},
    {K::Timer, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
    {K::TcpClient, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
    {K::BalloonTip, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
    {K::ColorPicker, kSwatchClass, 0, 0, 0, 0, kTextToWindow, 0, nullptr},
    {K::CommonDialog, nullptr, 0, 0, 0, 0, 0, 0, nullptr},
};

constexpr bool RowsInKindOrder() {
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (static_cast<size_t>(kKinds[i].kind) != i) return false;
    return std::size(kKinds) == static_cast<size_t>(ControlKind::CommonDialog) + 1;
}
static_assert(RowsInKindOrder(), "one row per control kind, in ControlKind's order");

const KindTraits& TraitsOf(ControlKind k) { return kKinds[static_cast<size_t>(k)]; }

template <typename T>
T OnUi(const std::function<T()>& fn) {
    T result{};
    Toolkit::RunOnUi([&] { result = fn(); });
    return result;
}

std::wstring WindowTextOf(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::wstring w(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hwnd, &w[0], n + 1);
    w.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return w;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part.back() == '\r') part.pop_back();
        parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Adds a tab per line of text; returns how many there are now.
int InsertTabs(HWND tab, const std::string& text) {
    int i = 0;
    for (const auto& caption : SplitLines(text)) {
        std::wstring w = Wide(caption);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = &w[0];
        SendMessageW(tab, TCM_INSERTITEMW, i++, reinterpret_cast<LPARAM>(&item));
    }
    return i;
}

void AddItems(HWND combo, const std::vector<std::string>& items) {
    for (const auto& item : items)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
}

Control* ControlOf(HWND hwnd) { return hwnd ? static_cast<Control*>(GetPropW(hwnd, kControlProp)) : nullptr; }

template <typename Fn, typename... A>
void Raise(const Fn& handler, A&&... args) {
    // A copy: the handler may replace itself while it runs.
    auto h = handler;
    if (h) h(std::forward<A>(args)...);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK SwatchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

void RegisterClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(129));
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
    wc.hIcon = nullptr;
    wc.lpfnWndProc = DefWindowProcW;  // subclassed by ControlProc like every other control
    wc.lpszClassName = kPictureClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = SwatchProc;
    wc.lpszClassName = kSwatchClass;
    RegisterClassExW(&wc);
}

}  // namespace

// ------------------------------------------------------------------------------------ state

struct Control::State {
    WNDPROC oldProc = nullptr;
    UINT_PTR timerId = 0;
    bool timerRunning = false;
    std::unique_ptr<TcpClient> tcp;
    std::unique_ptr<BrowserPane> pane;
    uint32_t colour = 0;
    std::string fileName;
    int currentTab = 0;
    int id = 0;
};

struct Form::Impl {
    HWND hwnd = nullptr;
    HWND tip = nullptr;
    std::vector<std::unique_ptr<Control>> controls;
    bool ready = false;           // controls made and the created event has run
    bool destroyNotified = false;  // the will-be-destroyed event has run for this window
    LPARAM clientSize = 0;         // as the last WM_SIZE gave it
};

// The toolkit's own access to controls and forms: window creation, message routing, pages.
struct ControlAccess {
    static bool PageShowing(const Control& c);
    static void ApplyPages(Control& tab);
    static bool CreateWindowOf(Control& c, HWND parent, bool firstOfRun);
    static void Release(Control& c);
    // A message about a child control that arrived at its parent window (the form or a
    // container control). Returns true with *result set when the message was consumed.
    static bool RouteChildMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    static LRESULT ControlMessage(Control& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT FormMessage(Form& f, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static void OnTimer(Form& f, UINT_PTR id);
    static void StackSiblings(Form& f);
    static Control::State& StateOf(Control& c) { return *c.state_; }
};

// --------------------------------------------------------------------------------- Control

Control::Control(Form* form, ControlRow row)
    : form_(form), props_(std::move(row)), state_(std::make_unique<State>()) {
    row_ = props_;
    if (props_.kind == ControlKind::TcpClient) state_->tcp = std::make_unique<TcpClient>();
}

Control::~Control() = default;

void* Control::Handle() const { return hwnd_; }

namespace {

// The place of a child window relative to its parent's client area.
RECT PlaceOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    HWND parent = GetParent(hwnd);
    if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

int Control::Left() const {
    return OnUi<int>([&] { return hwnd_ ? static_cast<int>(PlaceOf(static_cast<HWND>(hwnd_)).left) : props_.left; });
}
int Control::Top() const {
    return OnUi<int>([&] { return hwnd_ ? static_cast<int>(PlaceOf(static_cast<HWND>(hwnd_)).top) : props_.top; });
}
int Control::Width() const {
    return OnUi<int>([&] {
        if (!hwnd_ || TraitsOf(props_.kind).Has(kRowWidth)) return props_.width;
        RECT r = PlaceOf(static_cast<HWND>(hwnd_));
        return static_cast<int>(r.right - r.left);
    });
}
int Control::Height() const {
    return OnUi<int>([&] {
        if (!hwnd_) return props_.height;
        RECT r = PlaceOf(static_cast<HWND>(hwnd_));
        return static_cast<int>(r.bottom - r.top);
    });
}

void Control::SetLeft(int v) { Move(v, props_.top, props_.width, props_.height); }
void Control::SetTop(int v) { Move(props_.left, v, props_.width, props_.height); }
void Control::SetWidth(int v) { Move(props_.left, props_.top, v, props_.height); }
void Control::SetHeight(int v) { Move(props_.left, props_.top, props_.width, v); }

void Control::Move(int left, int top, int width, int height) {
    Toolkit::RunOnUi([&] {
        props_.left = left;
        props_.top = top;
        props_.width = width;
        props_.height = height;
        if (state_->pane) {
            state_->pane->Move(left, top, width, height);
        } else if (hwnd_) {
            const int windowHeight = height + TraitsOf(props_.kind).dropHeight;
            MoveWindow(static_cast<HWND>(hwnd_), left, top, width, windowHeight, TRUE);
        }
    });
}

bool Control::Visible() const { return OnUi<bool>([&] { return props_.visible; }); }

void Control::SetVisible(bool v) {
    Toolkit::RunOnUi([&] {
        props_.visible = v;
        bool show = v && ControlAccess::PageShowing(*this);
        if (state_->pane)
            state_->pane->SetVisible(show);
        else if (hwnd_)
            ShowWindow(static_cast<HWND>(hwnd_), show ? SW_SHOWNA : SW_HIDE);
    });
}

std::string Control::Text() const {
    return OnUi<std::string>([&] {
        if (hwnd_ && TraitsOf(props_.kind).Has(kTextFromWindow))
            return Gbk(WindowTextOf(static_cast<HWND>(hwnd_)));
        return props_.text;
    });
}

void Control::SetText(const std::string& text) {
    Toolkit::RunOnUi([&] {
        props_.text = text;
        if (props_.kind == ControlKind::Timer) {
            SetPeriod(std::atoi(text.c_str()));
            return;
        }
        HWND h = static_cast<HWND>(hwnd_);
        if (!h) return;
        if (props_.kind == ControlKind::TabControl) {
            int current = static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
            SendMessageW(h, TCM_DELETEALLITEMS, 0, 0);
            int count = InsertTabs(h, text);
            if (current >= 0 && current < count) SendMessageW(h, TCM_SETCURSEL, current, 0);
            return;
        }
        const KindTraits& traits = TraitsOf(props_.kind);
        if (!traits.Has(kTextToWindow)) return;
        SetWindowTextW(h, Wide(text).c_str());
        if (traits.Has(kSeeThrough)) {
            // What lay behind the old text must be painted again.
            HWND parent = GetParent(h);
            RECT r = PlaceOf(h);
            RedrawWindow(parent, &r, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
    });
}

bool Control::Checked() const {
    return OnUi<bool>([&] {
        if (hwnd_) return SendMessageW(static_cast<HWND>(hwnd_), BM_GETCHECK, 0, 0) == BST_CHECKED;
        return props_.checked;
    });
}

void Control::SetChecked(bool v) {
    Toolkit::RunOnUi([&] {
        props_.checked = v;
        if (hwnd_) SendMessageW(static_cast<HWND>(hwnd_), BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
    });
}

int Control::CurrentTab() const {
    return OnUi<int>([&] {
        if (hwnd_) return static_cast<int>(SendMessageW(static_cast<HWND>(hwnd_), TCM_GETCURSEL, 0, 0));
        return state_->currentTab;
    });
}

void Control::SetCurrentTab(int index) {
    Toolkit::RunOnUi([&] {
        if (props_.kind != ControlKind::TabControl) return;
        HWND h = static_cast<HWND>(hwnd_);
        if (!h) {
            state_->currentTab = index;
            return;
        }
        int count = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
        if (index < 0 || index >= count) return;
        if (SendMessageW(h, TCM_GETCURSEL, 0, 0) == index) return;
        // TCM_SETCURSEL sends no notification: the change event is raised here instead.
        SendMessageW(h, TCM_SETCURSEL, index, 0);
        state_->currentTab = index;
        ControlAccess::ApplyPages(*this);
        Raise(onTabChanged);
    });
}

int Control::Period() const { return OnUi<int>([&] { return std::atoi(props_.text.c_str()); }); }

void Control::SetPeriod(int ms) {
    Toolkit::RunOnUi([&] {
        if (ms < 0) ms = 0;
        props_.text = std::to_string(ms);
        HWND formWindow = static_cast<HWND>(form_->Handle());
        if (!formWindow) return;
        if (state_->timerRunning) KillTimer(formWindow, state_->timerId);
        state_->timerRunning = false;
        if (ms > 0) state_->timerRunning = SetTimer(formWindow, state_->timerId, static_cast<UINT>(ms), nullptr) != 0;
    });
}

uint32_t Control::Colour() const { return OnUi<uint32_t>([&] { return state_->colour; }); }

void Control::SetColour(uint32_t c) {
    Toolkit::RunOnUi([&] {
        state_->colour = c & 0xFFFFFF;
        if (hwnd_) InvalidateRect(static_cast<HWND>(hwnd_), nullptr, TRUE);
    });
}

std::string Control::FileName() const { return OnUi<std::string>([&] { return state_->fileName; }); }

bool Control::ShowOpen() {
    return OnUi<bool>([&] {
        // The filter is kept as "description|pattern|..." and handed over NUL-separated.
        std::wstring filter = Wide(props_.text.empty() ? std::string("所有文件|*.*") : props_.text);
        std::replace(filter.begin(), filter.end(), L'|', L'\0');
        filter.append(2, L'\0');
        std::vector<wchar_t> file(4096, L'\0');
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = static_cast<HWND>(form_->Handle());
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        bool ok = GetOpenFileNameW(&ofn) != 0;
        state_->fileName = ok ? Gbk(file.data()) : std::string();
        return ok;
    });
}

bool Control::ShowPicker() {
    bool chosen = OnUi<bool>([&] {
        static COLORREF custom[16] = {};
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = static_cast<HWND>(form_->Handle());
        cc.rgbResult = state_->colour;
        cc.lpCustColors = custom;
        cc.Flags = CC_RGBINIT | CC_FULLOPEN;
        if (!ChooseColorW(&cc)) return false;
        state_->colour = cc.rgbResult & 0xFFFFFF;
        if (hwnd_) InvalidateRect(static_cast<HWND>(hwnd_), nullptr, TRUE);
        Raise(onColourChanged);
        return true;
    });
    return chosen;
}

std::vector<std::string> Control::Items() const {
    return OnUi<std::vector<std::string>>([&] {
        HWND h = static_cast<HWND>(hwnd_);
        if (!h || props_.kind != ControlKind::ComboBox) return props_.items;
        std::vector<std::string> items;
        int n = static_cast<int>(SendMessageW(h, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            int len = static_cast<int>(SendMessageW(h, CB_GETLBTEXTLEN, i, 0));
            std::wstring w(static_cast<size_t>(len < 0 ? 0 : len) + 1, L'\0');
            len = static_cast<int>(SendMessageW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&w[0])));
            w.resize(len > 0 ? static_cast<size_t>(len) : 0);
            items.push_back(Gbk(w));
        }
        return items;
    });
}

void Control::SetItems(const std::vector<std::string>& items) {
    Toolkit::RunOnUi([&] {
        props_.items = items;
        HWND h = static_cast<HWND>(hwnd_);
        if (!h || props_.kind != ControlKind::ComboBox) return;
        std::wstring text = WindowTextOf(h);
        SendMessageW(h, CB_RESETCONTENT, 0, 0);
        AddItems(h, items);
        SetWindowTextW(h, text.c_str());
    });
}

void Control::Navigate(const std::string& url) {
    Toolkit::RunOnUi([&] {
        if (state_->pane) state_->pane->Navigate(url);
    });
}

TcpClient* Control::AsTcpClient() { return state_->tcp.get(); }
BrowserPane* Control::AsBrowser() { return state_->pane.get(); }

// ----------------------------------------------------------------------------- internals

bool ControlAccess::PageShowing(const Control& c) {
    if (c.props_.page < 0 || c.props_.parent.empty()) return true;
    Control* parent = c.form_->Find(c.props_.parent);
    if (!parent || parent->Kind() != ControlKind::TabControl) return true;
    int current = parent->hwnd_ ? static_cast<int>(SendMessageW(static_cast<HWND>(parent->hwnd_), TCM_GETCURSEL, 0, 0))
                                : parent->state_->currentTab;
    return current == c.props_.page;
}

void ControlAccess::ApplyPages(Control& tab) {
    for (auto& child : tab.form_->impl_->controls) {
        if (child->props_.parent != tab.props_.name || child->props_.page < 0) continue;
        bool show = child->props_.visible && PageShowing(*child);
        if (child->state_->pane)
            child->state_->pane->SetVisible(show);
        else if (child->hwnd_)
            ShowWindow(static_cast<HWND>(child->hwnd_), show ? SW_SHOWNA : SW_HIDE);
    }
}

bool ControlAccess::CreateWindowOf(Control& c, HWND parent, bool firstOfRun) {
    const ControlRow& s = c.props_;
    Control::State& st = *c.state_;
    const KindTraits& traits = TraitsOf(s.kind);
    bool show = s.visible && PageShowing(c);
    if (traits.Has(kPane)) {
        st.pane = MakeBrowserPane();
        if (!st.pane) return false;
        Control* self = &c;
        st.pane->onDocumentComplete = [self](const std::string& url) { Raise(self->onDocumentComplete, url); };
        if (!st.pane->Create(parent, s.left, s.top, s.width, s.height)) {
            st.pane.reset();
            return false;
        }
        if (!show) st.pane->SetVisible(false);
        c.hwnd_ = st.pane->Handle();
        if (c.hwnd_) SetPropW(static_cast<HWND>(c.hwnd_), kControlProp, &c);
        return true;
    }
    if (!traits.windowClass) return true;  // no window
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (show ? WS_VISIBLE : 0) | traits.style;
    if (s.height >= kTallRow) style |= traits.tallStyle;
    if (traits.Has(kGroupsRuns) && firstOfRun) style |= WS_GROUP | WS_TABSTOP;
    std::wstring text = traits.Has(kStartsWithText) ? Wide(s.text) : std::wstring();
    HWND h = CreateWindowExW(traits.exStyle, traits.windowClass, text.c_str(), style, s.left, s.top, s.width,
                             s.height + traits.dropHeight, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(st.id)), GetModuleHandleW(nullptr),
                             nullptr);
    if (!h) return false;
    c.hwnd_ = h;
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont()), FALSE);
    SetPropW(h, kControlProp, &c);
    st.oldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    if (traits.Has(kStartsChecked) && s.checked) SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
    if (s.kind == ControlKind::ComboBox) {
        AddItems(h, s.items);
        SetWindowTextW(h, Wide(s.text).c_str());
    } else if (s.kind == ControlKind::TabControl) {
        int count = InsertTabs(h, s.text);
        if (st.currentTab > 0 && st.currentTab < count) SendMessageW(h, TCM_SETCURSEL, st.currentTab, 0);
        st.currentTab = static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
    }
    return true;
}

// Undoes what the window's life left behind and puts the layout's properties back.
void ControlAccess::Release(Control& c) {
    Control::State& st = *c.state_;
    if (st.pane) {
        st.pane->Destroy();
        st.pane.reset();
    }
    if (st.tcp) st.tcp->Close();
    st.timerRunning = false;
    st.oldProc = nullptr;
    st.currentTab = 0;
    st.colour = 0;
    c.hwnd_ = nullptr;
    c.props_ = c.row_;
}

bool ControlAccess::RouteChildMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    switch (msg) {
        case WM_COMMAND: {
            Control* c = ControlOf(reinterpret_cast<HWND>(lp));
            if (!c || !lp) return false;
            const KindTraits& traits = TraitsOf(c->Kind());
            if (!traits.onCommand) return false;
            if (HIWORD(wp) == traits.command) {
                if (c->Kind() == ControlKind::ComboBox) {
                    // The edit part takes the chosen item's text only after this notification;
                    // the handler reads the current text, so set it first.
                    HWND h = reinterpret_cast<HWND>(lp);
                    int sel = static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0));
                    if (sel >= 0) {
                        int len = static_cast<int>(SendMessageW(h, CB_GETLBTEXTLEN, sel, 0));
                        std::wstring w(static_cast<size_t>(len < 0 ? 0 : len) + 1, L'\0');
                        SendMessageW(h, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(&w[0]));
                        SetWindowTextW(h, w.c_str());
                    }
                }
                Raise(c->*traits.onCommand);
            }
            *result = 0;
            return true;
        }
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            Control* c = hdr ? ControlOf(hdr->hwndFrom) : nullptr;
            if (!c || c->Kind() != ControlKind::TabControl || hdr->code != static_cast<UINT>(TCN_SELCHANGE))
                return false;
            c->state_->currentTab = static_cast<int>(SendMessageW(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
            ApplyPages(*c);
            Raise(c->onTabChanged);
            *result = 0;
            return true;
        }
        case WM_CTLCOLORSTATIC: {
            Control* c = ControlOf(reinterpret_cast<HWND>(lp));
            if (!c || !TraitsOf(c->Kind()).Has(kSeeThrough)) return false;
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            return true;
        }
        default:
            return false;
    }
}

LRESULT ControlAccess::ControlMessage(Control& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC old = c.state_->oldProc;
    LRESULT routed = 0;
    if (RouteChildMessage(msg, wp, lp, &routed)) return routed;
    const bool mouseTarget = TraitsOf(c.Kind()).Has(kTakesMouse);
    switch (msg) {
        case WM_LBUTTONDOWN:
            if (mouseTarget) Raise(c.onLeftDown);
            break;
        case WM_LBUTTONDBLCLK:
            if (mouseTarget) Raise(c.onDoubleClick);
            break;
        case WM_KEYDOWN:
            Raise(c.onKeyPress, static_cast<int>(wp));
            break;
        case WM_NCDESTROY:
            RemovePropW(hwnd, kControlProp);
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
            break;
        default:
            break;
    }
    // A handler may have destroyed the window (and its form) already.
    if (!old) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg != WM_NCDESTROY && !IsWindow(hwnd)) return 0;
    return CallWindowProcW(old, hwnd, msg, wp, lp);
}

// The stacking of sibling controls, decided once here for every form.
//
// Win32 puts each new child window below the siblings made before it, so windows made in table
// order stack with the earliest row on top. That order stands wherever the three rules below
// say nothing; they give the stacking the designer of a form laid out:
//  1. A control lying wholly inside a sibling's rectangle was placed on that sibling: it lies
//     above it (the announcement's title and text on the body strip, the "×" mark on the
//     heading strip, the logo on the label behind it). Of two siblings with the same rectangle
//     the later row was placed on the earlier one.
//  2. A control hidden in the layout is a cover shown on demand over what lies under it: it lies
//     above every visible sibling it overlaps, and nothing counts as placed on it (the strip
//     that covers the category bars in cinema mode, the masks over the live page).
//  3. A transparent label shows what it is laid on: it lies above every visible sibling it
//     overlaps (the link label that reaches over the announcement's background picture). Two
//     transparent labels keep table order; a control lying inside one was placed on it (rule 1).
// Two siblings that no rule orders keep table order: the main window's loading cover, made before
// the tab control, lies over the tab control and so over the browser panes while a page loads.
// Siblings share a parent window; the rectangles are the layout's (a combo box's closed height).
void ControlAccess::StackSiblings(Form& f) {
    struct Sibling {
        Control* c;
        RECT r;
    };
    std::map<HWND, std::vector<Sibling>> byParent;  // each list in table order
    for (auto& c : f.impl_->controls) {
        HWND h = static_cast<HWND>(c->hwnd_);
        if (!h) continue;
        const ControlRow& row = c->row_;
        byParent[GetParent(h)].push_back({c.get(), RECT{row.left, row.top, row.left + row.width, row.top + row.height}});
    }
    auto inside = [](const RECT& a, const RECT& b) {
        return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
    };
    auto overlap = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (auto& entry : byParent) {
        std::vector<Sibling>& list = entry.second;
        const size_t n = list.size();
        if (n < 2) continue;
        // above(i, j): sibling i lies above sibling j by one of the rules.
        auto above = [&](size_t i, size_t j) {
            const Sibling& a = list[i];
            const Sibling& b = list[j];
            const bool aVisible = a.c->row_.visible, bVisible = b.c->row_.visible;
            if (bVisible && inside(a.r, b.r) && (!inside(b.r, a.r) || i > j)) return true;
            if (!bVisible || !overlap(a.r, b.r)) return false;
            if (!aVisible) return true;
            return TraitsOf(a.c->Kind()).Has(kSeeThrough) && !TraitsOf(b.c->Kind()).Has(kSeeThrough) &&
                   !inside(b.r, a.r);
        };
        // From the top down: the earliest row that nothing left must lie above. The rules can
        // in principle go round in a circle; then the earliest row left is taken.
        std::vector<bool> placed(n, false);
        std::vector<size_t> order;
        while (order.size() < n) {
            size_t pick = n;
            for (size_t i = 0; i < n && pick == n; ++i) {
                if (placed[i]) continue;
                bool uncovered = true;
                for (size_t j = 0; j < n && uncovered; ++j)
                    if (j != i && !placed[j] && above(j, i)) uncovered = false;
                if (uncovered) pick = i;
            }
            for (size_t i = 0; i < n && pick == n; ++i)
                if (!placed[i]) pick = i;
            placed[pick] = true;
            order.push_back(pick);
        }
        HWND previous = HWND_TOP;
        for (size_t i : order) {
            HWND h = static_cast<HWND>(list[i].c->hwnd_);
            SetWindowPos(h, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            previous = h;
        }
    }
}

void ControlAccess::OnTimer(Form& f, UINT_PTR id) {
    for (auto& c : f.impl_->controls) {
        if (c->state_->timerId == id && c->state_->timerRunning) {
            Raise(c->onTick);
            return;
        }
    }
}

LRESULT ControlAccess::FormMessage(Form& f, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT routed = 0;
    if (RouteChildMessage(msg, wp, lp, &routed)) return routed;
    switch (msg) {
        case WM_TIMER:
            OnTimer(f, wp);
            return 0;
        case WM_SIZE:
            // The first showing repeats the size the window already has: only changes count.
            if (f.impl_->ready && lp != f.impl_->clientSize) {
                f.impl_->clientSize = lp;
                f.OnSizeChanged();
            }
            break;
        case WM_CLOSE:
            if (f.OnCanClose()) f.Destroy();
            return 0;
        case WM_DESTROY:
            if (!f.impl_->destroyNotified) {
                f.impl_->destroyNotified = true;
                f.OnWillDestroy();
            }
            // Before the child windows go: the browser panes are shut down while their
            // host windows still exist.
            for (auto& c : f.impl_->controls) {
                if (c->state_->timerRunning) KillTimer(hwnd, c->state_->timerId);
                c->state_->timerRunning = false;
                if (c->state_->pane) {
                    c->state_->pane->Destroy();
                    c->state_->pane.reset();
                }
            }
            break;
        case WM_NCDESTROY:
            for (auto& c : f.impl_->controls) Release(*c);
            f.impl_->hwnd = nullptr;
            f.impl_->tip = nullptr;
            f.impl_->ready = false;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

namespace {

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
    return ControlAccess::FormMessage(*form, hwnd, msg, wp, lp);
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    Control* c = ControlOf(hwnd);
    if (!c) return DefWindowProcW(hwnd, msg, wp, lp);
    return ControlAccess::ControlMessage(*c, hwnd, msg, wp, lp);
}

// The colour picker's face: a swatch of the colour; a click opens the colour dialog.
LRESULT CALLBACK SwatchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            Control* c = ControlOf(hwnd);
            HBRUSH fill = CreateSolidBrush(c ? c->Colour() : 0);
            FillRect(dc, &r, fill);
            DeleteObject(fill);
            FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONUP:
            if (Control* c = ControlOf(hwnd)) c->ShowPicker();
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

// ------------------------------------------------------------------------------------ Form

Form::Form(FormLayout layout) : layout_(std::move(layout)), impl_(std::make_unique<Impl>()) {
    int n = 0;
    for (const auto& row : layout_.controls) {
        std::unique_ptr<Control> c(new Control(this, row));
        c->state_->id = kFirstControlId + n;
        c->state_->timerId = kFirstTimerId + static_cast<UINT_PTR>(n);
        ++n;
        impl_->controls.push_back(std::move(c));
    }
}

Form::~Form() {
    if (impl_->hwnd) {
        // The window must not call back into a half-destroyed object.
        impl_->destroyNotified = true;
        Toolkit::RunOnUi([&] {
            if (impl_->hwnd) DestroyWindow(impl_->hwnd);
        });
    }
}

bool Form::IsCreated() const { return impl_->hwnd != nullptr; }
void* Form::Handle() const { return impl_->hwnd; }

Control* Form::Find(const std::string& name) const {
    for (auto& c : impl_->controls)
        if (c->Name() == name) return c.get();
    return nullptr;
}

Control& Form::operator[](const std::string& name) const {
    Control* c = Find(name);
    if (!c) std::abort();  // a layout and its code disagree: a programming error
    return *c;
}

bool Form::Create() {
    return OnUi<bool>([&] {
        if (impl_->hwnd) return true;
        RegisterClasses();
        DWORD style = WS_CLIPCHILDREN;
        if (layout_.bordered)
            style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        else
            style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
        impl_->destroyNotified = false;
        impl_->ready = false;
        HWND h = CreateWindowExW(0, kFormClass, Wide(layout_.caption).c_str(), style, layout_.left, layout_.top,
                                 layout_.width, layout_.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (!h) return false;
        impl_->hwnd = h;
        // Parents first: a row may name a parent that stands later in the table.
        std::vector<Control*> pending;
        for (auto& c : impl_->controls) pending.push_back(c.get());
        bool progress = true;
        while (!pending.empty() && progress) {
            progress = false;
            for (auto it = pending.begin(); it != pending.end();) {
                Control* c = *it;
                HWND parent = h;
                if (!c->props_.parent.empty()) {
                    Control* p = Find(c->props_.parent);
                    if (p && p != c && TraitsOf(p->Kind()).HasWindow()) {
                        if (std::find(pending.begin(), pending.end(), p) != pending.end()) {
                            ++it;
                            continue;
                        }
                        if (p->hwnd_) parent = static_cast<HWND>(p->hwnd_);
                    }
                }
                // A control that groups runs starts a group unless the sibling made last is
                // of its kind.
                bool firstOfRun = true;
                if (TraitsOf(c->Kind()).Has(kGroupsRuns)) {
                    HWND prev = GetWindow(parent, GW_CHILD);
                    HWND last = nullptr;
                    while (prev) {
                        last = prev;
                        prev = GetWindow(prev, GW_HWNDNEXT);
                    }
                    Control* lc = ControlOf(last);
                    firstOfRun = !(lc && lc->Kind() == c->Kind());
                }
                ControlAccess::CreateWindowOf(*c, parent, firstOfRun);
                it = pending.erase(it);
                progress = true;
            }
        }
        ControlAccess::StackSiblings(*this);
        for (auto& c : impl_->controls) {
            if (c->Kind() == ControlKind::Timer) c->SetPeriod(std::atoi(c->props_.text.c_str()));
        }
        RECT client{};
        GetClientRect(h, &client);
        impl_->clientSize = MAKELPARAM(client.right, client.bottom);
        impl_->ready = true;
        OnCreated();
        if (impl_->hwnd && layout_.visible) ShowWindow(impl_->hwnd, SW_SHOWNORMAL);
        return impl_->hwnd != nullptr;
    });
}

void Form::Destroy() {
    Toolkit::RunOnUi([&] {
        if (!impl_->hwnd) return;
        if (!impl_->destroyNotified) {
            impl_->destroyNotified = true;
            OnWillDestroy();
        }
        if (impl_->hwnd) DestroyWindow(impl_->hwnd);
    });
}

namespace {
RECT WindowRectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}
}  // namespace

int Form::Left() const {
    return OnUi<int>([&] { return impl_->hwnd ? static_cast<int>(WindowRectOf(impl_->hwnd).left) : layout_.left; });
}
int Form::Top() const {
    return OnUi<int>([&] { return impl_->hwnd ? static_cast<int>(WindowRectOf(impl_->hwnd).top) : layout_.top; });
}
int Form::Width() const {
    return OnUi<int>([&] {
        if (!impl_->hwnd) return layout_.width;
        RECT r = WindowRectOf(impl_->hwnd);
        return static_cast<int>(r.right - r.left);
    });
}
int Form::Height() const {
    return OnUi<int>([&] {
        if (!impl_->hwnd) return layout_.height;
        RECT r = WindowRectOf(impl_->hwnd);
        return static_cast<int>(r.bottom - r.top);
    });
}
int Form::ClientWidth() const {
    return OnUi<int>([&] {
        if (!impl_->hwnd) return layout_.width;
        RECT r{};
        GetClientRect(impl_->hwnd, &r);
        return static_cast<int>(r.right);
    });
}
int Form::ClientHeight() const {
    return OnUi<int>([&] {
        if (!impl_->hwnd) return layout_.height;
        RECT r{};
        GetClientRect(impl_->hwnd, &r);
        return static_cast<int>(r.bottom);
    });
}

bool Form::Visible() const {
    return OnUi<bool>([&] {
        if (!impl_->hwnd) return false;
        return (GetWindowLongW(impl_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    });
}

namespace {
void PlaceForm(HWND h, FormLayout& layout, int left, int top, int width, int height) {
    if (h) {
        MoveWindow(h, left, top, width, height, TRUE);
    } else {
        layout.left = left;
        layout.top = top;
        layout.width = width;
        layout.height = height;
    }
}
}  // namespace

void Form::SetLeft(int v) {
    Toolkit::RunOnUi([&] { PlaceForm(impl_->hwnd, layout_, v, Top(), Width(), Height()); });
}
void Form::SetTop(int v) {
    Toolkit::RunOnUi([&] { PlaceForm(impl_->hwnd, layout_, Left(), v, Width(), Height()); });
}
void Form::SetWidth(int v) {
    Toolkit::RunOnUi([&] { PlaceForm(impl_->hwnd, layout_, Left(), Top(), v, Height()); });
}
void Form::SetHeight(int v) {
    Toolkit::RunOnUi([&] { PlaceForm(impl_->hwnd, layout_, Left(), Top(), Width(), v); });
}

void Form::SetVisible(bool v) {
    Toolkit::RunOnUi([&] {
        if (impl_->hwnd)
            ShowWindow(impl_->hwnd, v ? SW_SHOW : SW_HIDE);
        else
            layout_.visible = v;
    });
}

std::string Form::Caption() const {
    return OnUi<std::string>([&] { return impl_->hwnd ? Gbk(WindowTextOf(impl_->hwnd)) : layout_.caption; });
}

void Form::SetCaption(const std::string& caption) {
    Toolkit::RunOnUi([&] {
        if (impl_->hwnd)
            SetWindowTextW(impl_->hwnd, Wide(caption).c_str());
        else
            layout_.caption = caption;
    });
}

bool Form::AlwaysOnTop() const {
    return OnUi<bool>([&] {
        return impl_->hwnd && (GetWindowLongW(impl_->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    });
}

void Form::SetAlwaysOnTop(bool v) {
    Toolkit::RunOnUi([&] {
        if (impl_->hwnd)
            SetWindowPos(impl_->hwnd, v ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    });
}

bool Form::AttachTip(const std::string& controlName, const std::string& text) {
    Control* c = Find(controlName);
    return c && AttachTip(c->Handle(), text);
}

bool Form::AttachTip(void* targetWindow, const std::string& text) {
    return OnUi<bool>([&] {
        HWND target = static_cast<HWND>(targetWindow);
        if (!impl_->hwnd || !target || !IsWindow(target)) return false;
        if (!impl_->tip) {
            impl_->tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                         WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, impl_->hwnd, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
            if (!impl_->tip) return false;
            // A width limit lets "\r\n" break the text into lines.
            SendMessageW(impl_->tip, TTM_SETMAXTIPWIDTH, 0, 400);
        }
        std::wstring w = Wide(text);
        TOOLINFOW ti{};
        // The version-2 size is understood by every comctl32, with or without a manifest.
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
        HWND owner = GetParent(target);
        ti.hwnd = owner ? owner : impl_->hwnd;
        ti.uId = reinterpret_cast<UINT_PTR>(target);
        ti.lpszText = &w[0];
        TOOLINFOW probe = ti;
        probe.lpszText = nullptr;
        if (SendMessageW(impl_->tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&probe))) {
            SendMessageW(impl_->tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
            return true;
        }
        return SendMessageW(impl_->tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
    });
}

void* Form::TipWindow() const { return impl_->tip; }

// ----------------------------------------------------------------------------- by name

namespace {

struct Registered {
    FormFactory factory;
    std::unique_ptr<Form> form;
};

std::map<std::string, Registered>& Forms() {
    static std::map<std::string, Registered> forms;  // touched on the UI thread only
    return forms;
}

// Released after the current event: DestroyForm is often called from a handler of the very
// form it destroys.
void ReleaseLater(std::unique_ptr<Form> form) {
    if (!form) return;
    Form* raw = form.release();
    Toolkit::PostToUi([raw] { delete raw; });
}

}  // namespace

void RegisterForm(const std::string& name, FormFactory factory) {
    Toolkit::RunOnUi([&] { Forms()[name].factory = std::move(factory); });
}

Form* LoadForm(const std::string& name) {
    return OnUi<Form*>([&]() -> Form* {
        auto it = Forms().find(name);
        if (it == Forms().end() || !it->second.factory) return nullptr;
        Registered& r = it->second;
        if (!r.form) r.form = r.factory();
        if (!r.form) return nullptr;
        if (!r.form->IsCreated() && !r.form->Create()) return nullptr;
        return r.form.get();
    });
}

Form* FindForm(const std::string& name) {
    return OnUi<Form*>([&]() -> Form* {
        auto it = Forms().find(name);
        if (it == Forms().end() || !it->second.form || !it->second.form->IsCreated()) return nullptr;
        return it->second.form.get();
    });
}

void DestroyForm(const std::string& name) {
    Toolkit::RunOnUi([&] {
        auto it = Forms().find(name);
        if (it == Forms().end() || !it->second.form) return;
        std::unique_ptr<Form> form = std::move(it->second.form);
        form->Destroy();
        ReleaseLater(std::move(form));
    });
}

void DestroyAllForms() {
    Toolkit::RunOnUi([&] {
        for (auto& entry : Forms()) {
            if (!entry.second.form) continue;
            std::unique_ptr<Form> form = std::move(entry.second.form);
            form->Destroy();
            ReleaseLater(std::move(form));
        }
    });
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace jc
