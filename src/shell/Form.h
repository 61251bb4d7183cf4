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
    ColorPicker,       // no window
    CommonDialog,      // no window
};

struct ControlSpec {
    std::string name;    // GBK, as the form names it (e.g. "客户1")
    ControlKind kind;
    std::string parent;  // "" = the window itself
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;    // caption / content / tabs / timer period
    bool visible = true;
};

struct FormSpec {
    std::string name;    // e.g. "窗口"
    std::string caption;
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    bool bordered = true;  // false: WS_POPUP without a frame of its own
    std::vector<ControlSpec> controls;
};

class Form;
class TcpClient;
class BrowserPane;

class Control {
public:
    virtual ~Control();
    const std::string& Name() const { return spec_.name; }
    ControlKind Kind() const { return spec_.kind; }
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
    Control(Form* form, ControlSpec spec);
    Form* form_;
    ControlSpec spec_;
    void* hwnd_ = nullptr;
    struct State;
    std::unique_ptr<State> state_;
};

class Form {
public:
    explicit Form(FormSpec spec);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& Name() const { return spec_.name; }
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
    void SetVisible(bool v);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool AlwaysOnTop() const;
    void SetAlwaysOnTop(bool v);

    // Attaches a balloon tip (no icon) to a control of this form, or to any window handle.
    void AttachTip(const std::string& controlName, const std::string& text);
    void AttachTip(void* targetWindow, const std::string& text);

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
    FormSpec spec_;

private:
    friend class Control;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Forms by name. A factory is registered once; LoadForm creates the form (not modal) and
// keeps it until DestroyForm.
using FormFactory = std::function<std::unique_ptr<Form>()>;
void RegisterForm(const std::string& name, FormFactory factory);
Form* LoadForm(const std::string& name);
Form* FindForm(const std::string& name);
void DestroyForm(const std::string& name);
void DestroyAllForms();

int ScreenWidth();
int ScreenHeight();

}  // namespace jc
