"""Caption button image: restore."""
import caption_glyphs

NAME = "kCaptionRestore"


def make(scale=1):
    return caption_glyphs.make("restore", scale)
