/*
 * Forwards string format work to the flat GDI+ calls and reports their status through Done, or
 * through Got together with a value. The object obtains its format by creating one, by copying one
 * of GDI+'s generic formats through TakeCopyOf, or as the target of CloneStringFormat. The setters
 * and getters then work on the handle in format_, translating between plain ints and the GDI+
 * enums.
 */
#include "gdip/GdipStringFormat.h"

#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

// Expands to the current format_, so each use must come before SetHandle replaces it.
#define SF As<GpStringFormat>(format_)

bool GdipStringFormat::DeleteStringFormat() {
    if (!format_) return false;
    const GpStatus s = GdipDeleteStringFormat(SF);
    // Cleared whatever the status was, so the destructor cannot delete the same format again.
    SetHandle(nullptr);
    return Done(s);
}

bool GdipStringFormat::CreateStringFormat(int flags, int language) {
    // The former format is gone even if the creation below fails; the object is then empty.
    DeleteStringFormat();
    GpStringFormat* f = nullptr;
    const GpStatus s = GdipCreateStringFormat(flags, static_cast<LANGID>(language), &f);
    SetHandle(s == Gdiplus::Ok ? f : nullptr);
    return Done(s);
}

// Puts a clone of the generic format into this object, so that DeleteStringFormat later frees the
// clone and not the shared original. The object's former format is dropped first, even when the
// status passed in is already a failure.
bool GdipStringFormat::TakeCopyOf(void* generic, int status) {
    DeleteStringFormat();
    if (status != Gdiplus::Ok || !generic)
        return Done(status != Gdiplus::Ok ? static_cast<GpStatus>(status) : GenericError);
    GpStringFormat* copy = nullptr;
    const GpStatus s = GdipCloneStringFormat(static_cast<GpStringFormat*>(generic), &copy);
    SetHandle(s == Gdiplus::Ok ? copy : nullptr);
    return Done(s);
}

bool GdipStringFormat::StringFormatGetGenericDefault() {
    GpStringFormat* generic = nullptr;
    const GpStatus s = GdipStringFormatGetGenericDefault(&generic);
    return TakeCopyOf(generic, s);
}

bool GdipStringFormat::StringFormatGetGenericTypographic() {
    GpStringFormat* generic = nullptr;
    const GpStatus s = GdipStringFormatGetGenericTypographic(&generic);
    return TakeCopyOf(generic, s);
}

bool GdipStringFormat::CloneStringFormat(GdipStringFormat& target) const {
    GpStringFormat* copy = nullptr;
    const GpStatus s = GdipCloneStringFormat(SF, &copy);
    // The target gives up its format only once the copy exists; on failure it stays as it was.
    if (s == Gdiplus::Ok) {
        target.DeleteStringFormat();
        target.SetHandle(copy);
    }
    return Done(s);
}

bool GdipStringFormat::SetStringFormatFlags(int flags) { return Done(GdipSetStringFormatFlags(SF, flags)); }
int GdipStringFormat::GetStringFormatFlags() {
    INT f = 0;
    const GpStatus status = GdipGetStringFormatFlags(SF, &f);
    return Got(status, static_cast<int>(f));
}
bool GdipStringFormat::SetStringFormatAlign(int alignment) {
    return Done(GdipSetStringFormatAlign(SF, static_cast<StringAlignment>(alignment)));
}
int GdipStringFormat::GetStringFormatAlign() {
    // Starts at the zero value, which is Near, so a variable that GDI+ leaves unwritten still has
    // a defined value.
    StringAlignment a{};
    const GpStatus status = GdipGetStringFormatAlign(SF, &a);
    return Got(status, static_cast<int>(a));
}
bool GdipStringFormat::SetStringFormatLineAlign(int alignment) {
    return Done(GdipSetStringFormatLineAlign(SF, static_cast<StringAlignment>(alignment)));
}
int GdipStringFormat::GetStringFormatLineAlign() {
    StringAlignment a{};
    const GpStatus status = GdipGetStringFormatLineAlign(SF, &a);
    return Got(status, static_cast<int>(a));
}
bool GdipStringFormat::SetStringFormatTrimming(int trimming) {
    return Done(GdipSetStringFormatTrimming(SF, static_cast<StringTrimming>(trimming)));
}
int GdipStringFormat::GetStringFormatTrimming() {
    StringTrimming t{};
    const GpStatus status = GdipGetStringFormatTrimming(SF, &t);
    return Got(status, static_cast<int>(t));
}
bool GdipStringFormat::SetStringFormatHotkeyPrefix(int prefix) {
    return Done(GdipSetStringFormatHotkeyPrefix(SF, prefix));
}
int GdipStringFormat::GetStringFormatHotkeyPrefix() {
    INT p = 0;
    const GpStatus status = GdipGetStringFormatHotkeyPrefix(SF, &p);
    return Got(status, static_cast<int>(p));
}
bool GdipStringFormat::SetStringFormatTabStops(float firstTabOffset, const std::vector<float>& tabStops) {
    return Done(GdipSetStringFormatTabStops(SF, firstTabOffset, Count(tabStops), Data(tabStops)));
}
// Asks for the count, then fills local variables, and assigns to the caller's only after both
// calls succeed. A return of 0 can mean no tab stops or a failure; after a failure both outputs
// are unchanged.
int GdipStringFormat::GetStringFormatTabStops(float& firstTabOffset, std::vector<float>& tabStops) {
    INT n = 0;
    if (!Done(GdipGetStringFormatTabStopCount(SF, &n))) return 0;
    // A negative count would become a huge size in the unsigned cast, so it is treated as 0.
    std::vector<float> stops(static_cast<size_t>(n > 0 ? n : 0));
    REAL first = 0;
    if (!Done(GdipGetStringFormatTabStops(SF, n, &first, Data(stops)))) return 0;
    firstTabOffset = first;
    tabStops = std::move(stops);
    return n;
}
bool GdipStringFormat::SetStringFormatDigitSubstitution(int substitution, int language) {
    return Done(GdipSetStringFormatDigitSubstitution(SF, static_cast<LANGID>(language),
                                                     static_cast<StringDigitSubstitute>(substitution)));
}
int GdipStringFormat::GetStringFormatDigitSubstitution() {
    // GDI+ returns the language along with the substitution; only the substitution is passed on.
    LANGID language = 0;
    StringDigitSubstitute s{};
    const GpStatus status = GdipGetStringFormatDigitSubstitution(SF, &language, &s);
    return Got(status, static_cast<int>(s));
}
bool GdipStringFormat::SetStringFormatMeasurableCharacterRanges(
    const std::vector<GdipCharacterRange>& ranges) {
    // The cast needs GdipCharacterRange to have the same layout as CharacterRange. An empty list
    // is passed as count 0 with a null pointer.
    return Done(GdipSetStringFormatMeasurableCharacterRanges(
        SF, Count(ranges),
        ranges.empty() ? nullptr : reinterpret_cast<const CharacterRange*>(ranges.data())));
}
int GdipStringFormat::GetStringFormatMeasurableCharacterRangeCount() {
    INT n = 0;
    const GpStatus status = GdipGetStringFormatMeasurableCharacterRangeCount(SF, &n);
    return Got(status, static_cast<int>(n));
}

#undef SF

}  // namespace jc
