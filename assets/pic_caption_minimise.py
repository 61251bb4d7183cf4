"""Caption button image: minimise."""
import caption_glyphs

NAME = "kCaptionMinimize"


def make(scale=1):
    return caption_glyphs.make("minimise", scale)
