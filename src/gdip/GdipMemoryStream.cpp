/*
 * Keeps a global memory block and the COM stream over it together as one owned pair. FromBytes
 * builds the pair from a copy of the caller's bytes, AttachStream adopts an existing stream, and
 * ToBytes copies the contents out again. Release ends either kind of ownership and runs before a
 * new pair is taken.
 */
#include "gdip/GdipMemoryStream.h"

#include <cstring>
#include <utility>

namespace jc {

// The source is left with nulls, so its destructor frees nothing.
GdipMemoryStream::GdipMemoryStream(GdipMemoryStream&& other) noexcept
    : memory_(std::exchange(other.memory_, nullptr)), stream_(std::exchange(other.stream_, nullptr)) {}

GdipMemoryStream& GdipMemoryStream::operator=(GdipMemoryStream&& other) noexcept {
    if (this != &other) {
        Release();
        memory_ = std::exchange(other.memory_, nullptr);
        stream_ = std::exchange(other.stream_, nullptr);
    }
    return *this;
}

IStream* GdipMemoryStream::FromBytes(const void* data, size_t size) {
    Release();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return nullptr;
    // A movable block of zero bytes has no memory to lock, so GlobalLock would fail; the empty
    // stream is made without it.
    if (size > 0) {
        void* address = GlobalLock(block);
        if (!address) {
            GlobalFree(block);
            return nullptr;
        }
        // Null data with a size leaves the block zero-filled.
        if (data) std::memcpy(address, data, size);
        GlobalUnlock(block);
    }
    IStream* stream = nullptr;
    // FALSE keeps the stream from freeing the block, which is why the block is freed here on
    // failure and in Release otherwise.
    if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream)) || !stream) {
        GlobalFree(block);
        return nullptr;
    }
    memory_ = block;
    stream_ = stream;
    return stream_;
}

void GdipMemoryStream::Release() {
    // The stream goes first because it still refers to the block.
    if (stream_) {
        stream_->Release();
        stream_ = nullptr;
    }
    if (memory_) {
        GlobalFree(memory_);
        memory_ = nullptr;
    }
}

size_t GdipMemoryStream::GetSize() const { return memory_ ? GlobalSize(memory_) : 0; }

bool GdipMemoryStream::AttachStream(IStream* stream) {
    Release();
    HGLOBAL block = nullptr;
    if (!stream || FAILED(GetHGlobalFromStream(stream, &block)) || !block) return false;
    memory_ = block;
    stream_ = stream;
    return true;
}

GdipBytes GdipMemoryStream::ToBytes() const {
    if (!memory_) return {};
    // The stream's own size: GlobalSize may round the block up, and an encoder's stream grows
    // its block as it writes.
    size_t size = GlobalSize(memory_);
    STATSTG stat{};
    // With 1000 bytes written into a block of 4096, the result has 1000 bytes. The stream's size
    // is used only when smaller, so the copy stays inside the block.
    if (stream_ && SUCCEEDED(stream_->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart < size)
        size = static_cast<size_t>(stat.cbSize.QuadPart);
    if (size == 0) return {};
    const void* address = GlobalLock(memory_);
    if (!address) return {};
    GdipBytes bytes(static_cast<const uint8_t*>(address), static_cast<const uint8_t*>(address) + size);
    GlobalUnlock(memory_);
    return bytes;
}

}  // namespace jc
