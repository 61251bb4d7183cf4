"""Caption button image: help."""
import caption_glyphs

NAME = "kCaptionHelp"


def make():
    return caption_glyphs.make("help")
