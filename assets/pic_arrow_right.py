"""Control skin picture: arrow right."""
import control_glyphs

NAME = "kArrowRight"


def make():
    return control_glyphs.arrow("right")
