// The program run inside a test process, as the app-level suites run it: the category bars'
// set-up on a worker while the UI thread pumps, and the end of the program with the state a
// suite changed put back. Header-only: it names the app layer, which only those suites link.
#pragma once
#include <windows.h>

#include <thread>

#include "app/CategoryBars.h"
#include "app/Program.h"
#include "service/ServiceSession.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "skin/WindowSkin.h"
#include "support/RecordingSeam.h"

namespace jc::test {

// The deployment with every page and the location service on a closed port: they fail at once.
inline DeploymentSettings WithUnreachablePages(DeploymentSettings d) {
    d.ipLocationHost = "127.0.0.1:1";
    d.vendorWebServer = d.partnerWebServer = "http://127.0.0.1:1";
    return d;
}

// Runs the set-up on a worker thread, as the session does, while this (the UI) thread pumps.
inline void BuildCategoryBarsOnAWorker(Form& main) {
    bool done = false;
    std::thread worker([&] {
        BuildCategoryBars(main);
        done = true;
    });
    PumpUntil([&] { return done; }, 60000);
    worker.join();
}

// Ends the program, waits for its skin to go, and puts back the session hooks and the
// deployment the suite started with; the quit message the end posts is taken off the queue.
inline void EndProgramInProcess(const DeploymentSettings& saved) {
    Toolkit::EndProgram(0);
    PumpUntil([] { return !Program().windowSkin; }, 5000);
    SetSessionHooks(nullptr);
    SetDeployment(saved);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace jc::test
