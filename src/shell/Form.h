// Forms built from layout tables, their controls, properties and events.
//
// A form is a top-level window described by a table of rows (name, kind, parent, place,
// size, text, visible); its controls are in Control.h. Forms are registered by name and loaded
// and destroyed by name (FormRegistry.h). Properties are read and written at once from any
// thread: calls from a worker thread are carried out on the UI thread (Toolkit::RunOnUi).
// Events run on the UI thread, one at a time.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/Control.h"
#include "shell/FormRegistry.h"

namespace jc {

struct FormLayout {
    std::string name;    // e.g. "窗口"
    std::string caption;
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    bool bordered = true;  // false: WS_POPUP without a frame of its own
    std::vector<ControlRow> controls;

    // A form without a frame of its own (every form of the program: the skin draws the frame).
    static FormLayout Borderless(std::string name, std::string caption, int left, int top, int width, int height,
                                 bool visible, std::vector<ControlRow> controls) {
        FormLayout f;
        f.name = std::move(name);
        f.caption = std::move(caption);
        f.left = left, f.top = top, f.width = width, f.height = height;
        f.visible = visible;
        f.bordered = false;
        f.controls = std::move(controls);
        return f;
    }
};

class Form {
public:
    explicit Form(FormLayout layout);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& Name() const { return layout_.name; }
    bool IsCreated() const;
    HWND Handle() const;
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
    // The DPI the window is laid out at: its place, size and every control row are in 96-DPI
    // design units, scaled by this (the screen's DPI before the window exists).
    int Dpi() const;
    bool AlwaysOnTop() const;
    void SetAlwaysOnTop(bool v);

    // Attaches a balloon tip (no icon) to a control of this form, or to any window handle.
    // Attaching again to the same target replaces its text. False when the form or the
    // target has no window.
    bool AttachTip(const std::string& controlName, const std::string& text);
    bool AttachTip(HWND targetWindow, const std::string& text);
    // The form's tooltip window (null until a tip is attached).
    HWND TipWindow() const;

    // Window events, as virtual handlers of the concrete form.
    // On the UI thread as Create begins, before the window and its controls exist: work that
    // needs only the form's controls as objects (a TCP client's session) starts here and runs
    // while the windows are made.
    virtual void OnCreating() {}
    virtual void OnCreated() {}
    virtual bool OnCanClose() { return true; }
    virtual void OnWillDestroy() {}
    virtual void OnSizeChanged() {}
    // After the window was laid out again at another DPI (moved to a monitor of another scale).
    virtual void OnDpiChanged() {}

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

int ScreenWidth();
int ScreenHeight();

// The message loop hands every message here before translating and dispatching it; true when
// the message was consumed. A key meant for a window inside a browser pane is offered to the
// pane's control first (Tab between a page's fields, Ctrl+C, arrows, Enter in a page's form);
// other keys for a form's window get the dialog keys of any Windows program: Tab and Shift+Tab
// move among the controls, the arrows within a group of radio buttons.
bool PreTranslateFormMessage(MSG& msg);

}  // namespace jc
