"""Caption button image: restore."""
import caption_glyphs

NAME = "kCaptionRestore"


def make():
    return caption_glyphs.make("restore")
