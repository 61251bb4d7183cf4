// Forms built from layout tables, their controls, properties and events.
//
// A form is a top-level window described by a table of rows (name, kind, parent, place,
// size, text, visible). Forms are registered by name and loaded and destroyed by name.
// Properties are read and written at once from any thread: calls from a worker thread are
// carried out on the UI thread (Toolkit::RunOnUi). Events run on the UI thread, one at a time.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jc {

enum class ControlKind {
    Label,             // static text
    TransparentLabel,  // static text drawn over what lies behind it
    PictureBox,
    Button,
    Edit,
    CheckBox,
    RadioButton,
    ComboBox,
    GroupBox,
    TabControl,        // text: tab captions separated by '\n'
    Browser,           // a BrowserPane (BrowserPane.h)
    Timer,             // text: the period in milliseconds ("0" = stopped)
    TcpClient,         // no window
    BalloonTip,        // no window; attach tips with Form::AttachTip
    ColorPicker,       // a colour swatch; a click on it opens the colour dialog
    CommonDialog,      // no window; text: filter as "description|pattern|description|pattern"
};

struct ControlRow {
    ControlRow() = default;
    // A row as a layout table writes it; trailing settings may be left out.
    ControlRow(std::string name_, ControlKind kind_, std::string parent_ = "", int left_ = 0, int top_ = 0,
                int width_ = 0, int height_ = 0, std::string text_ = "", bool visible_ = true,
                std::vector<std::string> items_ = {}, bool checked_ = false, int page_ = -1)
        : name(std::move(name_)), kind(kind_), parent(std::move(parent_)), left(left_), top(top_), width(width_),
          height(height_), text(std::move(text_)), visible(visible_), items(std::move(items_)), checked(checked_),
          page(page_) {}

    std::string name;    // GBK, as the form names it (e.g. "客户1")
    ControlKind kind = ControlKind::Label;
    std::string parent;  // "" = the window itself
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;    // caption / content / tabs / timer period / combo box text
    bool visible = true;
    std::vector<std::string> items;  // combo box items
    bool checked = false;            // check boxes and radio buttons
    // A control placed on a tab control: the tab it belongs to (shown only while that tab is
    // current), or -1 for a control shown on every tab.
    int page = -1;
};

struct FormLayout {
    std::string name;    // e.g. "窗口"
    std::string caption;
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    bool bordered = true;  // false: WS_POPUP without a frame of its own
    std::vector<ControlRow> controls;
};

class Form;
class TcpClient;
class BrowserPane;

class Control {
public:
    virtual ~Control();
    const std::string& Name() const { return props_.name; }
    ControlKind Kind() const { return props_.kind; }
    Form& Owner() const { return *form_; }
    // The native window, or null for controls without one (timer, TCP client, tips ...).
    void* Handle() const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    bool Visible() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void Move(int left, int top, int width, int height);
    void SetVisible(bool v);

    // Caption, content text or the combo box's current text (GBK).
    std::string Text() const;
    void SetText(const std::string& text);
    bool Checked() const;
    void SetChecked(bool v);
    // Tab control: the current tab, from 0. Setting it raises onTabChanged when it changes.
    int CurrentTab() const;
    void SetCurrentTab(int index);
    // Timer: the period in milliseconds, 0 stops it.
    int Period() const;
    void SetPeriod(int ms);
    // Colour picker: the colour (0x00BBGGRR). Common dialog: the file name chosen.
    uint32_t Colour() const;
    void SetColour(uint32_t c);
    std::string FileName() const;
    // Common dialog: shows the open dialog; the file name is "" when cancelled.
    bool ShowOpen();
    // Colour picker: shows the colour dialog; raises onColourChanged when one is chosen.
    bool ShowPicker();
    // Combo box items.
    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);
    // Browser: navigates its pane.
    void Navigate(const std::string& url);

    TcpClient* AsTcpClient();
    BrowserPane* AsBrowser();

    // Events (run on the UI thread).
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<void()> onLeftDown;
    std::function<void(int key)> onKeyPress;
    std::function<void()> onTextChanged;
    std::function<void()> onItemChosen;
    std::function<void()> onTabChanged;
    std::function<void()> onColourChanged;
    std::function<void()> onTick;
    std::function<void(const std::string& url)> onDocumentComplete;

protected:
    friend class Form;
    friend struct ControlAccess;
    Control(Form* form, ControlRow row);
    Form* form_;
    ControlRow props_;  // the control's properties as they are now
    ControlRow row_;  // the layout row; properties return to it when the form is destroyed
    void* hwnd_ = nullptr;
    struct State;
    std::unique_ptr<State> state_;
};

class Form {
public:
    explicit Form(FormLayout layout);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& Name() const { return layout_.name; }
    bool IsCreated() const;
    void* Handle() const;
    Control* Find(const std::string& name) const;
    Control& operator[](const std::string& name) const;  // the control must exist

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    int ClientHeight() const;
    bool Visible() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetVisible(bool v);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool AlwaysOnTop() const;
    void SetAlwaysOnTop(bool v);

    // Attaches a balloon tip (no icon) to a control of this form, or to any window handle.
    // Attaching again to the same target replaces its text. False when the form or the
    // target has no window.
    bool AttachTip(const std::string& controlName, const std::string& text);
    bool AttachTip(void* targetWindow, const std::string& text);
    // The form's tooltip window (null until a tip is attached).
    void* TipWindow() const;

    // Window events, as virtual handlers of the concrete form.
    virtual void OnCreated() {}
    virtual bool OnCanClose() { return true; }
    virtual void OnWillDestroy() {}
    virtual void OnSizeChanged() {}

    // Creates the window and its controls, runs OnCreated, shows it when the layout says so.
    bool Create();
    // Destroys the window and its controls; the form can be created again.
    void Destroy();

protected:
    FormLayout layout_;

private:
    friend class Control;
    friend struct ControlAccess;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Forms by name. A factory is registered once; LoadForm creates the form (not modal) and
// keeps it until DestroyForm. Loading a form whose window exists returns it unchanged (it is
// not shown); a form closed by the user is created again. DestroyForm destroys the window and
// releases the object once the current event has returned: pointers to it become invalid.
using FormFactory = std::function<std::unique_ptr<Form>()>;
void RegisterForm(const std::string& name, FormFactory factory);
Form* LoadForm(const std::string& name);
Form* FindForm(const std::string& name);  // null unless its window exists
void DestroyForm(const std::string& name);
void DestroyAllForms();

int ScreenWidth();
int ScreenHeight();

}  // namespace jc
