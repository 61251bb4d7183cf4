"""Caption button image: close."""
import caption_glyphs

NAME = "kCaptionClose"


def make(scale=1):
    return caption_glyphs.make("close", scale)
