/*
 * Loads, copies, inspects and saves GDI+ images, and looks up the encoders that saving needs. An
 * image loaded from bytes reads from stream_, which has to outlive it, so loading, moving and
 * disposing handle the two together. Formats travel as GUID text: a save finds the encoder class
 * id for the format id among the installed encoders, then packs the parameters into a native
 * block. Results of variable size, such as encoders and properties, take two calls, first for the
 * size and then for the data, and are copied out before the buffer goes.
 */
#include "gdip/GdipImage.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

// These are format ids, not encoder ids: GdipEncoderClassId has to translate them before GDI+ can
// save with them. The braces belong to the 38 characters that GdipGuidFromText requires.
const char kGdipFormatBmp[] = "{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}";
const char kGdipFormatJpeg[] = "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";
const char kGdipFormatPng[] = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";
const char kGdipFormatGif[] = "{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}";
const char kGdipFormatTiff[] = "{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}";
// GDI+ reads icons but brings no encoder for them, so saving with this id ends in
// UnknownImageFormat.
const char kGdipFormatIcon[] = "{B96B3CB5-0728-11D3-9D7B-0000F81EF32E}";
// Animated GIFs count their frames by time and multi-page TIFFs by page, so GetFrameCount and
// SelectActiveFrame need the id that suits the image.
const char kGdipFrameDimensionTime[] = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}";
const char kGdipFrameDimensionPage[] = "{7462DC86-6180-4C7E-8E3F-EE7333A7A483}";
const char kGdipEncoderQuality[] = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";

std::string GdipGuidText(const GUID& guid) {
    // Room for 38 characters of GUID text and the terminating zero; StringFromGUID2 returns 0 if
    // the buffer is too small.
    wchar_t buffer[39] = {};
    if (StringFromGUID2(guid, buffer, 39) == 0) return {};
    return Gbk(buffer, wcslen(buffer));
}

bool GdipGuidFromText(const std::string& text, GUID& guid) {
    guid = GUID{};
    if (text.size() != 38) return false;
    std::wstring wide = Wide(text);
    return SUCCEEDED(CLSIDFromString(wide.c_str(), &guid));
}

namespace {

std::string Text(const WCHAR* s) { return s ? Gbk(s, wcslen(s)) : std::string(); }

// Case is ignored because hex digits may be written either way: a caller's lower-case id still
// matches the upper-case text from StringFromGUID2.
bool SameGuidText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && _strnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Lays a parameter list out as GDI+'s EncoderParameters block (a count, then one record of
// GUID, number of values, type and value address per parameter). The values stay in the list.
class EncoderParameterBlock {
  public:
    explicit EncoderParameterBlock(const GdipEncoderParameters* list) {
        // Without a list block_ stays empty and Get returns null; a list with no entries still
        // yields a block, with a count of 0.
        if (!list) return;
        // The size starts from the offset of the record array and leaves room for one record more
        // than is filled: 2 parameters reserve 3 records.
        block_.resize(offsetof(EncoderParameters, Parameter) + list->size() * sizeof(EncoderParameter) +
                      sizeof(EncoderParameter));
        auto* params = reinterpret_cast<EncoderParameters*>(block_.data());
        params->Count = static_cast<UINT>(list->size());
        for (size_t i = 0; i < list->size(); ++i) {
            const GdipEncoderParameter& p = (*list)[i];
            EncoderParameter& e = params->Parameter[i];
            GdipGuidFromText(p.guid, e.Guid);
            e.NumberOfValues = p.numberOfValues;
            e.Type = p.type;
            e.Value = const_cast<uint8_t*>(p.value.empty() ? nullptr : p.value.data());
        }
    }
    const EncoderParameters* Get() const {
        return block_.empty() ? nullptr : reinterpret_cast<const EncoderParameters*>(block_.data());
    }

  private:
    std::vector<uint8_t> block_;
};

// Bytes taken by one value of the given type, used to turn a number of values into a number of
// bytes: 3 values of type 5 take 24. Types not listed count one byte per value.
size_t ValueTypeSize(uint32_t type) {
    switch (type) {
        case 3:
            return 2;
        case 4:
            return 4;
        case 5:
        case 6:
            return 8;
        case 8:
            return 16;
        default:
            return 1;
    }
}

}  // namespace

std::vector<GdipEncoderInfo> GdipImageEncoders() {
    UINT count = 0, size = 0;
    // size covers more than count records, because the strings and signatures they point to lie in
    // the same block. That is why the loop copies everything before buffer is freed.
    if (!Done(GdipGetImageEncodersSize(&count, &size)) || count == 0 || size == 0) return {};
    std::vector<uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (!Done(GdipGetImageEncoders(count, size, codecs))) return {};
    std::vector<GdipEncoderInfo> list;
    for (UINT i = 0; i < count; ++i) {
        const ImageCodecInfo& c = codecs[i];
        GdipEncoderInfo e;
        e.classId = GdipGuidText(c.Clsid);
        e.formatId = GdipGuidText(c.FormatID);
        e.codecName = Text(c.CodecName);
        e.dllName = Text(c.DllName);
        e.formatDescription = Text(c.FormatDescription);
        e.filenameExtension = Text(c.FilenameExtension);
        e.mimeType = Text(c.MimeType);
        e.flags = c.Flags;
        e.version = c.Version;
        e.signatureCount = c.SigCount;
        e.signatureSize = c.SigSize;
        // Signatures lie end to end: 2 of 4 bytes each make 8, and pattern i starts at i *
        // signatureSize. The masks follow the same layout.
        const size_t patternBytes = static_cast<size_t>(c.SigCount) * c.SigSize;
        if (c.SigPattern && patternBytes)
            e.signaturePatterns.assign(c.SigPattern, c.SigPattern + patternBytes);
        if (c.SigMask && patternBytes) e.signatureMasks.assign(c.SigMask, c.SigMask + patternBytes);
        list.push_back(std::move(e));
    }
    return list;
}

// Asks GDI+ for the list afresh on each call and takes the first match. Empty text means that no
// encoder matched or the list could not be read.
std::string GdipEncoderClassId(const std::string& formatId) {
    for (const GdipEncoderInfo& e : GdipImageEncoders())
        if (SameGuidText(e.formatId, formatId)) return e.classId;
    return {};
}

// The stream moves along with the image, which may still read from it; left behind, it would not
// share the image's new lifetime.
GdipImage::GdipImage(GdipImage&& other) noexcept : stream_(std::move(other.stream_)) {
    SetHandle(other.Detach());
}

GdipImage& GdipImage::operator=(GdipImage&& other) noexcept {
    if (this != &other) {
        // The old image goes before stream_ is overwritten, since it may still read from the old
        // stream. The self test above keeps an image from disposing of itself.
        DisposeImage();
        stream_ = std::move(other.stream_);
        SetHandle(other.Detach());
    }
    return *this;
}

// Without an image the stream is still released, and false then means that there was nothing to
// dispose.
bool GdipImage::DisposeNative(GdipHandle handle) {
    if (!handle) {
        stream_.Release();
        return false;
    }
    // The image first: GDI+ may still read from the stream until it is disposed.
    const GpStatus s = GdipDisposeImage(As<GpImage>(handle));
    stream_.Release();
    SetHandle(nullptr);
    return Done(s);
}

bool GdipImage::DisposeImage() { return DisposeNative(image_); }

bool GdipImage::LoadFromFile(const std::string& path, bool useIcm) {
    return LoadFromFileW(Wide(path), useIcm);
}

// GDI+ keeps the file open while the image lives, so dispose the image before replacing the file,
// or load through LoadFromBytes. A failed load leaves the object empty, because the old image is
// disposed first.
bool GdipImage::LoadFromFileW(const std::wstring& path, bool useIcm) {
    DisposeImage();
    GpImage* image = nullptr;
    const GpStatus s =
        useIcm ? GdipLoadImageFromFileICM(path.c_str(), &image) : GdipLoadImageFromFile(path.c_str(), &image);
    SetHandle(s == Gdiplus::Ok ? image : nullptr);
    return Done(s);
}

bool GdipImage::LoadFromBytes(const void* data, size_t size, bool useIcm) {
    DisposeImage();
    IStream* stream = stream_.FromBytes(data, size);
    if (!stream) {
        // Set by hand because no GDI+ load has run yet whose status could be reported.
        GdipLastStatus = gdip::kOutOfMemory;
        return false;
    }
    GpImage* image = nullptr;
    const GpStatus s =
        useIcm ? GdipLoadImageFromStreamICM(stream, &image) : GdipLoadImageFromStream(stream, &image);
    // No image came about to need the stream; after a success it stays until DisposeNative.
    if (s != Gdiplus::Ok) stream_.Release();
    SetHandle(s == Gdiplus::Ok ? image : nullptr);
    return Done(s);
}

bool GdipImage::Clone(GdipImage& target) const {
    GpImage* copy = nullptr;
    const GpStatus s = GdipCloneImage(As<GpImage>(image_), &copy);
    if (s == Gdiplus::Ok) {
        target.DisposeImage();
        target.SetHandle(copy);
    }
    return Done(s);
}

bool GdipImage::GetEncoderParameterList(const std::string& formatId, GdipEncoderParameters& parameters) {
    GUID encoder{};
    GdipGuidFromText(GdipEncoderClassId(formatId), encoder);
    UINT size = 0;
    if (!Done(GdipGetEncoderParameterListSize(As<GpImage>(image_), &encoder, &size))) return false;
    if (size < sizeof(UINT)) return Done(GenericError);
    std::vector<uint8_t> block(size);
    auto* list = reinterpret_cast<EncoderParameters*>(block.data());
    if (!Done(GdipGetEncoderParameterList(As<GpImage>(image_), &encoder, size, list))) return false;
    GdipEncoderParameters out;
    for (UINT i = 0; i < list->Count; ++i) {
        const EncoderParameter& e = list->Parameter[i];
        GdipEncoderParameter p;
        p.guid = GdipGuidText(e.Guid);
        p.numberOfValues = e.NumberOfValues;
        p.type = e.Type;
        if (e.Value) {
            const auto* v = static_cast<const uint8_t*>(e.Value);
            // Copied because Value points to memory that does not outlive block. Two values of
            // type 4, for example, make 8 bytes.
            p.value.assign(v, v + e.NumberOfValues * ValueTypeSize(e.Type));
        }
        out.push_back(std::move(p));
    }
    parameters = std::move(out);
    return true;
}

bool GdipImage::SaveToFile(const std::string& path, const std::string& formatId,
                           const GdipEncoderParameters* parameters) {
    return SaveToFileW(Wide(path), formatId, parameters);
}

bool GdipImage::SaveToFileW(const std::wstring& path, const std::string& formatId,
                            const GdipEncoderParameters* parameters) {
    // An empty format means BMP here, whereas SaveToBytes falls back on the image's own format.
    const std::string classId = GdipEncoderClassId(formatId.empty() ? kGdipFormatBmp : formatId);
    GUID encoder{};
    if (classId.empty() || !GdipGuidFromText(classId, encoder)) {
        GdipLastStatus = UnknownImageFormat;
        return false;
    }
    EncoderParameterBlock block(parameters);
    return Done(GdipSaveImageToFile(As<GpImage>(image_), path.c_str(), &encoder, block.Get()));
}

GdipBytes GdipImage::SaveToBytes(const std::string& formatId, const GdipEncoderParameters* parameters) {
    // A bitmap created in memory reports a raw format that has no encoder, so it needs an explicit
    // formatId.
    const std::string format = formatId.empty() ? GetImageRawFormat() : formatId;
    GUID encoder{};
    const std::string classId = format.empty() ? std::string() : GdipEncoderClassId(format);
    if (classId.empty() || !GdipGuidFromText(classId, encoder)) {
        GdipLastStatus = UnknownImageFormat;
        return {};
    }
    GdipMemoryStream target;
    IStream* stream = target.FromBytes(nullptr, 0);
    if (!stream) {
        GdipLastStatus = OutOfMemory;
        return {};
    }
    EncoderParameterBlock block(parameters);
    // The outcome does not decide what is returned, so the bytes alone do not show whether the
    // save succeeded.
    Done(GdipSaveImageToStream(As<GpImage>(image_), stream, &encoder, block.Get()));
    // After a failed save: what was written, if anything.
    return target.ToBytes();
}

int GdipImage::GetImageType() {
    ImageType t{};
    const GpStatus status = GdipGetImageType(As<GpImage>(image_), &t);
    return Got(status, static_cast<int>(t));
}
GdipSizeF GdipImage::GetImageDimension() {
    REAL w = 0, h = 0;
    const GpStatus status = GdipGetImageDimension(As<GpImage>(image_), &w, &h);
    return Got(status, GdipSizeF{w, h});
}
// Returns the GDI+ status itself, 0 for success, unlike the bool methods. bounds and unit keep
// their old values on failure.
int GdipImage::GetImageBounds(GdipRectF& bounds, int& unit) {
    RectF r;
    GpUnit u{};
    const GpStatus s = GdipGetImageBounds(As<GpImage>(image_), &r, &u);
    GdipLastStatus = s;
    if (s == Gdiplus::Ok) {
        bounds = GdipRectF{r.X, r.Y, r.Width, r.Height};
        unit = u;
    }
    return s;
}
uint32_t GdipImage::GetImageWidth() const {
    UINT w = 0;
    const GpStatus status = GdipGetImageWidth(As<GpImage>(image_), &w);
    return Got(status, static_cast<uint32_t>(w));
}
uint32_t GdipImage::GetImageHeight() const {
    UINT h = 0;
    const GpStatus status = GdipGetImageHeight(As<GpImage>(image_), &h);
    return Got(status, static_cast<uint32_t>(h));
}
float GdipImage::GetImageHorizontalResolution() {
    REAL r = 0;
    const GpStatus status = GdipGetImageHorizontalResolution(As<GpImage>(image_), &r);
    return Got(status, r);
}
float GdipImage::GetImageVerticalResolution() {
    REAL r = 0;
    const GpStatus status = GdipGetImageVerticalResolution(As<GpImage>(image_), &r);
    return Got(status, r);
}
uint32_t GdipImage::GetImageFlags() {
    UINT f = 0;
    const GpStatus status = GdipGetImageFlags(As<GpImage>(image_), &f);
    return Got(status, static_cast<uint32_t>(f));
}
std::string GdipImage::GetImageRawFormat() const {
    GUID g{};
    if (!Done(GdipGetImageRawFormat(As<GpImage>(image_), &g))) return {};
    return GdipGuidText(g);
}
int GdipImage::GetImagePixelFormat() {
    PixelFormat f = 0;
    const GpStatus status = GdipGetImagePixelFormat(As<GpImage>(image_), &f);
    return Got(status, static_cast<int>(f));
}
// target gives up its old image after the thumbnail exists, so a failure leaves it unchanged. The
// two nulls stand for GDI+'s optional abort callback and its data.
bool GdipImage::GetImageThumbnail(uint32_t width, uint32_t height, GdipImage& target) {
    GpImage* thumb = nullptr;
    const GpStatus s = GdipGetImageThumbnail(As<GpImage>(image_), width, height, &thumb, nullptr, nullptr);
    if (s == Gdiplus::Ok) {
        target.DisposeImage();
        target.SetHandle(thumb);
    }
    return Done(s);
}
uint32_t GdipImage::GetFrameCount(const std::string& dimension) {
    GUID g{};
    GdipGuidFromText(dimension, g);
    UINT n = 0;
    const GpStatus status = GdipImageGetFrameCount(As<GpImage>(image_), &g, &n);
    return Got(status, static_cast<uint32_t>(n));
}
// Returns 0 both for a failure and for an image without dimensions, and in both cases leaves the
// caller's list as it was.
uint32_t GdipImage::GetFrameDimensionsList(std::vector<std::string>& dimensions) {
    UINT n = 0;
    if (!Done(GdipImageGetFrameDimensionsCount(As<GpImage>(image_), &n)) || n == 0) return 0;
    std::vector<GUID> guids(n);
    if (!Done(GdipImageGetFrameDimensionsList(As<GpImage>(image_), guids.data(), n))) return 0;
    dimensions.clear();
    for (const GUID& g : guids) dimensions.push_back(GdipGuidText(g));
    return n;
}
// index counts from 0, so the last frame is the result of GetFrameCount minus 1.
bool GdipImage::SelectActiveFrame(const std::string& dimension, uint32_t index) {
    GUID g{};
    GdipGuidFromText(dimension, g);
    return Done(GdipImageSelectActiveFrame(As<GpImage>(image_), &g, index));
}
bool GdipImage::RotateFlip(int rotateFlipType) {
    return Done(GdipImageRotateFlip(As<GpImage>(image_), static_cast<RotateFlipType>(rotateFlipType)));
}
// The property holds 32-bit delays in hundredths of a second: 10 means 100 milliseconds.
bool GdipImage::GetFrameDelays(std::vector<int32_t>& delays) {
    GdipPropertyItem item;
    if (!GetPropertyItem(gdip::kPropertyTagFrameDelay, item)) return false;
    // length is what GDI+ reported and value what was copied, which may be less. The division
    // drops a partial entry: 14 bytes give 3 delays.
    const size_t n = std::min<size_t>(item.length, item.value.size()) / 4;
    delays.assign(n, 0);
    if (n) std::memcpy(delays.data(), item.value.data(), n * 4);
    return true;
}
bool GdipImage::GetPropertyItem(uint32_t id, GdipPropertyItem& item) {
    UINT size = 0;
    if (!Done(GdipGetPropertyItemSize(As<GpImage>(image_), id, &size))) return false;
    if (size < sizeof(PropertyItem)) return Done(GenericError);
    std::vector<uint8_t> buffer(size);
    auto* p = reinterpret_cast<PropertyItem*>(buffer.data());
    if (!Done(GdipGetPropertyItem(As<GpImage>(image_), id, size, p))) return false;
    item.id = p->id;
    item.length = p->length;
    item.type = p->type;
    const auto* v = static_cast<const uint8_t*>(p->value);
    // The value lies inside the buffer GDI+ filled; never read past it.
    const uint8_t* end = buffer.data() + buffer.size();
    // If the header claims 20 bytes and 12 are left before end, 12 are copied while item.length
    // stays 20. A pointer outside the buffer gives an empty value, and the method still returns
    // true.
    if (v && v >= buffer.data() && v <= end)
        item.value.assign(v, v + std::min<size_t>(p->length, static_cast<size_t>(end - v)));
    else
        item.value.clear();
    return true;
}
bool GdipImage::SetPropertyItem(GdipPropertyItem& item) {
    PropertyItem p{};
    p.id = item.id;
    // The length comes from the vector, so callers need not set item.length; it is brought up to
    // date after a success.
    p.length = static_cast<ULONG>(item.value.size());
    p.type = static_cast<WORD>(item.type);
    p.value = item.value.empty() ? nullptr : item.value.data();
    if (!Done(GdipSetPropertyItem(As<GpImage>(image_), &p))) return false;
    item.id = p.id;
    item.length = p.length;
    item.type = p.type;
    return true;
}
bool GdipImage::RemovePropertyItem(uint32_t id) {
    return Done(GdipRemovePropertyItem(As<GpImage>(image_), id));
}
uint32_t GdipImage::GetPropertyIdList(std::vector<uint32_t>& ids) {
    UINT n = 0;
    if (!Done(GdipGetPropertyCount(As<GpImage>(image_), &n))) return 0;
    std::vector<PROPID> list(n);
    // With no properties this call is skipped and ids becomes empty. A failure also returns 0, but
    // then ids keeps its old content.
    if (n && !Done(GdipGetPropertyIdList(As<GpImage>(image_), n, list.data()))) return 0;
    ids.assign(list.begin(), list.end());
    return n;
}

}  // namespace jc
