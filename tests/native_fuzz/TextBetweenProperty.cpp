// Random GBK-like texts and markers drawn from a small alphabet (so that matches, near misses,
// second-byte coincidences and placeholders are frequent): the routines agree with the model,
// return a piece of the text and write the placeholder replacement back.
#include <gtest/gtest.h>

#include <random>

#include "TextBetweenOracle.h"

namespace jc {
namespace {

std::string RandomBytes(std::mt19937& rng, size_t maxLen) {
    static const std::string alphabet = std::string("aAbB\"#xX") + "\x81\xD2\xFD\xBA\xC5\xA1\xFF\x80" + std::string(1, '\0');
    std::uniform_int_distribution<size_t> len(0, maxLen), pick(0, alphabet.size() - 1), coin(0, 5);
    std::string s;
    for (size_t n = len(rng); s.size() < n;) {
        if (coin(rng) == 0) s += kQuotePlaceholder;
        else s += alphabet[pick(rng)];
    }
    return s;
}

TEST(TextBetweenProperty, AgreesWithTheModelOnRandomInput) {
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> position(-2, 20), flag(0, 1);
    for (int round = 0; round < 200000; ++round) {
        const std::string text = RandomBytes(rng, 24);
        const std::string start0 = RandomBytes(rng, 4), end0 = RandomBytes(rng, 4);
        const int pos = position(rng);
        const bool exact = flag(rng) == 1;

        std::string start = start0, end = end0;
        std::string got = TextBetween(text, start, end, pos, exact);
        ASSERT_EQ(got, test::ModelTextBetween(text, start0, end0, pos, exact))
            << "round " << round << " position " << pos << " exact " << exact;
        ASSERT_EQ(start, test::ModelReplace(start0));
        ASSERT_EQ(end, test::ModelReplace(end0));
        if (!got.empty()) {
            ASSERT_NE(text.find(got), std::string::npos);
        }

        std::string fs = start0, fe = end0;
        ASSERT_EQ(FieldBetween(text, fs, fe), test::ModelTextBetween(text, start0, end0, 0, true));
    }
}

}  // namespace
}  // namespace jc
