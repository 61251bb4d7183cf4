// The skin engine's program-wide options and shared handles.
#pragma once
#include <cstdint>

namespace jc {

struct SkinGlobals {
    int firstLayoutPending = 0;
    int skinChildControls = 0;
    int overlayAlpha = 0;
    uint32_t skinColour = 0;  // 0x00BBGGRR
    int childStyleOption = 0;
    uint32_t defaultBackColour = 0;
    void* appIcon = nullptr;  // HICON
    uintptr_t gdipToken = 0;
};

SkinGlobals& Skin();

// The skin engine's two tables (windows and child surfaces) are created at start-up and
// released, with every record they hold, at cleanup.
void CreateSkinTables();
void ReleaseSkinTables();
bool SkinTablesExist();

}  // namespace jc
