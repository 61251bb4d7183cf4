// A per-object callback: a block of executable code, owned by the object that made it,
// whose address Windows can call (window procedure, enumeration callback, thread routine)
// and which forwards the call to one method of that object.
#pragma once
#include <cstdint>

namespace jc {

class MethodThunk {
public:
    MethodThunk() = default;
    ~MethodThunk();
    MethodThunk(MethodThunk&& other) noexcept;
    MethodThunk& operator=(MethodThunk&& other) noexcept;
    MethodThunk(const MethodThunk&) = delete;
    MethodThunk& operator=(const MethodThunk&) = delete;

    bool Empty() const { return code_ == nullptr; }
    void* Code() const { return code_; }
    uintptr_t Address() const { return reinterpret_cast<uintptr_t>(code_); }
    template <typename Fn>
    Fn As() const {
        return reinterpret_cast<Fn>(code_);
    }
    void Release();

private:
    friend MethodThunk MakeMethodThunk(void* object, const void* target, int argCount);
    void* code_ = nullptr;
};

// target is a __stdcall function (an object's method entry) taking the object followed by
// argCount pointer-sized arguments. Empty when target is null or argCount * 4 is outside 0..1024.
MethodThunk MakeMethodThunk(void* object, const void* target, int argCount);

}  // namespace jc
