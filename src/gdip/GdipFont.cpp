/*
 * Makes, copies, measures and releases GDI+ fonts, font families and font collections behind the
 * wrapper classes. A creating method first deletes the native object the wrapper holds, then makes
 * the flat call, stores the new handle or null, and leaves the status in GdipLastStatus. Narrow
 * text is converted and passed to the W form, so the real work is done once, in UTF-16. The
 * font-by-name path adds a fallback family, found by probing what is installed and remembered in a
 * table shared by all threads; creating a GdipFontFamily by name has no such fallback.
 */
#include "gdip/GdipFont.h"

#include <cstring>
#include <map>
#include <mutex>

#include "gdip/Gdip.h"
#include "gdip/GdipFlat.h"
#include "win/GdiScopes.h"

namespace jc {
using namespace gdipflat;

namespace {

// Probes by creating the family from the installed fonts and deleting it at once. The status is
// compared directly and not passed through Done, so a probe leaves GdipLastStatus as it was.
bool FamilyInstalled(const std::wstring& name) {
    if (name.empty()) return false;
    GpFontFamily* family = nullptr;
    if (GdipCreateFontFamilyFromName(name.c_str(), nullptr, &family) != Gdiplus::Ok || !family) return false;
    GdipDeleteFontFamily(family);
    return true;
}

// Tries the names in the order of the list and returns the first that is installed, so the order
// is the preference. The result is empty when even the generic sans-serif family can't be had or
// named.
std::wstring FirstInstalledFallback() {
    static const wchar_t* const kFallbacks[] = {
        L"SimSun",           L"NSimSun", L"Microsoft YaHei", L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei",
        L"Noto Sans CJK SC", L"Tahoma"};
    for (const wchar_t* name : kFallbacks)
        if (FamilyInstalled(name)) return name;
    GpFontFamily* generic = nullptr;
    std::wstring found;
    if (GdipGetGenericFontFamilySansSerif(&generic) == Gdiplus::Ok && generic) {
        WCHAR buffer[LF_FACESIZE] = {};
        if (GdipGetFamilyName(generic, buffer, 0) == Gdiplus::Ok) found = buffer;
    }
    return found;
}

// The family that stands in for a missing name. Missing names are resolved once; fonts are
// not installed while the program runs.
std::wstring FallbackFor(const std::wstring& name) {
    // The lock is held through the search as well as the lookup, so two threads asking for the
    // same name don't both probe the fonts. An empty result is remembered too.
    static std::mutex lock;
    static std::map<std::wstring, std::wstring> resolved;
    std::lock_guard<std::mutex> guard(lock);
    auto it = resolved.find(name);
    if (it != resolved.end()) return it->second;
    std::wstring fallback = FirstInstalledFallback();
    resolved.emplace(name, fallback);
    return fallback;
}

}  // namespace

// An installed name comes back unchanged without touching the fallback table, so the table holds
// names that failed the probe or failed to open.
std::wstring GdipResolveFontFamilyName(const std::wstring& name) {
    return FamilyInstalled(name) ? name : FallbackFor(name);
}

// ---------------------------------------------------------------- GdipFontFamily

#define FF As<GpFontFamily>(family_)

// On an empty wrapper this returns false and leaves GdipLastStatus alone. Otherwise the handle is
// cleared even when the native delete fails, so a second call can't delete the same family twice.
bool GdipFontFamily::DeleteFontFamily() {
    if (!family_) return false;
    const GpStatus s = GdipDeleteFontFamily(FF);
    SetHandle(nullptr);
    return Done(s);
}

bool GdipFontFamily::CreateFontFamilyFromName(const std::string& name, const GdipFontCollection* collection) {
    return CreateFontFamilyFromNameW(Wide(name), collection);
}

bool GdipFontFamily::CreateFontFamilyFromNameW(const std::wstring& name,
                                               const GdipFontCollection* collection) {
    // The old family goes first, so a failed call leaves the wrapper empty rather than holding the
    // former family. The status of this delete is overwritten by Done below.
    DeleteFontFamily();
    GpFontFamily* f = nullptr;
    // A null collection pointer becomes a null native collection, which GDI+ takes as the
    // installed fonts.
    const GpStatus s = GdipCreateFontFamilyFromName(name.c_str(), As<GpFontCollection>(collection), &f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}

bool GdipFontFamily::GetGenericFontFamilySansSerif() {
    DeleteFontFamily();
    GpFontFamily* f = nullptr;
    const GpStatus s = GdipGetGenericFontFamilySansSerif(&f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}
bool GdipFontFamily::GetGenericFontFamilySerif() {
    DeleteFontFamily();
    GpFontFamily* f = nullptr;
    const GpStatus s = GdipGetGenericFontFamilySerif(&f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}
bool GdipFontFamily::GetGenericFontFamilyMonospace() {
    DeleteFontFamily();
    GpFontFamily* f = nullptr;
    const GpStatus s = GdipGetGenericFontFamilyMonospace(&f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}
// The copy is made before the target is touched: on failure the target keeps its family, and
// cloning a wrapper into itself works because the source is still alive during the call.
bool GdipFontFamily::CloneFontFamily(GdipFontFamily& target) const {
    GpFontFamily* copy = nullptr;
    const GpStatus s = GdipCloneFontFamily(FF, &copy);
    if (s == Gdiplus::Ok) {
        target.DeleteFontFamily();
        target.SetHandle(copy);
    }
    return Done(s);
}
std::wstring GdipFontFamily::GetFamilyNameW() {
    WCHAR buffer[LF_FACESIZE] = {};
    if (!Done(GdipGetFamilyName(FF, buffer, 0))) return {};
    // The length is bounded by the buffer, so a name that filled it without a closing zero would
    // not be read past its end.
    return std::wstring(buffer, wcsnlen(buffer, LF_FACESIZE));
}
std::string GdipFontFamily::GetFamilyName() { return Gbk(GetFamilyNameW()); }
// False means either that the style is not available or that the call failed; GdipLastStatus tells
// the two apart.
bool GdipFontFamily::IsStyleAvailable(int style) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsStyleAvailable(FF, style, &b);
    return Got(status, b != FALSE);
}
// The em height is the divisor for the other design-unit values, and it is 0 after a failure, so
// check it before dividing.
uint16_t GdipFontFamily::GetEmHeight(int style) {
    UINT16 v = 0;
    const GpStatus status = GdipGetEmHeight(FF, style, &v);
    return Got(status, static_cast<uint16_t>(v));
}
// To get a length in the font's own unit, multiply by the font size and divide by the em height:
// an ascent of 1854 with an em height of 2048 at size 16 gives about 14.5.
uint16_t GdipFontFamily::GetCellAscent(int style) {
    UINT16 v = 0;
    const GpStatus status = GdipGetCellAscent(FF, style, &v);
    return Got(status, static_cast<uint16_t>(v));
}
uint16_t GdipFontFamily::GetCellDescent(int style) {
    UINT16 v = 0;
    const GpStatus status = GdipGetCellDescent(FF, style, &v);
    return Got(status, static_cast<uint16_t>(v));
}
uint16_t GdipFontFamily::GetLineSpacing(int style) {
    UINT16 v = 0;
    const GpStatus status = GdipGetLineSpacing(FF, style, &v);
    return Got(status, static_cast<uint16_t>(v));
}

#undef FF

// ---------------------------------------------------------------- GdipFontCollection

namespace {
// Turns an empty wrapper into the installed system fonts. GDI+ owns that collection, so the
// callers don't free it.
GpFontCollection* CollectionOrInstalled(GdipHandle h) {
    if (h) return As<GpFontCollection>(h);
    GpFontCollection* installed = nullptr;
    GdipNewInstalledFontCollection(&installed);
    return installed;
}
}  // namespace

int GdipFontCollection::GetFontCollectionFamilyCount() {
    INT n = 0;
    const GpStatus status = GdipGetFontCollectionFamilyCount(CollectionOrInstalled(collection_), &n);
    return Got(status, static_cast<int>(n));
}

// The families parameter is replaced only after a successful call. Replacing it drops the wrappers
// it held without deleting their native families, so the caller deletes those beforehand.
int GdipFontCollection::GetFontCollectionFamilyList(int wanted, std::vector<GdipFontFamily>& families) {
    if (wanted <= 0) {
        GdipLastStatus = InvalidParameter;
        return 0;
    }
    std::vector<GpFontFamily*> natives(static_cast<size_t>(wanted), nullptr);
    INT found = 0;
    if (!Done(GdipGetFontCollectionFamilyList(CollectionOrInstalled(collection_), wanted, natives.data(),
                                              &found)))
        return 0;
    // The count is clamped before the cast, since a negative number would turn into a huge size.
    // With wanted 5 and found 3, three wrappers are made and the two unused null entries are left
    // out.
    std::vector<GdipFontFamily> out(static_cast<size_t>(std::max(0, std::min(found, wanted))));
    for (size_t i = 0; i < out.size(); ++i) out[i].SetHandle(natives[i]);
    families = std::move(out);
    return static_cast<int>(families.size());
}

// ---------------------------------------------------------------- GdipFont

#define FN As<GpFont>(font_)

// The destructor runs this too, so a GdipFont that still holds a font overwrites GdipLastStatus
// when it goes out of scope; read the status before that.
bool GdipFont::DeleteFont() {
    if (!font_) return false;
    const GpStatus s = GdipDeleteFont(FN);
    SetHandle(nullptr);
    return Done(s);
}

bool GdipFont::CreateFont(const GdipFontFamily& family, float emSize, int style, int unit) {
    DeleteFont();
    GpFont* f = nullptr;
    const GpStatus s = GdipCreateFont(As<GpFontFamily>(family), emSize, style, static_cast<GpUnit>(unit), &f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}

bool GdipFont::CreateDefaultGuiFont() {
    DeleteFont();
    LOGFONTW lf{};
    // GetObjectW gives no GDI+ status, so one is set by hand to keep GdipLastStatus in step with
    // the false result.
    if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf) == 0) {
        GdipLastStatus = GenericError;
        return false;
    }
    GpFont* f = nullptr;
    // The temporary WindowDc lives until the end of this full expression, so its device context is
    // still held while GDI+ reads it.
    const GpStatus s = GdipCreateFontFromLogfontW(WindowDc(nullptr).Dc(), &lf, &f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}

bool GdipFont::CreateFontByName(const std::string& familyName, float emSize, int style, int unit) {
    return CreateFontByNameW(Wide(familyName), emSize, style, unit);
}

// When the fallback is used and works, the status is Ok and nothing shows that the family was
// replaced; GdipResolveFontFamilyName tells which name applies. The fallback covers the family
// alone: a size or style that GdipCreateFont refuses still leaves the wrapper empty.
bool GdipFont::CreateFontByNameW(const std::wstring& familyName, float emSize, int style, int unit) {
    DeleteFont();
    GpFontFamily* family = nullptr;
    GpStatus s = GdipCreateFontFamilyFromName(familyName.c_str(), nullptr, &family);
    if (s != Gdiplus::Ok) {
        const std::wstring fallback = FallbackFor(familyName);
        // With no fallback name, s keeps the error of the first lookup and that is what the caller
        // sees.
        if (!fallback.empty()) s = GdipCreateFontFamilyFromName(fallback.c_str(), nullptr, &family);
    }
    GpFont* f = nullptr;
    if (s == Gdiplus::Ok) {
        s = GdipCreateFont(family, emSize, style, static_cast<GpUnit>(unit), &f);
        // The font does not need the family handle after creation, so it is released here whether
        // or not the font was made.
        GdipDeleteFontFamily(family);
    }
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}

bool GdipFont::CreateFontFromDC(HDC dc) {
    DeleteFont();
    GpFont* f = nullptr;
    const GpStatus s = GdipCreateFontFromDC(dc, &f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}

bool GdipFont::CreateFontFromHFONT(HDC dc, HFONT font) {
    LOGFONTW lf{};
    // GetObjectW returns 0 for a handle it can't read, which leads to the device context's font
    // below. The HFONT is just read and stays the caller's.
    if (font && GetObjectW(font, sizeof lf, &lf) != 0) return CreateFontFromLogfontW(dc, &lf);
    return CreateFontFromDC(dc);
}

bool GdipFont::CreateFontFromLogfontA(HDC dc, const LOGFONTA* logfont) {
    if (!logfont) return CreateFontFromDC(dc);
    // Through the W form: the A form would read the GBK face name in the machine's code page.
    LOGFONTW lf{};
    // The two records have the same layout up to the face name, five LONGs and eight BYTEs, 28
    // bytes in all, so that part is copied as a block.
    std::memcpy(&lf, logfont, offsetof(LOGFONTA, lfFaceName));
    const std::wstring face = Wide(logfont->lfFaceName, strnlen(logfont->lfFaceName, LF_FACESIZE));
    // The record was zeroed and at most 31 of the 32 characters are written, so the face name
    // stays zero-terminated.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return CreateFontFromLogfontW(dc, &lf);
}

bool GdipFont::CreateFontFromLogfontW(HDC dc, const LOGFONTW* logfont) {
    if (!logfont) return CreateFontFromDC(dc);
    DeleteFont();
    GpFont* f = nullptr;
    // The flat declaration takes a non-const pointer, hence the cast.
    const GpStatus s = GdipCreateFontFromLogfontW(dc, const_cast<LOGFONTW*>(logfont), &f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}

// As with families, the target's old font is deleted only once the copy exists.
bool GdipFont::CloneFont(GdipFont& target) const {
    GpFont* copy = nullptr;
    const GpStatus s = GdipCloneFont(FN, &copy);
    if (s == Gdiplus::Ok) {
        target.DeleteFont();
        target.SetHandle(copy);
    }
    return Done(s);
}

bool GdipFont::GetLogFontA(const GdipGraphics& graphics, LOGFONTA& logfont) {
    LOGFONTW lf{};
    if (!GetLogFontW(graphics, lf)) return false;
    // Built in a local and assigned at the end, so the caller's record is unchanged when the W
    // form fails.
    LOGFONTA out{};
    std::memcpy(&out, &lf, offsetof(LOGFONTA, lfFaceName));
    const std::string face = Gbk(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
    strncpy(out.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    logfont = out;
    return true;
}

bool GdipFont::GetLogFontW(const GdipGraphics& graphics, LOGFONTW& logfont) {
    return Done(GdipGetLogFontW(FN, As<GpGraphics>(graphics), &logfont));
}

// The target's former family is deleted on success and kept on failure.
bool GdipFont::GetFamily(GdipFontFamily& target) {
    GpFontFamily* family = nullptr;
    const GpStatus s = GdipGetFamily(FN, &family);
    if (s == Gdiplus::Ok) {
        target.DeleteFontFamily();
        target.SetHandle(family);
    }
    return Done(s);
}

// The value is a set of flags, so bold (1) with italic (2) gives 3. Regular is 0, the same as the
// result of a failed call.
int GdipFont::GetFontStyle() {
    INT style = 0;
    const GpStatus status = GdipGetFontStyle(FN, &style);
    return Got(status, static_cast<int>(style));
}
// The size is in the font's own unit, so it means little without GetFontUnit.
float GdipFont::GetFontSize() {
    REAL size = 0;
    const GpStatus status = GdipGetFontSize(FN, &size);
    return Got(status, size);
}
// A failed call also gives 0, which is the number of unit World.
int GdipFont::GetFontUnit() {
    GpUnit u{};
    const GpStatus status = GdipGetFontUnit(FN, &u);
    return Got(status, static_cast<int>(u));
}
// The line spacing in the units of the given graphics, whereas the DPI form below gives it in
// pixels for a resolution and needs no graphics.
float GdipFont::GetFontHeight(const GdipGraphics& graphics) {
    REAL h = 0;
    const GpStatus status = GdipGetFontHeight(FN, As<GpGraphics>(graphics), &h);
    return Got(status, h);
}
float GdipFont::GetFontHeightGivenDPI(float dpi) {
    REAL h = 0;
    const GpStatus status = GdipGetFontHeightGivenDPI(FN, dpi, &h);
    return Got(status, h);
}

#undef FN

}  // namespace jc
