// libFuzzer entry (scripts/fuzz): any bytes as an XMLTV document for a fixed set of playlist
// channels. The first byte picks where the bytes are cut into pieces: the guide built must be
// the same however the document arrives. Whatever the document, every channel's programmes come
// out in order of start, each ending after it starts and no later than the next one starts.
#ifdef JC_LIBFUZZER
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "portal/Guide.h"

namespace {

using namespace jc::ref::portal;

const std::vector<GuideChannel>& Channels() {
    static const std::vector<GuideChannel> channels = {
        {"a", "one.cn", "", "One", 0},
        {"b", "ONE.CN", "", "One again", 1.5},
        {"c", "", "Two Name", "Two", -4.5},
        {"d", "", "", "\xE4\xB8\x89", 0},  // 三
        {"e", "\xD0\xA7", "", "Che", 0},     // Ч
    };
    return channels;
}

struct Built {
    bool ok = false;
    std::shared_ptr<const Guide> guide;
};

Built Build(const uint8_t* data, size_t size, size_t step) {
    GuideOptions options;
    options.from = 0;
    options.to = 4102444800;  // 2100-01-01
    GuideBuilder builder(Channels(), options);
    builder.Begin("fuzz");
    std::string error;
    Built b;
    b.ok = true;
    for (size_t at = 0; at < size && b.ok; at += step)
        b.ok = builder.Feed(reinterpret_cast<const char*>(data) + at, std::min(step, size - at), error);
    if (b.ok) b.ok = builder.End(error);
    if (b.ok) b.guide = builder.Finish();
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 17;
    const Built whole = Build(data + 1, size - 1, size);
    const Built pieces = Build(data + 1, size - 1, step);
    JC_FUZZ_CHECK(whole.ok == pieces.ok);
    if (!whole.ok) return 0;
    JC_FUZZ_CHECK(whole.guide->Channels() == pieces.guide->Channels());
    for (const GuideChannel& c : Channels()) {
        const auto a = whole.guide->Between(c.id, INT64_MIN / 4, INT64_MAX / 4);
        const auto b = pieces.guide->Between(c.id, INT64_MIN / 4, INT64_MAX / 4);
        JC_FUZZ_CHECK(a.size() == b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            JC_FUZZ_CHECK(a[i].start == b[i].start && a[i].stop == b[i].stop);
            JC_FUZZ_CHECK(*a[i].title == *b[i].title && *a[i].desc == *b[i].desc);
            JC_FUZZ_CHECK(a[i].start < a[i].stop);
            if (i + 1 < a.size()) JC_FUZZ_CHECK(a[i].stop <= a[i + 1].start);
        }
    }
    return 0;
}
#endif
