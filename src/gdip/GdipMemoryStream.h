// An IStream over a movable global memory block that this object owns: the bytes that
// GDI+ reads an image from (it reads lazily, so the stream lives as long as the image), or
// the bytes an encoder writes into.
#pragma once
#include <windows.h>
#include <objidl.h>

#include "gdip/GdipObject.h"

namespace jc {

class GdipMemoryStream {
  public:
    GdipMemoryStream() = default;
    GdipMemoryStream(const GdipMemoryStream&) = delete;
    GdipMemoryStream& operator=(const GdipMemoryStream&) = delete;
    GdipMemoryStream(GdipMemoryStream&& other) noexcept;
    GdipMemoryStream& operator=(GdipMemoryStream&& other) noexcept;
    ~GdipMemoryStream() { Release(); }

    // Releases what it held, copies the bytes into a new movable, zero-filled block and makes a
    // stream over it (positioned at 0). Returns the stream, or null when no block or stream
    // could be made.
    IStream* FromBytes(const void* data, size_t size);
    IStream* FromBytes(const GdipBytes& bytes) { return FromBytes(bytes.data(), bytes.size()); }
    // Releases the stream and frees the block.
    void Release();
    // Size of the block.
    size_t GetSize() const;
    IStream* GetStream() const { return stream_; }
    HGLOBAL GetMemory() const { return memory_; }
    // Releases what it held and takes over one reference to stream and the block behind it
    // (the stream must have been made with delete-on-release off, as this class makes them:
    // the block is freed here). False, and nothing taken, when the stream has no block.
    bool AttachStream(IStream* stream);
    // The stream's bytes: as many as were written into it (the block can be larger).
    GdipBytes ToBytes() const;

  private:
    HGLOBAL memory_ = nullptr;
    IStream* stream_ = nullptr;
};

}  // namespace jc
