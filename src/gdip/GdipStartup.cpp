#include "gdip/GdipStartup.h"

#include <windows.h>

#include <atomic>

namespace jc {

uintptr_t GdipSessionToken = 0;

namespace {
// The flat start-up interface of gdiplus.dll, declared here to keep the C++ headers out.
struct StartupInput {
    UINT32 GdiplusVersion;
    void* DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;
};
std::atomic<int> g_shutdownCalls{0};
uintptr_t g_lastShutDown = 0;
}  // namespace

extern "C" {
int WINAPI GdiplusStartup(ULONG_PTR* token, const StartupInput* input, void* output);
void WINAPI GdiplusShutdown(ULONG_PTR token);
}

uintptr_t GdipStartup(const uint32_t* version) {
    StartupInput input{version ? *version : 1u, nullptr, FALSE, FALSE};
    ULONG_PTR token = 0;
    GdiplusStartup(&token, &input, nullptr);
    // A new session may get the value of a token shut down before (Wine hands out one fixed
    // value); it is a session of its own and may be shut down once again.
    if (token == g_lastShutDown) g_lastShutDown = 0;
    GdipSessionToken = token;
    return token;
}

void GdipShutdown(const uintptr_t* token) {
    uintptr_t t = token ? *token : GdipSessionToken;
    if (t == 0 || t == g_lastShutDown) return;
    GdiplusShutdown(t);
    ++g_shutdownCalls;
    g_lastShutDown = t;
    if (GdipSessionToken == t) GdipSessionToken = 0;
}

int GdipShutdownCallCount() { return g_shutdownCalls; }

}  // namespace jc
