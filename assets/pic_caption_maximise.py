"""Caption button image: maximise."""
import caption_glyphs

NAME = "kCaptionMaximize"


def make():
    return caption_glyphs.make("maximise")
