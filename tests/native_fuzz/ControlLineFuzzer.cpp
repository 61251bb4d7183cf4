// libFuzzer entry (scripts/fuzz): any bytes as one line of the operator's control protocol. The
// command comes out upper case, the words are the line's blank-separated words in order, a hex
// payload decodes exactly when it is "-" or an even run of hex digits and encodes back to itself,
// and a reply always ends in one closing line.
#ifdef JC_LIBFUZZER
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "ControlCommand.h"
#include "FuzzCheck.h"
#include "Text.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (!Blank(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool HexDigits(const std::string& s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const jc::ref::ControlRequest r = jc::ref::ParseControlLine(line);
    std::vector<std::string> words = Words(line);
    if (words.empty()) {
        JC_FUZZ_CHECK(r.command.empty() && r.args.empty());
        return 0;
    }
    std::string upper = words[0];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    JC_FUZZ_CHECK(r.command == upper);
    JC_FUZZ_CHECK(std::vector<std::string>(words.begin() + 1, words.end()) == r.args);

    for (const std::string& arg : r.args) {
        const auto decoded = jc::ref::HexDecode(arg);
        const bool valid = arg == "-" || (arg.size() % 2 == 0 && HexDigits(arg));
        JC_FUZZ_CHECK(decoded.has_value() == valid);
        if (!decoded) continue;
        std::string lower = arg == "-" ? std::string() : arg;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        JC_FUZZ_CHECK(jc::ref::HexEncode(*decoded) == lower);
        JC_FUZZ_CHECK(jc::ref::HexPayload(*decoded) == (decoded->empty() ? "-" : lower));
    }

    // A reply built from the words: data lines, then the first closing line only.
    jc::ref::ControlReply reply;
    for (const std::string& arg : r.args) reply.Data(arg);
    if (data[0] & 1) reply.Ok(r.command); else reply.Error(r.command);
    reply.Ok("again");
    const std::string text = reply.Text();
    JC_FUZZ_CHECK(!text.empty() && text.back() == '\n');
    const size_t last = text.rfind('\n', text.size() - 2);
    const std::string closing = text.substr(last == std::string::npos ? 0 : last + 1);
    JC_FUZZ_CHECK(closing == ((data[0] & 1) ? "OK " + r.command + "\n" : "ERR " + r.command + "\n"));
    return 0;
}
#endif
