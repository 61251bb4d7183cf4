// Scaling of 96-DPI design lengths to a screen's DPI, rounded as Win32's MulDiv rounds (to the
// nearest, halves away from zero), so that at 96 DPI every length is the design length itself.
#pragma once
#include <cstdint>

namespace jc {

constexpr int kDesignDpi = 96;

constexpr int MulDivRound(int value, int numerator, int denominator) {
    const int64_t p = static_cast<int64_t>(value) * numerator;
    const int64_t half = denominator / 2;
    return static_cast<int>(p >= 0 ? (p + half) / denominator : -((-p + half) / denominator));
}
// A design length at the given DPI.
constexpr int ScaleToDpi(int designValue, int dpi) { return MulDivRound(designValue, dpi, kDesignDpi); }
// A pixel length back in design units.
constexpr int UnscaleFromDpi(int pixels, int dpi) { return MulDivRound(pixels, kDesignDpi, dpi); }
constexpr float ScaleToDpiF(float designValue, int dpi) { return designValue * static_cast<float>(dpi) / kDesignDpi; }

}  // namespace jc
