/*
 * Stores painted rectangles of 32-bit pixels under a key, so that they can be copied back later.
 * Keep cuts an area out of a larger buffer and packs its rows; CopyTo writes them to the same
 * place in a buffer when both key and area match. Strides count pixels, not bytes.
 */
#include "skin/CaptionFaceCache.h"

#include <algorithm>
#include <cstring>

namespace jc {

namespace {
// A fade uses nine alphas per button. Callers may ask for others: past this many faces the
// oldest go, so that the memory stays bounded whatever alphas arrive.
constexpr size_t kMaxFaces = 64;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

const CaptionFaceCache::Face* CaptionFaceCache::Find(const CaptionFaceKey& key, const RECT& area) const {
    for (const Face& f : faces_)
        if (f.key == key && SameRect(f.area, area)) return &f;
    return nullptr;
}

bool CaptionFaceCache::CopyTo(const CaptionFaceKey& key, const RECT& area, uint32_t* pixels, int stride) const {
    const Face* f = Find(key, area);
    if (!f || !pixels) return false;
    const int w = area.right - area.left;
    const uint32_t* from = f->pixels.data();
    // Stored rows have no gaps, so the source advances by w while the target advances by stride.
    for (int y = area.top; y < area.bottom; ++y, from += w)
        std::memcpy(pixels + static_cast<size_t>(y) * stride + area.left, from, sizeof(uint32_t) * w);
    return true;
}

void CaptionFaceCache::Keep(const CaptionFaceKey& key, const RECT& area, const uint32_t* pixels, int stride) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (!pixels || w <= 0 || h <= 0) return;
    // Goes by the key alone, so a face kept at a new area replaces the old one. Done before the
    // size check, so that a replacement in a full cache pushes out no other face.
    faces_.erase(std::remove_if(faces_.begin(), faces_.end(), [&](const Face& f) { return f.key == key; }),
                 faces_.end());
    if (faces_.size() >= kMaxFaces) faces_.erase(faces_.begin());
    Face f;
    f.key = key;
    f.area = area;
    f.pixels.resize(static_cast<size_t>(w) * h);
    uint32_t* to = f.pixels.data();
    for (int y = area.top; y < area.bottom; ++y, to += w)
        std::memcpy(to, pixels + static_cast<size_t>(y) * stride + area.left, sizeof(uint32_t) * w);
    faces_.push_back(std::move(f));
}

void CaptionFaceCache::Clear() noexcept { faces_.clear(); }

}  // namespace jc
