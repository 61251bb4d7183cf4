#include "skin/SkinGlobals.h"

namespace jc {

SkinGlobals& Skin() {
    static SkinGlobals globals;
    return globals;
}

namespace {
bool g_tables = false;
}

void CreateSkinTables() { g_tables = true; }
void ReleaseSkinTables() { g_tables = false; }
bool SkinTablesExist() { return g_tables; }

}  // namespace jc
