"""Caption button image: menu."""
import caption_glyphs

NAME = "kCaptionMenu"


def make(scale=1):
    return caption_glyphs.make("menu", scale)
