// GDI+ fonts, font families and font collections.
//
// Fonts are looked up by family name. A missing family ("宋体" is missing on systems without
// Chinese fonts, and on Wine) falls back to an installed one that can show Chinese where
// there is such a font: drawing no text is never the outcome of a missing name.
#pragma once
#include "gdip/GdipObject.h"

namespace jc {

// The family name that CreateFontByName uses for name: name itself when it is installed,
// else the first installed of "SimSun", "NSimSun", "Microsoft YaHei", "WenQuanYi Micro Hei",
// "WenQuanYi Zen Hei", "Noto Sans CJK SC", "Tahoma", else GDI+'s generic sans-serif family.
// A missing name is resolved once and remembered. Empty when no family at all is installed.
std::wstring GdipResolveFontFamilyName(const std::wstring& name);

// A font family. Destroying the wrapper does NOT delete the native family: whoever obtains a
// family (CreateFontFamilyFromName, GdipFont::GetFamily) calls DeleteFontFamily when done.
class GdipFontFamily : public GdipObject {
  public:
    GdipFontFamily() = default;
    GdipFontFamily(GdipFontFamily&& other) noexcept { SetHandle(other.Detach()); }
    GdipFontFamily& operator=(GdipFontFamily&& other) noexcept {
        if (this != &other) SetHandle(other.Detach());
        return *this;
    }
    ~GdipFontFamily() override = default;

    GdipHandle FamilyHandle() const { return family_; }

    bool DeleteFontFamily();
    // Exactly the named family of the collection (null or an empty collection: the installed
    // system fonts); false with status FontFamilyNotFound (14) when it is not there.
    bool CreateFontFamilyFromName(const std::string& name, const GdipFontCollection* collection = nullptr);
    bool CreateFontFamilyFromNameW(const std::wstring& name, const GdipFontCollection* collection = nullptr);
    bool GetGenericFontFamilySansSerif();
    bool GetGenericFontFamilySerif();
    bool GetGenericFontFamilyMonospace();
    bool CloneFontFamily(GdipFontFamily& target) const;
    // The family's name (GBK); "" on failure.
    std::string GetFamilyName();
    std::wstring GetFamilyNameW();
    bool IsStyleAvailable(int style);
    // Values in design units.
    uint16_t GetEmHeight(int style = gdip::kFontStyleRegular);
    uint16_t GetCellAscent(int style = gdip::kFontStyleRegular);
    uint16_t GetCellDescent(int style = gdip::kFontStyleRegular);
    uint16_t GetLineSpacing(int style = gdip::kFontStyleRegular);

  protected:
    void OnHandleSet(GdipHandle h) override { family_ = h; }

  private:
    GdipHandle family_ = nullptr;
};

// A font collection; an empty wrapper stands for the installed system fonts. Nothing is
// deleted on destruction.
class GdipFontCollection : public GdipObject {
  public:
    GdipFontCollection() = default;
    GdipFontCollection(GdipFontCollection&& other) noexcept { SetHandle(other.Detach()); }
    ~GdipFontCollection() override = default;

    GdipHandle CollectionHandle() const { return collection_; }

    int GetFontCollectionFamilyCount();
    // Replaces families by up to wanted new family wrappers and returns how many were found;
    // wanted <= 0 returns 0 with status InvalidParameter (2). The caller deletes the families.
    int GetFontCollectionFamilyList(int wanted, std::vector<GdipFontFamily>& families);

  protected:
    void OnHandleSet(GdipHandle h) override { collection_ = h; }
    virtual void OnSubclassHandleSet(GdipHandle) {}

  private:
    GdipHandle collection_ = nullptr;
};

class GdipFont : public GdipObject {
  public:
    GdipFont() = default;
    JC_GDIP_MOVABLE(GdipFont, DeleteFont)
    ~GdipFont() override { DeleteFont(); }

    GdipHandle FontHandle() const { return font_; }

    bool DeleteFont();
    // (windows.h makes this name CreateFontW everywhere this header is seen; that is harmless as
    // long as nobody #undefs CreateFont between including it and calling.)
    bool CreateFont(const GdipFontFamily& family, float emSize, int style = gdip::kFontStyleRegular,
                    int unit = gdip::kUnitWorld);
    // The stock DEFAULT_GUI_FONT on the screen's device context.
    bool CreateDefaultGuiFont();
    // A font of the named family (falling back as GdipResolveFontFamilyName says). The skin
    // engine passes unit World (0) or Pixel (2), with the size in pixels either way.
    bool CreateFontByName(const std::string& familyName, float emSize, int style = gdip::kFontStyleRegular,
                          int unit = gdip::kUnitWorld);
    bool CreateFontByNameW(const std::wstring& familyName, float emSize, int style = gdip::kFontStyleRegular,
                           int unit = gdip::kUnitWorld);
    bool CreateFontFromDC(HDC dc);
    // From the GDI font when it is given and readable, else from the device context's font.
    bool CreateFontFromHFONT(HDC dc, HFONT font);
    // The face name of the A form is GBK. Without a record: the device context's font.
    bool CreateFontFromLogfontA(HDC dc, const LOGFONTA* logfont);
    bool CreateFontFromLogfontW(HDC dc, const LOGFONTW* logfont);
    bool CloneFont(GdipFont& target) const;
    bool GetLogFontA(const GdipGraphics& graphics, LOGFONTA& logfont);
    bool GetLogFontW(const GdipGraphics& graphics, LOGFONTW& logfont);
    // The target receives a new family, which the caller deletes with DeleteFontFamily.
    bool GetFamily(GdipFontFamily& target);
    int GetFontStyle();
    float GetFontSize();
    int GetFontUnit();
    float GetFontHeight(const GdipGraphics& graphics);
    float GetFontHeightGivenDPI(float dpi);

  protected:
    void OnHandleSet(GdipHandle h) override { font_ = h; }

  private:
    GdipHandle font_ = nullptr;
};

}  // namespace jc
