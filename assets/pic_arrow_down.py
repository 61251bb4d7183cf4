"""Control skin picture: arrow down."""
import control_glyphs

NAME = "kArrowDown"


def make(scale=1):
    return control_glyphs.arrow("down", scale)
