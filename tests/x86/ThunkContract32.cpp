// The per-object callback contract on 32-bit x86, run on the real stub bytes: the stub is a
// standard-call callback for n 4-byte arguments (it removes them), forwards the object and the
// arguments in order, re-initialises the FPU for the method, and gives its caller back ebx,
// ecx, esi, edi and the FPU control word as they were.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/ThunkCode.h"

extern "C" {
uint32_t call_stub(const void* code, const uint32_t* args, uint32_t n, uint32_t* out);
void target_generic();
uint32_t g_esp_base, g_esp_after, g_result, g_n, g_target_cw, g_target_obj;
uint32_t g_target_args[300];
uint16_t g_clobber_cw = 0x0C7F;
}

static int passed = 0, failed = 0;
static void Check(bool ok, const char* what, int n) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s (n = %d)\n", what, n);
    }
}

int main() {
    const uint32_t object = 0x12345678;
    for (int n : {0, 1, 4, 256}) {
        std::vector<uint8_t> code =
            jc::BuildThunkCode(jc::ThunkArch::X86, object, reinterpret_cast<uintptr_t>(&target_generic), n);
        Check(!code.empty(), "stub built", n);
        if (code.empty()) continue;
        void* mem = mmap(nullptr, 4096 * 4, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::memcpy(mem, code.data(), code.size());
        std::vector<uint32_t> args(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) args[static_cast<size_t>(i)] = 0xA0000000u + static_cast<uint32_t>(i) * 7u;
        std::memset(g_target_args, 0, sizeof g_target_args);
        g_n = static_cast<uint32_t>(n);
        uint32_t out[5] = {};
        uint32_t result = call_stub(mem, args.data(), static_cast<uint32_t>(n), out);
        Check(result == 0x5EED, "the method's result comes back", n);
        Check(g_esp_after == g_esp_base, "the stub removed exactly the argument bytes", n);
        Check(out[0] == 0x11111111, "ebx preserved", n);
        Check(out[1] == 0x22222222, "ecx preserved", n);
        Check(out[2] == 0x33333333, "esi preserved", n);
        Check(out[3] == 0x44444444, "edi preserved", n);
        Check((out[4] & 0xFFFF) == 0x027F, "FPU control word preserved", n);
        Check((g_target_cw & 0xFFFF) == 0x037F, "FPU re-initialised for the method", n);
        Check(g_target_obj == object, "the method gets its object first", n);
        Check(std::memcmp(g_target_args, args.data(), args.size() * 4) == 0, "arguments copied in order", n);
        munmap(mem, 4096 * 4);
    }
    Check(jc::BuildThunkCode(jc::ThunkArch::X86, object, reinterpret_cast<uintptr_t>(&target_generic), 257).empty(),
          "257 arguments (1028 bytes) refused", 257);
    Check(jc::BuildThunkCode(jc::ThunkArch::X86, object, 0, 1).empty(), "an empty method refused", 1);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
