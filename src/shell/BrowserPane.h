// The web-browser control behind an interface that tests can replace: the real pane hosts
// the system's browser control (IWebBrowser2); a test pane records navigations and raises
// the page-finished-loading event on demand.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace jc {

class BrowserPane {
public:
    virtual ~BrowserPane() = default;
    // Creates the pane inside parent at the given place.
    virtual bool Create(HWND parent, int left, int top, int width, int height) = 0;
    virtual void Navigate(const std::string& url) = 0;
    virtual void Move(int left, int top, int width, int height) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual HWND Handle() const = 0;
    virtual void Destroy() = 0;
    // A keyboard message for a window inside the pane, before it is translated: true when the
    // control consumed it (its accelerators, a page's Tab, Ctrl+C, arrows, Enter).
    virtual bool TranslateKey(MSG& msg) { return false; }
    // Raised on the UI thread when a page has finished loading.
    std::function<void(const std::string& url)> onDocumentComplete;
};

using BrowserPaneFactory = std::function<std::unique_ptr<BrowserPane>()>;
// The factory in force (the real browser control unless a test replaced it).
std::unique_ptr<BrowserPane> MakeBrowserPane();
void SetBrowserPaneFactory(BrowserPaneFactory factory);  // empty restores the real one

}  // namespace jc
