// libFuzzer entry (built by scripts/fuzz-textbetween with clang and AddressSanitizer): any bytes
// as text, markers, start position and case flag. A read past a text's end trips the sanitizer or
// the library's bounds assertions; a disagreement with the model aborts.
#ifdef JC_LIBFUZZER
#include <cstdint>
#include <cstdlib>

#include "TextBetweenOracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int position = static_cast<int8_t>(data[0]);
    const bool exact = data[1] & 1;
    const size_t cut1 = data[2] % 8;
    std::string all(reinterpret_cast<const char*>(data + 3), size - 3);
    // The text gets what the two markers leave; each marker up to 7 bytes (placeholders included).
    std::string start = all.substr(0, std::min(cut1, all.size()));
    all.erase(0, start.size());
    size_t cut2 = all.empty() ? 0 : static_cast<unsigned char>(all[0]) % 8;
    std::string end = all.substr(0, std::min(cut2, all.size()));
    all.erase(0, end.size());
    // Heap copies sized exactly, so that a read past the end lands outside the allocation.
    std::string text(all.begin(), all.end());
    text.shrink_to_fit();

    std::string s = start, e = end;
    std::string got = jc::TextBetween(text, s, e, position, exact);
    if (got != jc::test::ModelTextBetween(text, start, end, position, exact)) std::abort();
    std::string fs = start, fe = end;
    if (jc::FieldBetween(text, fs, fe) != jc::test::ModelTextBetween(text, start, end, 0, true)) std::abort();
    return 0;
}
#endif
