"""Caption button image: minimise."""
import caption_glyphs

NAME = "kCaptionMinimize"


def make():
    return caption_glyphs.make("minimise")
