"""Control skin picture: arrow left."""
import control_glyphs

NAME = "kArrowLeft"


def make(scale=1):
    return control_glyphs.arrow("left", scale)
