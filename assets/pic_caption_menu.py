"""Caption button image: menu."""
import caption_glyphs

NAME = "kCaptionMenu"


def make():
    return caption_glyphs.make("menu")
