// GDI+ images: loading from encoded bytes (every built-in picture is a complete PNG, GIF or
// icon file held in memory), saving to bytes with the encoder of a format, and the frames and
// properties of animated GIFs. Formats, encoders and frame dimensions are named by GUID
// texts in registry form ("{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}").
#pragma once
#include "gdip/GdipMemoryStream.h"
#include "gdip/GdipObject.h"

namespace jc {

// Image formats
extern const char kGdipFormatBmp[];   // "{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}"
extern const char kGdipFormatJpeg[];  // "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}"
extern const char kGdipFormatPng[];   // "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}"
extern const char kGdipFormatGif[];   // "{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}"
extern const char kGdipFormatTiff[];  // "{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}"
extern const char kGdipFormatIcon[];  // "{B96B3CB5-0728-11D3-9D7B-0000F81EF32E}"
// Frame dimensions: the frames of an animated GIF are in the time dimension.
extern const char kGdipFrameDimensionTime[];  // "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}"
extern const char kGdipFrameDimensionPage[];  // "{7462DC86-6180-4C7E-8E3F-EE7333A7A483}"
// Encoder parameters
extern const char kGdipEncoderQuality[];  // "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}"

// GUID text (38 characters, braces, upper-case) of a GUID, and back; false for a bad text.
std::string GdipGuidText(const GUID& guid);
bool GdipGuidFromText(const std::string& text, GUID& guid);

// One installed image encoder, as GDI+ lists it (texts converted to GBK).
struct GdipEncoderInfo {
    std::string classId, formatId, codecName, dllName, formatDescription, filenameExtension, mimeType;
    uint32_t flags = 0, version = 0, signatureCount = 0, signatureSize = 0;
    GdipBytes signaturePatterns, signatureMasks;
};
std::vector<GdipEncoderInfo> GdipImageEncoders();
// Class id text of the first encoder of the format (compared without regard to case); "" if none.
std::string GdipEncoderClassId(const std::string& formatId);

// An encoder parameter: GUID text, number of values, GDI+ value type (1 to 8), value bytes.
struct GdipEncoderParameter {
    std::string guid;
    uint32_t numberOfValues = 0;
    uint32_t type = 0;
    GdipBytes value;
};
using GdipEncoderParameters = std::vector<GdipEncoderParameter>;

struct GdipPropertyItem {
    uint32_t id = 0;
    uint32_t length = 0;
    uint32_t type = 0;
    GdipBytes value;
};

class GdipImage : public GdipObject {
  public:
    GdipImage() = default;
    GdipImage(GdipImage&& other) noexcept;
    GdipImage& operator=(GdipImage&& other) noexcept;
    ~GdipImage() override { GdipImage::DisposeImage(); }

    GdipHandle ImageHandle() const { return image_; }
    // The encoded bytes the image was loaded from (empty after a file load or a create).
    const GdipMemoryStream& Stream() const { return stream_; }

    // Disposes the native image, then releases the memory stream. False on an empty wrapper.
    virtual bool DisposeImage();
    virtual bool LoadFromFile(const std::string& path, bool useIcm = false);
    virtual bool LoadFromFileW(const std::wstring& path, bool useIcm = false);
    // Decodes a complete image file held in memory. The bytes are copied into the wrapper's
    // own stream, which stays with the image until it is disposed. An image held before is
    // disposed first. Undecodable bytes leave the wrapper empty.
    virtual bool LoadFromBytes(const void* data, size_t size, bool useIcm = false);
    bool LoadFromBytes(const GdipBytes& bytes, bool useIcm = false) {
        return LoadFromBytes(bytes.data(), bytes.size(), useIcm);
    }
    bool Clone(GdipImage& target) const;

    bool GetEncoderParameterList(const std::string& formatId, GdipEncoderParameters& parameters);
    // An empty format is BMP. False when no encoder of the format is installed.
    bool SaveToFile(const std::string& path, const std::string& formatId = "",
                    const GdipEncoderParameters* parameters = nullptr);
    bool SaveToFileW(const std::wstring& path, const std::string& formatId = "",
                     const GdipEncoderParameters* parameters = nullptr);
    // The image encoded by the encoder of the format (an empty format: the image's own format).
    // Empty bytes when no encoder of the format is installed or nothing was written.
    GdipBytes SaveToBytes(const std::string& formatId = "",
                          const GdipEncoderParameters* parameters = nullptr);

    int GetImageType();
    GdipSizeF GetImageDimension();
    // Returns the status itself (0 on success).
    int GetImageBounds(GdipRectF& bounds, int& unit);
    uint32_t GetImageWidth() const;
    uint32_t GetImageHeight() const;
    float GetImageHorizontalResolution();
    float GetImageVerticalResolution();
    uint32_t GetImageFlags();
    std::string GetImageRawFormat() const;
    int GetImagePixelFormat();
    bool GetImageThumbnail(uint32_t width, uint32_t height, GdipImage& target);
    // Number of frames in a dimension (the time dimension when none is given); 0 on failure.
    uint32_t GetFrameCount(const std::string& dimension = kGdipFrameDimensionTime);
    uint32_t GetFrameDimensionsList(std::vector<std::string>& dimensions);
    bool SelectActiveFrame(const std::string& dimension, uint32_t index);
    bool RotateFlip(int rotateFlipType);
    // One delay per frame in hundredths of a second; false (delays untouched) when the image
    // has no frame delays, as a still picture has not.
    bool GetFrameDelays(std::vector<int32_t>& delays);
    bool GetPropertyItem(uint32_t id, GdipPropertyItem& item);
    bool SetPropertyItem(GdipPropertyItem& item);
    bool RemovePropertyItem(uint32_t id);
    uint32_t GetPropertyIdList(std::vector<uint32_t>& ids);

  protected:
    void OnHandleSet(GdipHandle h) override {
        image_ = h;
        OnSubclassHandleSet(h);
    }
    virtual void OnSubclassHandleSet(GdipHandle) {}
    // Disposes the native image on handle and releases the stream (both classes' delete).
    bool DisposeNative(GdipHandle handle);

    GdipMemoryStream stream_;

  private:
    GdipHandle image_ = nullptr;
};

}  // namespace jc
