// A GDI+ string format: alignment, trimming, flags and tab stops of drawn text.
#pragma once
#include "gdip/GdipObject.h"

namespace jc {

class GdipStringFormat : public GdipObject {
  public:
    GdipStringFormat() = default;
    JC_GDIP_MOVABLE(GdipStringFormat, DeleteStringFormat)
    ~GdipStringFormat() override { DeleteStringFormat(); }

    GdipHandle FormatHandle() const { return format_; }

    bool DeleteStringFormat();
    bool CreateStringFormat(int flags = 0, int language = 0);
    // The wrapper receives its own copy of GDI+'s generic format (the generic object itself is
    // shared by the whole process and must never be deleted).
    bool StringFormatGetGenericDefault();
    bool StringFormatGetGenericTypographic();
    bool CloneStringFormat(GdipStringFormat& target) const;
    bool SetStringFormatFlags(int flags);
    int GetStringFormatFlags();
    // Near 0, Center 1, Far 2.
    bool SetStringFormatAlign(int alignment);
    int GetStringFormatAlign();
    bool SetStringFormatLineAlign(int alignment);
    int GetStringFormatLineAlign();
    bool SetStringFormatTrimming(int trimming);
    int GetStringFormatTrimming();
    bool SetStringFormatHotkeyPrefix(int prefix);
    int GetStringFormatHotkeyPrefix();
    bool SetStringFormatTabStops(float firstTabOffset, const std::vector<float>& tabStops);
    // Returns the count; fills the first offset and the stops.
    int GetStringFormatTabStops(float& firstTabOffset, std::vector<float>& tabStops);
    bool SetStringFormatDigitSubstitution(int substitution, int language);
    int GetStringFormatDigitSubstitution();
    bool SetStringFormatMeasurableCharacterRanges(const std::vector<GdipCharacterRange>& ranges);
    int GetStringFormatMeasurableCharacterRangeCount();

  protected:
    void OnHandleSet(GdipHandle h) override { format_ = h; }

  private:
    bool TakeCopyOf(void* generic, int status);
    GdipHandle format_ = nullptr;
};

}  // namespace jc
