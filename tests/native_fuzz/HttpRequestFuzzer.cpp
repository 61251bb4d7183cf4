// libFuzzer entry (scripts/fuzz): the reference service's HTTP request reader on any bytes, fed
// in the pieces the first input byte chooses. Whatever the pieces, the requests read are the
// same as from the bytes in one go, each request's raw bytes are a piece of the input, a
// complete request is well formed, and nothing is read after a bad one.
#ifdef JC_LIBFUZZER
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "HttpRequestReader.h"

namespace {

using jc::ref::HttpRequest;
using jc::ref::HttpRequestReader;

struct Outcome {
    std::vector<std::string> raws;
    int badStatus = 0;
};

void Drain(HttpRequestReader& reader, Outcome& out, const std::string& input) {
    for (;;) {
        HttpRequest r;
        const auto result = reader.Next(r);
        if (result == HttpRequestReader::Result::NeedMore) return;
        if (result == HttpRequestReader::Result::Bad) {
            JC_FUZZ_CHECK(r.errorStatus >= 400 && r.errorStatus < 600);
            out.badStatus = r.errorStatus;
            return;
        }
        JC_FUZZ_CHECK(!r.method.empty() && r.method.find(' ') == std::string::npos);
        JC_FUZZ_CHECK(!r.target.empty() && r.target.find(' ') == std::string::npos);
        JC_FUZZ_CHECK(r.version.rfind("HTTP/1.", 0) == 0);
        JC_FUZZ_CHECK(r.raw.size() >= r.body.size() &&
                      r.raw.compare(r.raw.size() - r.body.size(), r.body.size(), r.body) == 0);
        JC_FUZZ_CHECK(input.find(r.raw) != std::string::npos);
        if (const std::string* length = jc::ref::FindHeader(r, "content-length"))
            JC_FUZZ_CHECK(std::stoull(*length) == r.body.size());
        else
            JC_FUZZ_CHECK(r.body.empty());
        out.raws.push_back(r.raw);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = 1 + data[0] % 64;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    Outcome whole;
    HttpRequestReader one;
    one.Feed(input);
    Drain(one, whole, input);

    Outcome pieces;
    HttpRequestReader many;
    for (size_t at = 0; at < input.size() && !pieces.badStatus; at += piece) {
        many.Feed(std::string_view(input).substr(at, piece));
        Drain(many, pieces, input);
    }
    JC_FUZZ_CHECK(pieces.raws == whole.raws);
    JC_FUZZ_CHECK(pieces.badStatus == whole.badStatus);
    // What was not read stays pending, byte for byte: the input ends with it.
    if (!whole.badStatus) {
        const std::string& rest = one.Pending();
        JC_FUZZ_CHECK(rest.size() <= input.size() && input.compare(input.size() - rest.size(), rest.size(), rest) == 0);
    }
    return 0;
}
#endif
