"""Caption button image: close."""
import caption_glyphs

NAME = "kCaptionClose"


def make():
    return caption_glyphs.make("close")
