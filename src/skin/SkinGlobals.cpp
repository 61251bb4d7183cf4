/*
 * Keeps the one SkinGlobals object, built on the first call of Skin(), and empties its tables
 * newest entry first, dropping the shared background last.
 */
#include "skin/SkinGlobals.h"

#include "gdip/GdipImage.h"
#include "skin/SkinnedWindow.h"

namespace jc {

SkinGlobals& Skin() {
    static SkinGlobals globals;
    return globals;
}

namespace {
bool g_tables = false;
}

void CreateSkinTables() {
    Skin().skinnedWindows.clear();
    Skin().childSurfaces.clear();
    g_tables = true;
}

void ReleaseSkinTables() {
    SkinGlobals& s = Skin();
    while (!s.skinnedWindows.empty()) {
        // The surfaces go while the record is still in the table.
        ReleaseRecordSurfaces(*s.skinnedWindows.back());
        s.skinnedWindows.pop_back();
    }
    while (!s.childSurfaces.empty()) s.childSurfaces.pop_back();
    s.decodedBackground.reset();
    g_tables = false;
}

bool SkinTablesExist() { return g_tables; }

}  // namespace jc
