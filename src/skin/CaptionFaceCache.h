// The finished faces of a window's caption buttons at the hover alphas a fade draws. A face is
// drawn once through GDI+ (a few gradient fills and a stroke, most of a step's time under Wine);
// a later step at the same alpha copies its pixels back into the back buffer instead. Plain
// memory, no GDI objects: a window keeps a handful of faces of a few kilobytes each.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace jc {

// What a face was drawn for. The caption strip under it, the layout and the DPI are not part of
// it: the window drops every face when any of those changes.
struct CaptionFaceKey {
    int button = 0;
    int alpha = 0;
    uint32_t skinColour = 0;         // the glow's colour
    const void* picture = nullptr;   // the decoded picture on the face (maximise or restore)
    bool operator==(const CaptionFaceKey& o) const {
        return button == o.button && alpha == o.alpha && skinColour == o.skinColour && picture == o.picture;
    }
};

class CaptionFaceCache {
public:
    // Copies the face kept for key into area of the 32-bit top-down pixels (stride pixels a
    // row); false, with nothing written, when none is kept for that key and area.
    bool CopyTo(const CaptionFaceKey& key, const RECT& area, uint32_t* pixels, int stride) const;
    // Keeps area of the pixels as the face for key, in place of one kept for it before.
    void Keep(const CaptionFaceKey& key, const RECT& area, const uint32_t* pixels, int stride);
    void Clear() noexcept;
    size_t Count() const { return faces_.size(); }

private:
    struct Face {
        CaptionFaceKey key;
        RECT area{};
        std::vector<uint32_t> pixels;
    };
    const Face* Find(const CaptionFaceKey& key, const RECT& area) const;

    std::vector<Face> faces_;
};

}  // namespace jc
