// Pictures through memory: PNG and GIF bytes decoded, re-encoded and played frame by frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "gdip/Canvas.h"
#include "gdip/Gdip.h"
#include "gdip/TestPictures.h"

namespace jc::test {
namespace {

// Checks the image wrappers on pictures that are built in memory, so the expected size, pixels,
// frames and delays are known exactly. Most data goes from MakePng or MakeGif into LoadFromBytes,
// is compared through GetPixel or by drawing on a Canvas, and in some tests is saved and loaded
// again. The tests share only constants and helpers, so they can run in any order, but they need
// the GDI+ session that the test program's main starts.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// 4 x 3, opaque and translucent colours and full transparency.
const std::vector<uint32_t> kAlphaPixels = {
    0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,  //
    0x80FF0000, 0x4000FF00, 0xC00000FF, 0x01FFFFFF,  //
    0x00000000, 0x80808080, 0xFF123456, 0x7F7F7F7F,
};

// The size is compared first, so output shorter than the prefix gives false and is not read past
// its end.
bool StartsWith(const GdipBytes& bytes, const uint8_t* prefix, size_t n) {
    return bytes.size() >= n && std::equal(prefix, prefix + n, bytes.begin());
}

// Premultiplying and back may round a colour channel of a translucent pixel by one.
void ExpectPixels(const GdipBitmap& bitmap, const std::vector<uint32_t>& expected, int width) {
    // The index runs row by row: with width 4, i = 6 is x = 2, y = 1. Only the expected pixels are
    // visited, so a bitmap that is too large would pass here; callers check width and height
    // themselves.
    for (size_t i = 0; i < expected.size(); ++i) {
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        const uint32_t e = expected[i], a = bitmap.GetPixel(x, y);
        EXPECT_EQ(a >> 24, e >> 24) << "alpha at " << x << "," << y;
        if (e >> 24 == 0) continue;  // no colour in a fully transparent pixel
        // Opaque pixels must match exactly, since premultiplying by full alpha changes nothing.
        // Alpha itself is compared exactly for every pixel.
        const int tolerance = (e >> 24) == 0xFF ? 0 : 2;
        EXPECT_TRUE(ColourNear(a, e, tolerance)) << "at " << x << "," << y;
    }
}

TEST(GdipImages, APngWithAlphaLoadsFromBytesAndSavesBackToTheSamePixels) {
    const GdipBytes png = MakePng(4, 3, kAlphaPixels);
    GdipBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromBytes(png));
    EXPECT_EQ(bitmap.GetImageWidth(), 4u);
    EXPECT_EQ(bitmap.GetImageHeight(), 3u);
    EXPECT_EQ(bitmap.GetImageRawFormat(), kGdipFormatPng);
    EXPECT_EQ(bitmap.Stream().ToBytes(), png) << "the encoded bytes stay with the image";
    ExpectPixels(bitmap, kAlphaPixels, 4);

    const GdipBytes saved = bitmap.SaveToBytes(kGdipFormatPng);
    ASSERT_TRUE(StartsWith(saved, kPngSignature, 8));
    // Exactly the encoder's output: it ends with the IEND chunk, nothing after it.
    const uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    // The check below steps back 12 bytes from the end, which is only valid when there are that
    // many.
    ASSERT_GE(saved.size(), 12u);
    EXPECT_TRUE(std::equal(iend, iend + 12, saved.end() - 12));

    GdipBitmap again;
    ASSERT_TRUE(again.LoadFromBytes(saved));
    EXPECT_EQ(again.GetImageWidth(), 4u);
    EXPECT_EQ(again.GetImageHeight(), 3u);
    ExpectPixels(again, kAlphaPixels, 4);

    // The plain image wrapper decodes the same bytes and draws them with their alpha.
    GdipImage image;
    ASSERT_TRUE(image.LoadFromBytes(saved));
    Canvas canvas(4, 3, 0xFF000000);
    ASSERT_TRUE(canvas.graphics.DrawImage(image, 0, 0));
    EXPECT_EQ(canvas.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.At(0, 2), 0xFF000000u) << "transparent over black";
    // The source pixel is 0x80FF0000, so red over black becomes 255 * 128 / 255 = 128, or 0x80,
    // and the result is opaque.
    EXPECT_TRUE(ColourNear(canvas.At(0, 1), 0xFF800000, 2)) << "half red over black";
}

TEST(GdipImages, SavingWithoutAFormatKeepsTheImagesOwnFormat) {
    const uint32_t palette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const GdipBytes gif = MakeGif(2, 2, palette, {{0, 1, 2, 3}}, {5});
    GdipImage image;
    ASSERT_TRUE(image.LoadFromBytes(gif));
    EXPECT_EQ(image.GetImageRawFormat(), kGdipFormatGif);
    // No format is passed, so the wrapper has to fall back on the format the image was loaded
    // from.
    const GdipBytes saved = image.SaveToBytes();
    ASSERT_GE(saved.size(), 6u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 3), "GIF");

    // Other encoders by format.
    GdipBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromBytes(MakePng(4, 3, kAlphaPixels)));
    const GdipBytes bmp = bitmap.SaveToBytes(kGdipFormatBmp);
    ASSERT_GE(bmp.size(), 2u);
    EXPECT_EQ(std::string(bmp.begin(), bmp.begin() + 2), "BM");
    GdipBitmap fromBmp;
    ASSERT_TRUE(fromBmp.LoadFromBytes(bmp));
    EXPECT_EQ(fromBmp.GetImageWidth(), 4u);
    const GdipBytes jpeg = bitmap.SaveToBytes(kGdipFormatJpeg);
    ASSERT_GE(jpeg.size(), 2u);
    // FF D8 is the marker that starts every JPEG file.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
}

TEST(GdipImages, AFormatWithoutAnEncoderGivesNoBytesAndNoFile) {
    // A well-formed format identifier, so it is the encoder lookup that fails and not the reading
    // of the text.
    const std::string noSuchFormat = "{00000000-1111-2222-3333-444444444444}";
    EXPECT_EQ(GdipEncoderClassId(noSuchFormat), "");
    EXPECT_NE(GdipEncoderClassId(kGdipFormatPng), "");
    GdipBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBlank(3, 3));
    EXPECT_TRUE(bitmap.SaveToBytes(noSuchFormat).empty());

    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"jc_gdip_no_encoder.img";
    // A file left by an earlier run would make the check that nothing was written fail.
    DeleteFileW(path.c_str());
    EXPECT_FALSE(bitmap.SaveToFileW(path, noSuchFormat));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);

    // With an encoder the file is written, BMP when no format is given.
    EXPECT_TRUE(bitmap.SaveToFileW(path));
    GdipImage reloaded;
    EXPECT_TRUE(reloaded.LoadFromFileW(path));
    EXPECT_EQ(reloaded.GetImageRawFormat(), kGdipFormatBmp);
    // The image goes first, because GDI+ can keep a file open while an image loaded from it lives,
    // and the file could then not be deleted.
    reloaded.DisposeImage();
    DeleteFileW(path.c_str());
}

TEST(GdipImages, AnAnimatedGifReportsItsFramesAndDelays) {
    const uint32_t palette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // Each frame holds 3 x 2 = 6 palette indices. The third alternates between 2 and 3, so its top
    // left pixel is blue.
    const std::vector<Bytes> frames = {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {2, 3, 2, 3, 2, 3}};
    const GdipBytes gif = MakeGif(3, 2, palette, frames, {10, 20, 35});
    for (bool asBitmap : {false, true}) {
        SCOPED_TRACE(asBitmap ? "bitmap" : "image");
        // Both kinds are held and destroyed through the base class, so GdipImage needs a virtual
        // destructor.
        std::unique_ptr<GdipImage> image =
            asBitmap ? std::make_unique<GdipBitmap>() : std::make_unique<GdipImage>();
        ASSERT_TRUE(image->LoadFromBytes(gif));
        EXPECT_EQ(image->GetImageWidth(), 3u);
        EXPECT_EQ(image->GetFrameCount(), 3u);
        EXPECT_EQ(image->GetFrameCount(kGdipFrameDimensionTime), 3u);
        std::vector<std::string> dimensions;
        EXPECT_EQ(image->GetFrameDimensionsList(dimensions), 1u);
        EXPECT_EQ(dimensions, std::vector<std::string>{kGdipFrameDimensionTime});
        std::vector<int32_t> delays;
        ASSERT_TRUE(image->GetFrameDelays(delays));
        EXPECT_EQ(delays, (std::vector<int32_t>{10, 20, 35}));

        // Each frame is drawn once it is selected.
        const uint32_t expected[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        for (uint32_t f = 0; f < 3; ++f) {
            ASSERT_TRUE(image->SelectActiveFrame(kGdipFrameDimensionTime, f));
            // A new black canvas for each frame means that pixels of the frame before cannot
            // satisfy the check, and black is none of the expected colours.
            Canvas canvas(3, 2, 0xFF000000);
            ASSERT_TRUE(canvas.graphics.DrawImageI(*image, 0, 0));
            EXPECT_EQ(canvas.At(0, 0), expected[f]) << "frame " << f;
        }
    }
}

TEST(GdipImages, AStillPictureHasNoFrameDelays) {
    GdipBitmap png;
    ASSERT_TRUE(png.LoadFromBytes(MakePng(4, 3, kAlphaPixels)));
    // Starting with a value in the array tells an untouched array from one that was cleared.
    std::vector<int32_t> delays = {7};
    EXPECT_FALSE(png.GetFrameDelays(delays));
    EXPECT_EQ(delays, std::vector<int32_t>{7}) << "the array is left as it was";
    EXPECT_EQ(png.GetFrameCount(), 1u);
}

TEST(GdipImages, DisposingReleasesTheStreamAndIsSafeTwice) {
    GdipImage image;
    ASSERT_TRUE(image.LoadFromBytes(MakePng(13, 13, std::vector<uint32_t>(169, 0xFF00FF00))));
    EXPECT_EQ(image.GetImageWidth(), 13u);
    EXPECT_EQ(image.GetImageHeight(), 13u);
    // Shows that memory is held before disposal, so that the null pointers afterwards mean
    // something.
    EXPECT_NE(image.Stream().GetMemory(), nullptr);
    EXPECT_TRUE(image.DisposeImage());
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.Stream().GetMemory(), nullptr);
    EXPECT_EQ(image.Stream().GetStream(), nullptr);
    // The second call has nothing to release and reports that with false.
    EXPECT_FALSE(image.DisposeImage());

    // Undecodable bytes: an empty wrapper, no stream kept.
    const Bytes junk(100, 0x42);
    // The same wrapper is loaded again after disposal, so a disposed image must accept a new load
    // and be left empty when that fails.
    EXPECT_FALSE(image.LoadFromBytes(junk));
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.Stream().GetMemory(), nullptr);
}

TEST(GdipImages, TheMemoryStreamHoldsItsBytesInMovableGlobalMemory) {
    GdipMemoryStream stream;
    const Bytes bytes = {1, 2, 3, 4, 5, 250};
    IStream* s = stream.FromBytes(bytes);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream.GetStream(), s);
    EXPECT_EQ(stream.GetSize(), bytes.size());
    // GlobalFlags carries the lock count in its low bits; a nonzero count would mean a GlobalLock
    // without its GlobalUnlock.
    EXPECT_EQ(GlobalFlags(stream.GetMemory()) & GMEM_LOCKCOUNT, 0u) << "not left locked";
    EXPECT_EQ(stream.ToBytes(), bytes);

    // The stream reads the same bytes from its start.
    uint8_t read[6] = {};
    ULONG n = 0;
    // ToBytes was called just before, so getting all six bytes here also shows that it left the
    // read position at the start.
    ASSERT_EQ(s->Read(read, sizeof read, &n), S_OK);
    EXPECT_EQ(n, 6u);
    EXPECT_TRUE(std::equal(read, read + 6, bytes.begin()));

    // Attaching takes over another stream over a block that it does not free itself.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(block), "abc", 3);
    GlobalUnlock(block);
    IStream* other = nullptr;
    // FALSE means that releasing the stream does not free the block.
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &other), S_OK);
    GdipMemoryStream attached;
    ASSERT_TRUE(attached.AttachStream(other));
    // The same handle comes back, so attaching uses the existing block and makes no copy.
    EXPECT_EQ(attached.GetMemory(), block);
    EXPECT_EQ(attached.ToBytes(), (Bytes{'a', 'b', 'c'}));

    GdipMemoryStream moved(std::move(stream));
    // The moved-from stream must be empty, or both objects would release the same stream.
    EXPECT_EQ(stream.GetStream(), nullptr);
    EXPECT_EQ(moved.ToBytes(), bytes);
    moved.Release();
    EXPECT_EQ(moved.GetMemory(), nullptr);
    EXPECT_TRUE(moved.ToBytes().empty());
}

TEST(GdipImages, ABlankBitmapIs32BitArgbAndTurnsIntoAGdiBitmap) {
    GdipBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBlank(5, 4));
    EXPECT_EQ(bitmap.GetImagePixelFormat(), 2498570);
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0u) << "transparent black";
    ASSERT_TRUE(bitmap.SetPixel(2, 1, 0xFF102030));
    EXPECT_EQ(bitmap.GetPixel(2, 1), 0xFF102030u);

    // A GDI bitmap made this way has the transparent pixels blended with the given background,
    // here white. The caller owns the handle and deletes it below.
    HBITMAP gdi = bitmap.GetHBITMAP(0xFFFFFFFF);
    ASSERT_NE(gdi, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, gdi);
    // The global GetPixel reads through GDI and returns a COLORREF with red in the low byte, so
    // 0xFF102030 is expected as RGB(0x10, 0x20, 0x30) and not as the same number.
    EXPECT_EQ(::GetPixel(dc, 2, 1), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(0xFF, 0xFF, 0xFF)) << "transparent pixels over the background";
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(gdi);

    // An icon loaded with a null instance is a shared system icon, so it is not destroyed here.
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    GdipBitmap fromIcon;
    ASSERT_TRUE(fromIcon.CreateFromHICON(icon));
    EXPECT_GT(fromIcon.GetImageWidth(), 0u);
}

TEST(GdipImages, RotateFlipTurnsThePixels) {
    GdipBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBlank(3, 2));
    bitmap.SetPixel(0, 0, 0xFFFF0000);
    ASSERT_TRUE(bitmap.RotateFlip(gdip::kRotate90FlipNone));
    EXPECT_EQ(bitmap.GetImageWidth(), 2u);
    EXPECT_EQ(bitmap.GetImageHeight(), 3u);
    // A clockwise quarter turn moves (x, y) to (height - 1 - y, x). With the old height of 2, the
    // red pixel at (0, 0) lands at (1, 0), and the 3 x 2 picture becomes 2 x 3.
    EXPECT_EQ(bitmap.GetPixel(1, 0), 0xFFFF0000u);
}

}  // namespace
}  // namespace jc::test
