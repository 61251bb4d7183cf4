/*
 * Copies generated machine code that binds an object to a target function into a private
 * executable heap, and frees it through the same heap. A thunk owns at most one block; a move
 * passes the block on and leaves the source empty.
 */
#include "win/MethodThunk.h"

#include <windows.h>

#include <cstring>
#include <utility>

#include "base/ThunkCode.h"

namespace jc {

namespace {
HANDLE ExecutableHeap() {
    static HANDLE heap = HeapCreate(HEAP_CREATE_ENABLE_EXECUTE, 0, 0);
    return heap;
}
}  // namespace

MethodThunk::~MethodThunk() { Release(); }

MethodThunk::MethodThunk(MethodThunk&& other) noexcept : code_(std::exchange(other.code_, nullptr)) {}

MethodThunk& MethodThunk::operator=(MethodThunk&& other) noexcept {
    // Without this check a self-move would free the very block it means to keep.
    if (this != &other) {
        Release();
        code_ = std::exchange(other.code_, nullptr);
    }
    return *this;
}

void MethodThunk::Release() {
    if (code_) {
        // A call into a released stub must trap at once, not run whatever the heap leaves behind.
        const size_t size = HeapSize(ExecutableHeap(), 0, code_);
        // HeapSize reports failure as -1, which as a fill length would overrun the block.
        if (size != static_cast<size_t>(-1)) {
            std::memset(code_, 0xCC, size);
            FlushInstructionCache(GetCurrentProcess(), code_, size);
        }
        HeapFree(ExecutableHeap(), 0, code_);
    }
    code_ = nullptr;
}

MethodThunk MakeMethodThunk(void* object, const void* target, int argCount) {
    MethodThunk thunk;
    std::vector<uint8_t> code = BuildThunkCode(NativeThunkArch(), reinterpret_cast<uintptr_t>(object),
                                               reinterpret_cast<uintptr_t>(target), argCount);
    if (code.empty()) return thunk;
    void* block = HeapAlloc(ExecutableHeap(), 0, code.size());
    if (!block) return thunk;
    std::memcpy(block, code.data(), code.size());
    // The processor may still hold stale instructions for this address, so the flush comes before
    // anyone can call the block.
    FlushInstructionCache(GetCurrentProcess(), block, code.size());
    thunk.code_ = block;
    return thunk;
}

}  // namespace jc
