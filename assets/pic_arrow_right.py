"""Control skin picture: arrow right."""
import control_glyphs

NAME = "kArrowRight"


def make(scale=1):
    return control_glyphs.arrow("right", scale)
