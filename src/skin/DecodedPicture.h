// Pictures decoded once: a cache slot keeps the decoded picture from its first use until the
// picture's bytes change, when its owner empties the slot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace jc {

// The picture in cache, decoded from bytes at the first call; null when bytes are empty or
// cannot be decoded (the next call tries again).
template <class Picture>
Picture* DecodeOnce(std::shared_ptr<Picture>& cache, const std::vector<uint8_t>& bytes) {
    if (!cache) {
        if (bytes.empty()) return nullptr;
        auto picture = std::make_shared<Picture>();
        if (!picture->LoadFromBytes(bytes)) return nullptr;
        cache = std::move(picture);
    }
    return cache.get();
}

}  // namespace jc
