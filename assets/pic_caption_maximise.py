"""Caption button image: maximise."""
import caption_glyphs

NAME = "kCaptionMaximize"


def make(scale=1):
    return caption_glyphs.make("maximise", scale)
