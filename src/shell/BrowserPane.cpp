/*
 * Makes browser panes through a replaceable factory kept under a mutex, or the system's control
 * when that factory is empty.
 */
#include "shell/BrowserPane.h"

#include <mutex>

namespace jc {

// The real pane: the system's browser control (WebBrowserHost.cpp).
std::unique_ptr<BrowserPane> MakeWebBrowserPane();

namespace {
std::mutex g_factoryMutex;
BrowserPaneFactory g_factory;
}  // namespace

std::unique_ptr<BrowserPane> MakeBrowserPane() {
    BrowserPaneFactory factory;
    {
        // Only the copy is made under the lock, so a factory may itself call SetBrowserPaneFactory
        // without deadlocking.
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    return factory ? factory() : MakeWebBrowserPane();
}

void SetBrowserPaneFactory(BrowserPaneFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

}  // namespace jc
