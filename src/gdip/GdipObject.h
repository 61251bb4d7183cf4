// The base of every GDI+ drawing wrapper, the records and constants shared by the wrappers,
// and the status of the most recent wrapper call.
//
// Every wrapper owns one native GDI+ object, reached through its handle. The handle is kept
// at every level of the class tree (GdipObject, then e.g. GdipBrush, then GdipSolidBrush),
// and every copy is written only through SetHandle, so the copies never disagree. Wrappers
// are move-only; destroying one deletes its native object (font families and font
// collections excepted), and every delete operation is safe to call again: an empty wrapper
// makes no native call.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jc {

// A native GDI+ object (GpGraphics*, GpBrush*, ...); null when a wrapper is empty.
using GdipHandle = void*;
// A counted run of bytes (encoded pictures, region data, property values).
using GdipBytes = std::vector<uint8_t>;

// GDI+ Status of the most recent flat call made by a wrapper method on this thread (0 = Ok).
// Every method stores it, also those that return something else.
extern thread_local int GdipLastStatus;

struct GdipPointF {
    float x = 0, y = 0;
};
struct GdipPoint {
    int32_t x = 0, y = 0;
};
struct GdipRectF {
    float x = 0, y = 0, width = 0, height = 0;
};
struct GdipRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
struct GdipSizeF {
    float width = 0, height = 0;
};
struct GdipCharacterRange {
    int32_t first = 0, length = 0;
};

// Values of the GDI+ enumerations, passed to the wrappers as plain integers.
namespace gdip {
constexpr int kOk = 0, kGenericError = 1, kInvalidParameter = 2, kOutOfMemory = 3, kNotImplemented = 6,
              kFontFamilyNotFound = 14, kUnknownImageFormat = 13;
// Units
constexpr int kUnitWorld = 0, kUnitDisplay = 1, kUnitPixel = 2, kUnitPoint = 3;
// Font styles
constexpr int kFontStyleRegular = 0, kFontStyleBold = 1, kFontStyleItalic = 2, kFontStyleUnderline = 4,
              kFontStyleStrikeout = 8;
// Rendering settings
constexpr int kSmoothingModeDefault = 0, kSmoothingModeHighSpeed = 1, kSmoothingModeHighQuality = 2,
              kSmoothingModeNone = 3, kSmoothingModeAntiAlias = 4;
constexpr int kInterpolationModeDefault = 0, kInterpolationModeBilinear = 3, kInterpolationModeBicubic = 4,
              kInterpolationModeNearestNeighbor = 5, kInterpolationModeHighQualityBilinear = 6,
              kInterpolationModeHighQualityBicubic = 7;
constexpr int kCompositingModeSourceOver = 0, kCompositingModeSourceCopy = 1;
constexpr int kCompositingQualityDefault = 0, kCompositingQualityHighSpeed = 1,
              kCompositingQualityHighQuality = 2, kCompositingQualityGammaCorrected = 3,
              kCompositingQualityAssumeLinear = 4;
constexpr int kPixelOffsetModeDefault = 0, kPixelOffsetModeHighQuality = 2, kPixelOffsetModeNone = 3,
              kPixelOffsetModeHalf = 4;
constexpr int kTextRenderingHintSystemDefault = 0, kTextRenderingHintSingleBitPerPixelGridFit = 1,
              kTextRenderingHintAntiAliasGridFit = 3, kTextRenderingHintAntiAlias = 4,
              kTextRenderingHintClearTypeGridFit = 5;
// Transforms, clips and fills
constexpr int kMatrixOrderPrepend = 0, kMatrixOrderAppend = 1;
constexpr int kCombineModeReplace = 0, kCombineModeIntersect = 1, kCombineModeUnion = 2, kCombineModeXor = 3,
              kCombineModeExclude = 4, kCombineModeComplement = 5;
constexpr int kFillModeAlternate = 0, kFillModeWinding = 1;
constexpr int kWrapModeTile = 0, kWrapModeTileFlipX = 1, kWrapModeTileFlipY = 2, kWrapModeTileFlipXY = 3,
              kWrapModeClamp = 4;
constexpr int kLinearGradientModeHorizontal = 0, kLinearGradientModeVertical = 1,
              kLinearGradientModeForwardDiagonal = 2, kLinearGradientModeBackwardDiagonal = 3;
constexpr int kCoordinateSpaceWorld = 0, kCoordinateSpacePage = 1, kCoordinateSpaceDevice = 2;
// Strings
constexpr int kStringAlignmentNear = 0, kStringAlignmentCenter = 1, kStringAlignmentFar = 2;
constexpr int kStringTrimmingNone = 0, kStringTrimmingCharacter = 1, kStringTrimmingWord = 2,
              kStringTrimmingEllipsisCharacter = 3, kStringTrimmingEllipsisWord = 4,
              kStringTrimmingEllipsisPath = 5;
constexpr int kStringFormatFlagsDirectionVertical = 0x2, kStringFormatFlagsNoFitBlackBox = 0x4,
              kStringFormatFlagsMeasureTrailingSpaces = 0x800, kStringFormatFlagsNoWrap = 0x1000,
              kStringFormatFlagsLineLimit = 0x2000, kStringFormatFlagsNoClip = 0x4000;
constexpr int kHotkeyPrefixNone = 0, kHotkeyPrefixShow = 1, kHotkeyPrefixHide = 2;
// Pens
constexpr int kLineCapFlat = 0, kLineCapSquare = 1, kLineCapRound = 2, kLineCapTriangle = 3;
constexpr int kLineJoinMiter = 0, kLineJoinBevel = 1, kLineJoinRound = 2;
constexpr int kDashStyleSolid = 0, kDashStyleDash = 1, kDashStyleDot = 2, kDashStyleDashDot = 3,
              kDashStyleCustom = 5;
constexpr int kPenAlignmentCenter = 0, kPenAlignmentInset = 1;
// Brush types
constexpr int kBrushTypeSolidColor = 0, kBrushTypeHatchFill = 1, kBrushTypeTextureFill = 2,
              kBrushTypePathGradient = 3, kBrushTypeLinearGradient = 4;
// Pixel formats
constexpr int kPixelFormat24bppRGB = 0x21808, kPixelFormat32bppRGB = 0x22009,
              kPixelFormat32bppARGB = 0x26200A, kPixelFormat32bppPARGB = 0xE200B;
// Image lock flags and rotate-flip types
constexpr int kImageLockModeRead = 1, kImageLockModeWrite = 2;
constexpr int kRotateNoneFlipNone = 0, kRotate90FlipNone = 1, kRotate180FlipNone = 2, kRotate270FlipNone = 3,
              kRotateNoneFlipX = 4, kRotateNoneFlipY = 6;
// Image property tags
constexpr uint32_t kPropertyTagFrameDelay = 0x5100, kPropertyTagLoopCount = 0x5101;
}  // namespace gdip

class GdipGraphics;
class GdipImage;
class GdipBitmap;
class GdipGraphicsPath;
class GdipBrush;
class GdipPen;
class GdipFont;
class GdipFontFamily;
class GdipFontCollection;
class GdipStringFormat;
class GdipMatrix;
class GdipRegion;

class GdipObject {
  public:
    GdipObject() = default;
    GdipObject(const GdipObject&) = delete;
    GdipObject& operator=(const GdipObject&) = delete;
    // Each class's destructor runs its own delete operation.
    virtual ~GdipObject() = default;

    GdipHandle GetHandle() const { return handle_; }
    // Stores h at every level of the object's class tree.
    void SetHandle(GdipHandle h) {
        handle_ = h;
        OnHandleSet(h);
    }
    bool IsEmpty() const { return handle_ == nullptr; }

    // Memory from GDI+'s own allocator (GdipAlloc / GdipFree).
    static void* Alloc(size_t size);
    static void Free(void* pointer);

  protected:
    // Stores h in the class's own handle field (and, for classes with subclasses, passes it on
    // to OnSubclassHandleSet).
    virtual void OnHandleSet(GdipHandle h) = 0;
    // Empties the wrapper without deleting its native object and returns that object: the
    // moving constructors and assignments hand it to another wrapper.
    GdipHandle Detach() {
        GdipHandle h = handle_;
        SetHandle(nullptr);
        return h;
    }

  private:
    GdipHandle handle_ = nullptr;
};

// Move construction and assignment of a wrapper class: the native object changes owner; the
// object a wrapper held before an assignment is deleted first.
#define JC_GDIP_MOVABLE(Class, DeleteOperation)                  \
    Class(Class&& other) noexcept { SetHandle(other.Detach()); } \
    Class& operator=(Class&& other) noexcept {                   \
        if (this != &other) {                                    \
            DeleteOperation();                                   \
            SetHandle(other.Detach());                           \
        }                                                        \
        return *this;                                            \
    }

}  // namespace jc
