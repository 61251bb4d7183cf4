"""Control skin picture: arrow left."""
import control_glyphs

NAME = "kArrowLeft"


def make():
    return control_glyphs.arrow("left")
