// The boundary between the system's code and ours: a window procedure, hook or thread routine
// that Windows calls must let no exception through, since the frames between it and the system
// know nothing of C++ unwinding.
#pragma once

namespace jc {

// Runs body; when it throws, fallback gives the answer instead (for a window procedure, the
// previous procedure's); when that throws too, a default answer.
template <class Body, class Fallback>
auto CallGuarded(Body&& body, Fallback&& fallback) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
    }
    try {
        return fallback();
    } catch (...) {
        return {};
    }
}

}  // namespace jc
