/*
 * Creates the native windows behind a form's controls, stores their properties and turns window
 * messages into the controls' events. A control keeps its current values in props_ and the
 * layout's original ones in row_; CreateWindowOf builds a window or pane from props_, and Release
 * restores props_ from row_. Setters work on the stored values and, while a window exists, on it
 * too. Places are stored in design units and scaled by the form's DPI on the way to the window.
 * Messages arrive in ControlProc, which first routes child notifications and then raises the
 * control's own events.
 */
#include "shell/Control.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "shell/BrowserPane.h"
#include "shell/FormInternals.h"
#include "shell/TcpClient.h"
#include "win/Dpi.h"
#include "win/Gbk.h"
#include "win/GdiScopes.h"

namespace jc {

namespace {

// Being called at all means the face is installed; returning 0 ends the enumeration at the first
// match.
int CALLBACK FontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The controls' font: one that has Chinese characters. The system's dialog font lacks them on
// non-Chinese systems (and under Wine), where every caption would show empty boxes. One per DPI,
// 12 pixels high at 96 DPI; kept for the program's life (a handful at most).
HFONT ControlFont(int dpi) {
    static std::map<int, HFONT> fonts;
    HFONT& font = fonts[dpi];
    // A font is never deleted here because controls keep using the handle they got through
    // WM_SETFONT. The stock fallback is cached as well, so the search runs once per DPI.
    if (font) return font;
    font = [dpi] {
        const WindowDc screen(nullptr);
        HFONT chosen = nullptr;
        for (const wchar_t* face : {L"SimSun", L"Microsoft YaHei", L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei",
                                    L"Noto Sans CJK SC"}) {
            LOGFONTW lf{};
            lf.lfCharSet = DEFAULT_CHARSET;
            wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
            bool found = false;
            EnumFontFamiliesExW(screen.Dc(), &lf, FontFound, reinterpret_cast<LPARAM>(&found), 0);
            if (found) {
                // A negative height asks for the height of the characters, without the cell's
                // internal leading.
                lf.lfHeight = ScaleFontHeight(-12, dpi);
                lf.lfWeight = FW_NORMAL;
                lf.lfQuality = DEFAULT_QUALITY;
                chosen = CreateFontIndirectW(&lf);
                break;
            }
        }
        return chosen ? chosen : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

// Splits at line feeds and drops a carriage return before them: "a\r\nb" gives "a" and "b". Empty
// text gives one empty part, and a final line break adds an empty part, so InsertTabs makes a
// blank tab in both cases.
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
        // The structure wants a writable pointer; &w[0] is valid even for an empty caption, where
        // it points at the terminator.
        item.pszText = &w[0];
        SendMessageW(tab, TCM_INSERTITEMW, i++, reinterpret_cast<LPARAM>(&item));
    }
    return i;
}

void AddItems(HWND combo, const std::vector<std::string>& items) {
    for (const auto& item : items)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
}

// Every control window is subclassed through the common controls' chain, which passes on what
// the toolkit does not consume and lets a skin subclass the window above it.
constexpr UINT_PTR kControlSubclass = 1;
// Declared noexcept, as is SwatchProc: an exception that gets this far ends the program instead of
// unwinding through the system's window code.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) noexcept;
LRESULT CALLBACK SwatchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

// The place of a child window relative to its parent's client area.
RECT PlaceOf(HWND hwnd) {
    // GetWindowRect answers in screen coordinates; the two corners are converted only for child
    // windows, so a top-level window keeps its screen place.
    RECT r{};
    GetWindowRect(hwnd, &r);
    HWND parent = GetParent(hwnd);
    if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A label shows its whole text, at any scale: one that starts on a group box's frame moves inside
// it, a one-line label narrower than its text widens to it, and one whose text would run past the
// form's right edge moves left until it ends inside. A label two lines high or more is a
// paragraph: its text wraps, so its width stays. Measured with the control font of the DPI, in
// pixels; the row keeps its design place.
constexpr int kGroupFrameInset = 3;

void FitLabelText(HWND label, const std::wstring& text, int dpi) {
    // Text with its own line breaks cannot be measured as one line, so such a label keeps its
    // place.
    if (text.empty() || text.find(L'\n') != std::wstring::npos) return;
    HWND parent = GetParent(label);
    HWND form = GetAncestor(label, GA_ROOT);
    SIZE extent{};
    {
        const WindowDc dc(label);
        // A fresh device context carries the system font, so the control font must be selected
        // before measuring.
        const SelectedObject font(dc.Dc(), ControlFont(dpi));
        if (!GetTextExtentPoint32W(dc.Dc(), text.c_str(), static_cast<int>(text.size()), &extent)) return;
    }
    RECT r = PlaceOf(label);
    const RECT before = r;
    const Control* p = ControlOf(parent);
    const int inset = ScaleToDpi(kGroupFrameInset, dpi);
    if (p && p->Kind() == ControlKind::GroupBox && r.left < inset) r.left = inset;
    // With text 16 pixels high, a label of 32 pixels counts as a paragraph and one of 31 as a
    // single line.
    const bool paragraph = r.bottom - r.top >= 2 * extent.cy;
    if (!paragraph && r.right - r.left < extent.cx) r.right = r.left + extent.cx;
    if (r.bottom - r.top < extent.cy) r.bottom = r.top + extent.cy;
    // Only text that fits on one line in the label is shifted. Its end is mapped to the form's
    // coordinates first, since the label may sit inside a group box or panel.
    if (form && form != label && extent.cx <= r.right - r.left) {
        RECT client{};
        GetClientRect(form, &client);
        POINT textEnd{r.left + extent.cx, r.top};
        MapWindowPoints(parent, form, &textEnd, 1);
        const LONG over = textEnd.x - (client.right - inset);
        // The shift stops at the parent's left edge. With a client width of 400 and an inset of 3
        // the limit is 397: text ending at 410 is 13 over, but a label at left 8 moves only 8.
        if (over > 0) OffsetRect(&r, -std::min<LONG>(over, r.left), 0);
    }
    if (!EqualRect(&r, &before)) MoveWindow(label, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

}  // namespace

// One extra character holds the terminator. The reported length may exceed the real one, so the
// string is cut to the count actually copied.
std::wstring WindowTextOf(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::wstring w(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hwnd, &w[0], n + 1);
    w.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return w;
}

// Must run before the first picture or swatch window is created; later calls do nothing.
void RegisterControlClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without this style Windows sends no WM_LBUTTONDBLCLK, and onDoubleClick would stay silent
    // for these classes.
    wc.style = CS_DBLCLKS;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpfnWndProc = DefWindowProcW;  // subclassed by ControlProc like every other control
    wc.lpszClassName = kPictureClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = SwatchProc;
    wc.lpszClassName = kSwatchClass;
    RegisterClassExW(&wc);
}

// --------------------------------------------------------------------------------- Control

Control::Control(Form* form, ControlRow row)
    : form_(form), props_(std::move(row)), state_(std::make_unique<State>()) {
    // The argument has been moved into props_, so the untouched layout copy is taken from there. A
    // TCP client exists from here on, without any window.
    row_ = props_;
    if (props_.kind == ControlKind::TcpClient) state_->tcp = std::make_unique<TcpClient>();
}

// Defined here, where State is a complete type, which its unique_ptr needs in order to delete it.
Control::~Control() = default;

HWND Control::Handle() const { return hwnd_; }

// Places and sizes read back from a window are in design units, like the rows that set them.
int Control::Left() const {
    return Toolkit::RunOnUi(
        [&] { return hwnd_ ? UnscaleFromDpi(static_cast<int>(PlaceOf(hwnd_).left), form_->Dpi()) : props_.left; });
}
int Control::Top() const {
    return Toolkit::RunOnUi(
        [&] { return hwnd_ ? UnscaleFromDpi(static_cast<int>(PlaceOf(hwnd_).top), form_->Dpi()) : props_.top; });
}
int Control::Width() const {
    return Toolkit::RunOnUi([&] {
        // Kinds marked kRowWidth report the width that was set, even when the window itself has
        // another.
        if (!hwnd_ || TraitsOf(props_.kind).Has(kRowWidth)) return props_.width;
        RECT r = PlaceOf(hwnd_);
        return UnscaleFromDpi(static_cast<int>(r.right - r.left), form_->Dpi());
    });
}
int Control::Height() const {
    return Toolkit::RunOnUi([&] {
        if (!hwnd_) return props_.height;
        RECT r = PlaceOf(hwnd_);
        return UnscaleFromDpi(static_cast<int>(r.bottom - r.top), form_->Dpi());
    });
}

// These four setters take the other three values from props_ and not from the window, so an
// adjustment made by FitLabelText does not creep into the stored layout.
void Control::SetLeft(int v) { Move(v, props_.top, props_.width, props_.height); }
void Control::SetTop(int v) { Move(props_.left, v, props_.width, props_.height); }
void Control::SetWidth(int v) { Move(props_.left, props_.top, v, props_.height); }
void Control::SetHeight(int v) { Move(props_.left, props_.top, props_.width, v); }

// The values are stored even without a window, and CreateWindowOf uses them later.
void Control::Move(int left, int top, int width, int height) {
    Toolkit::RunOnUi([&] {
        props_.left = left;
        props_.top = top;
        props_.width = width;
        props_.height = height;
        ControlAccess::Relayout(*this);
    });
}

// Scales from the design units each time, so rounding does not build up over several DPI changes.
// The pane is checked first because a pane control may have a window handle too.
void ControlAccess::Relayout(Control& c) {
    const ControlRow& s = c.props_;
    const int dpi = c.form_->Dpi();
    const int left = ScaleToDpi(s.left, dpi), top = ScaleToDpi(s.top, dpi);
    const int width = ScaleToDpi(s.width, dpi), height = ScaleToDpi(s.height, dpi);
    if (c.state_->pane) {
        c.state_->pane->Move(left, top, width, height);
    } else if (c.hwnd_) {
        // The same sum as in CreateWindowOf: dropHeight is added to the window but never to the
        // stored height.
        const int windowHeight = ScaleToDpi(s.height + TraitsOf(s.kind).dropHeight, dpi);
        MoveWindow(c.hwnd_, left, top, width, windowHeight, TRUE);
    }
}

// The order matters: Relayout puts a label back at its design place, the new font follows, and
// only then is the text fitted. Fitting earlier would be undone by Relayout.
void ControlAccess::ChangeDpi(Control& c) {
    Relayout(c);
    if (!c.hwnd_ || c.state_->pane) return;
    SendMessageW(c.hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(c.form_->Dpi())), TRUE);
    if (c.props_.kind == ControlKind::Label || c.props_.kind == ControlKind::TransparentLabel)
        FitLabelText(c.hwnd_, WindowTextOf(c.hwnd_), c.form_->Dpi());
}

bool Control::Visible() const { return Toolkit::RunOnUi([&] { return props_.visible; }); }

void Control::SetVisible(bool v) {
    Toolkit::RunOnUi([&] {
        // The wish is stored apart from what shows: a control on a hidden tab page stays hidden
        // now and appears when ApplyPages reaches its page.
        props_.visible = v;
        bool show = v && ControlAccess::PageShowing(*this);
        if (state_->pane)
            state_->pane->SetVisible(show);
        else if (hwnd_)
            ShowWindow(hwnd_, show ? SW_SHOWNA : SW_HIDE);
    });
}

std::string Control::Text() const {
    return Toolkit::RunOnUi([&] {
        // The user may have edited these kinds, so the window holds the current text and props_
        // may be behind.
        if (hwnd_ && TraitsOf(props_.kind).Has(kTextFromWindow)) return Gbk(WindowTextOf(hwnd_));
        return props_.text;
    });
}

void Control::SetText(const std::string& text) {
    Toolkit::RunOnUi([&] {
        props_.text = text;
        // A timer's text is its period in milliseconds. SetPeriod writes the number back, so
        // "250ms" is stored as "250", while "abc" and "-5" become "0" and stop the timer.
        if (props_.kind == ControlKind::Timer) {
            SetPeriod(std::atoi(text.c_str()));
            return;
        }
        HWND h = hwnd_;
        if (!h) return;
        if (props_.kind == ControlKind::TabControl) {
            // Deleting the tabs loses the selection, so it is put back when its index still
            // exists: index 2 survives a change to three captions but not to two.
            int current = static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
            SendMessageW(h, TCM_DELETEALLITEMS, 0, 0);
            int count = InsertTabs(h, text);
            if (current >= 0 && current < count) SendMessageW(h, TCM_SETCURSEL, current, 0);
            return;
        }
        const KindTraits& traits = TraitsOf(props_.kind);
        if (!traits.Has(kTextToWindow)) return;
        SetWindowTextW(h, Wide(text).c_str());
        // Such a control paints no background of its own, so its parent has to erase the area.
        if (traits.Has(kSeeThrough)) {
            // What lay behind the old text must be painted again.
            HWND parent = GetParent(h);
            RECT r = PlaceOf(h);
            RedrawWindow(parent, &r, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
    });
}

bool Control::Checked() const {
    return Toolkit::RunOnUi([&] {
        // A click changes only the window's state, not props_, so the window is asked while it
        // exists.
        if (hwnd_) return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
        return props_.checked;
    });
}

// BM_SETCHECK sends no click notification, so setting the mark from code raises no event here.
void Control::SetChecked(bool v) {
    Toolkit::RunOnUi([&] {
        props_.checked = v;
        if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
    });
}

int Control::CurrentTab() const {
    return Toolkit::RunOnUi([&] {
        if (hwnd_) return static_cast<int>(SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0));
        return state_->currentTab;
    });
}

void Control::SetCurrentTab(int index) {
    Toolkit::RunOnUi([&] {
        if (props_.kind != ControlKind::TabControl) return;
        HWND h = hwnd_;
        if (!h) {
            // The index is kept unchecked because there are no tabs to count yet; CreateWindowOf
            // compares it with the tab count.
            state_->currentTab = index;
            return;
        }
        int count = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
        if (index < 0 || index >= count) return;
        // Choosing the current tab again raises no event, so a handler that sets the same index
        // does not loop.
        if (SendMessageW(h, TCM_GETCURSEL, 0, 0) == index) return;
        // TCM_SETCURSEL sends no notification: the change event is raised here instead.
        SendMessageW(h, TCM_SETCURSEL, index, 0);
        state_->currentTab = index;
        // The pages are switched before the event, so a handler already finds the new page's
        // controls shown.
        ControlAccess::ApplyPages(*this);
        Raise(onTabChanged);
    });
}

int Control::Period() const { return Toolkit::RunOnUi([&] { return std::atoi(props_.text.c_str()); }); }

// A timer has no window of its own and runs on the form's. Before that window exists only the text
// is stored. A call with an unchanged period restarts the interval, and 0 or less stops the timer.
void Control::SetPeriod(int ms) {
    Toolkit::RunOnUi([&] {
        if (ms < 0) ms = 0;
        props_.text = std::to_string(ms);
        HWND formWindow = form_->Handle();
        if (!formWindow) return;
        if (state_->timerRunning) KillTimer(formWindow, state_->timerId);
        state_->timerRunning = false;
        if (ms > 0) state_->timerRunning = SetTimer(formWindow, state_->timerId, static_cast<UINT>(ms), nullptr) != 0;
    });
}

uint32_t Control::Colour() const { return Toolkit::RunOnUi([&] { return state_->colour; }); }

void Control::SetColour(uint32_t c) {
    Toolkit::RunOnUi([&] {
        // Only the three colour bytes are kept: 0xFF0000FF becomes 0x0000FF, which is red in
        // COLORREF order.
        state_->colour = c & 0xFFFFFF;
        if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
    });
}

std::string Control::FileName() const { return Toolkit::RunOnUi([&] { return state_->fileName; }); }

bool Control::FileNameRefused() const { return Toolkit::RunOnUi([&] { return state_->fileNameRefused; }); }

bool Control::ShowOpen() {
    return Toolkit::RunOnUi([&] {
        // The filter is kept as "description|pattern|..." and handed over NUL-separated.
        std::wstring filter = Wide(props_.text.empty() ? std::string("所有文件|*.*") : props_.text);
        std::replace(filter.begin(), filter.end(), L'|', L'\0');
        // The list must end in two NULs, or the dialog would read past it: "A|*.txt" becomes A,
        // NUL, *.txt, NUL, NUL.
        filter.append(2, L'\0');
        // The buffer starts zeroed because the dialog takes any text in it as the initial file
        // name. A path too long for it makes the call fail, which counts as no choice.
        std::vector<wchar_t> file(4096, L'\0');
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = form_->Handle();
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        // OFN_NOCHANGEDIR keeps the process's current directory, on which relative paths depend.
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        const bool ok = GetOpenFileNameW(&ofn) != 0;
        // The name is kept as GBK text: one with a character GBK lacks would name another file.
        std::string name;
        // ShowOpen returns false both for a cancelled dialog and for a refused name;
        // FileNameRefused tells the two apart. Cancelling also empties the stored file name.
        state_->fileNameRefused = ok && !GbkExactly(file.data(), name);
        state_->fileName = name;
        return ok && !state_->fileNameRefused;
    });
}

bool Control::ShowPicker() {
    bool chosen = Toolkit::RunOnUi([&] {
        // The custom colours are static, so they last between openings and are shared by all
        // pickers.
        static COLORREF custom[16] = {};
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = form_->Handle();
        cc.rgbResult = state_->colour;
        cc.lpCustColors = custom;
        cc.Flags = CC_RGBINIT | CC_FULLOPEN;
        // Cancelling leaves the colour as it was and raises no event.
        if (!ChooseColorW(&cc)) return false;
        state_->colour = cc.rgbResult & 0xFFFFFF;
        if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
        Raise(onColourChanged);
        return true;
    });
    return chosen;
}

std::vector<std::string> Control::Items() const {
    return Toolkit::RunOnUi([&] {
        HWND h = hwnd_;
        if (!h || props_.kind != ControlKind::ComboBox) return props_.items;
        std::vector<std::string> items;
        int n = static_cast<int>(SendMessageW(h, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // An error comes back as a negative length and is treated as an empty item, so the
            // list keeps its count and order.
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
        HWND h = hwnd_;
        if (!h || props_.kind != ControlKind::ComboBox) return;
        // CB_RESETCONTENT also clears the edit part, so the text is saved and put back even when
        // no new item matches it.
        std::wstring text = WindowTextOf(h);
        SendMessageW(h, CB_RESETCONTENT, 0, 0);
        AddItems(h, items);
        SetWindowTextW(h, text.c_str());
    });
}

void Control::Navigate(const std::string& url) {
    Toolkit::RunOnUi([&] {
        // Without a pane the address is dropped, not kept for later.
        if (state_->pane) state_->pane->Navigate(url);
    });
}

TcpClient* Control::AsTcpClient() { return state_->tcp.get(); }
// The control keeps ownership. The pointer is null until CreateWindowOf has made the pane, and it
// is invalid after Release.
BrowserPane* Control::AsBrowser() { return state_->pane.get(); }

// ----------------------------------------------------------------------------- internals

bool ControlAccess::PageShowing(const Control& c) {
    // A control that is not on a tab page counts as showing; so does one whose named parent is
    // missing or is no tab control.
    if (c.props_.page < 0 || c.props_.parent.empty()) return true;
    Control* parent = c.form_->Find(c.props_.parent);
    if (!parent || parent->Kind() != ControlKind::TabControl) return true;
    // The window's selection counts while there is one; before that, the index stored by
    // SetCurrentTab does.
    int current = parent->hwnd_ ? static_cast<int>(SendMessageW(parent->hwnd_, TCM_GETCURSEL, 0, 0))
                                : parent->state_->currentTab;
    return current == c.props_.page;
}

// Children are found by their parent's name, and those with a negative page are left alone. A
// child hidden by SetVisible stays hidden on its own page too.
void ControlAccess::ApplyPages(Control& tab) {
    for (auto& child : tab.form_->impl_->controls) {
        if (child->props_.parent != tab.props_.name || child->props_.page < 0) continue;
        bool show = child->props_.visible && PageShowing(*child);
        if (child->state_->pane)
            child->state_->pane->SetVisible(show);
        else if (child->hwnd_)
            ShowWindow(child->hwnd_, show ? SW_SHOWNA : SW_HIDE);
    }
}

// Returns false only when a window or pane could not be made; kinds without a window succeed with
// hwnd_ still null.
bool ControlAccess::CreateWindowOf(Control& c, HWND parent, bool firstOfRun) {
    const ControlRow& s = c.props_;
    Control::State& st = *c.state_;
    const KindTraits& traits = TraitsOf(s.kind);
    bool show = s.visible && PageShowing(c);
    if (traits.Has(kPane)) {
        st.pane = MakeBrowserPane();
        if (!st.pane) return false;
        Control* self = &c;
        // Set before Create, so that an event raised during creation is not lost. The callback
        // holds the control's bare address, so the control must stay where it is while the pane
        // lives.
        st.pane->onDocumentComplete = [self](const std::string& url) { Raise(self->onDocumentComplete, url); };
        const int dpi = c.form_->Dpi();
        if (!st.pane->Create(parent, ScaleToDpi(s.left, dpi), ScaleToDpi(s.top, dpi), ScaleToDpi(s.width, dpi),
                             ScaleToDpi(s.height, dpi))) {
            st.pane.reset();
            return false;
        }
        if (!show) st.pane->SetVisible(false);
        c.hwnd_ = st.pane->Handle();
        // The pane's window gets the property that leads back to its control, but it is not
        // subclassed with ControlProc.
        if (c.hwnd_) SetPropW(c.hwnd_, kControlProp, &c);
        return true;
    }
    if (!traits.windowClass) return true;  // no window
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (show ? WS_VISIBLE : 0) | traits.style;
    // Compared in design units, so the style does not depend on the DPI.
    if (s.height >= kTallRow) style |= traits.tallStyle;
    // In a run of such controls only the first opens a group and takes Tab; the arrow keys move
    // within the group.
    if (traits.Has(kGroupsRuns) && firstOfRun) style |= WS_GROUP | WS_TABSTOP;
    std::wstring text = traits.Has(kStartsWithText) ? Wide(s.text) : std::wstring();
    const int dpi = c.form_->Dpi();
    HWND h = CreateWindowExW(traits.exStyle, traits.windowClass, text.c_str(), style, ScaleToDpi(s.left, dpi),
                             ScaleToDpi(s.top, dpi), ScaleToDpi(s.width, dpi),
                             ScaleToDpi(s.height + traits.dropHeight, dpi), parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(st.id)), GetModuleHandleW(nullptr),
                             nullptr);
    if (!h) return false;
    c.hwnd_ = h;
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(dpi)), FALSE);
    if (s.kind == ControlKind::Label || s.kind == ControlKind::TransparentLabel) FitLabelText(h, text, dpi);
    // ControlProc finds its control through this property and merely passes messages on without
    // it, so it is set before subclassing.
    SetPropW(h, kControlProp, &c);
    SetWindowSubclass(h, ControlProc, kControlSubclass, 0);
    if (traits.Has(kStartsChecked) && s.checked) SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
    if (s.kind == ControlKind::ComboBox) {
        AddItems(h, s.items);
        SetWindowTextW(h, Wide(s.text).c_str());
    } else if (s.kind == ControlKind::TabControl) {
        int count = InsertTabs(h, s.text);
        // An index outside the tabs is ignored. Reading the selection back afterwards makes
        // currentTab agree with the window.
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
    // Only the flag is cleared, because a window's timers end with the window.
    st.timerRunning = false;
    st.currentTab = 0;
    st.colour = 0;
    c.hwnd_ = nullptr;
    // Values changed by setters are dropped, so the next CreateWindowOf starts from the layout
    // again.
    c.props_ = c.row_;
}

// Handles messages that a parent receives about its children. True means the message is dealt with
// and *result holds the answer; on false the caller goes on with it.
bool ControlAccess::RouteChildMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    switch (msg) {
        case WM_COMMAND: {
            Control* c = ControlOf(reinterpret_cast<HWND>(lp));
            // A menu or accelerator command carries no window in lp and is left to the caller.
            if (!c || !lp) return false;
            const KindTraits& traits = TraitsOf(c->Kind());
            if (!traits.onCommand) return false;
            // Other notification codes of a control that has a command event are consumed without
            // raising anything.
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
                // The handler may destroy the control, so nothing after this line uses c.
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
            // A user's click on a tab takes the same steps as SetCurrentTab: store the index,
            // switch the pages, then raise the event.
            c->state_->currentTab = static_cast<int>(SendMessageW(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
            ApplyPages(*c);
            Raise(c->onTabChanged);
            *result = 0;
            return true;
        }
        case WM_CTLCOLORSTATIC: {
            Control* c = ControlOf(reinterpret_cast<HWND>(lp));
            if (!c || !TraitsOf(c->Kind()).Has(kSeeThrough)) return false;
            // With a transparent text background and an empty brush, whatever the parent painted
            // stays visible behind the text.
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
            return true;
        }
        default:
            return false;
    }
}

LRESULT ControlAccess::ControlMessage(Control& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT routed = 0;
    // Children come first because a control may itself be a parent, such as a group box, and then
    // receives their notifications.
    if (RouteChildMessage(msg, wp, lp, &routed)) return routed;
    const bool mouseTarget = TraitsOf(c.Kind()).Has(kTakesMouse);
    switch (msg) {
        // The events only observe: after the handler the message still goes down the chain, so the
        // control reacts as usual.
        case WM_LBUTTONDOWN:
            if (mouseTarget) Raise(c.onLeftDown);
            break;
        case WM_LBUTTONDBLCLK:
            if (mouseTarget) Raise(c.onDoubleClick);
            break;
        case WM_KEYDOWN:
            Raise(c.onKeyPress, static_cast<int>(wp));
            break;
        case WM_NEXTDLGCTL:
            // At Tab a multi-line edit asks its parent to move the focus on, as a dialog would;
            // its parent here is a group box or panel, so the form's window is asked.
            if (HWND root = GetAncestor(hwnd, GA_ROOT); root && root != hwnd)
                return SendMessageW(root, WM_NEXTDLGCTL, wp, lp);
            break;
        // This is a window's last message: the property and the subclass are removed here, and the
        // message is still passed on so that the rest of the chain can clean up.
        case WM_NCDESTROY:
            RemovePropW(hwnd, kControlProp);
            RemoveWindowSubclass(hwnd, ControlProc, kControlSubclass);
            break;
        default:
            break;
    }
    // A handler may have destroyed the window (and its form) already.
    if (msg != WM_NCDESTROY && !IsWindow(hwnd)) return 0;
    return DefSubclassProc(hwnd, msg, wp, lp);
}

namespace {

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) noexcept {
    Control* c = ControlOf(hwnd);
    // Messages that arrive after the property is gone still get their default handling.
    if (!c) return DefSubclassProc(hwnd, msg, wp, lp);
    return ControlAccess::ControlMessage(*c, hwnd, msg, wp, lp);
}

// The colour picker's face: a swatch of the colour; a click opens the colour dialog.
LRESULT CALLBACK SwatchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    switch (msg) {
        case WM_PAINT: {
            const PaintDc paint(hwnd);
            RECT r;
            GetClientRect(hwnd, &r);
            Control* c = ControlOf(hwnd);
            // Black is painted when no control is attached to the window yet.
            FillWithColour(paint.Dc(), r, c ? c->Colour() : 0);
            FrameRect(paint.Dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return 0;
        }
        case WM_LBUTTONUP:
            // ShowPicker returns once its dialog has closed; a chosen colour invalidates the
            // window, which brings the next WM_PAINT.
            if (Control* c = ControlOf(hwnd)) c->ShowPicker();
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

}  // namespace jc
