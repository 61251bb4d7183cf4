"""Caption button image: help."""
import caption_glyphs

NAME = "kCaptionHelp"


def make(scale=1):
    return caption_glyphs.make("help", scale)
