// A control of a form: a row of the form's layout table, its properties and its events.
// Properties are read and written at once from any thread: calls from a worker thread are
// carried out on the UI thread (Toolkit::RunOnUi). Events run on the UI thread, one at a time.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jc {

// The toolkit keeps one row of traits per kind, in this order (ControlKinds.cpp).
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
    HWND Handle() const;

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
    // Common dialog: shows the open dialog; the file name is "" when cancelled or refused.
    bool ShowOpen();
    // Common dialog: the last open dialog's choice was refused, its name having a character
    // that GBK text cannot hold.
    bool FileNameRefused() const;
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
    HWND hwnd_ = nullptr;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace jc
