"""Control skin picture: arrow down."""
import control_glyphs

NAME = "kArrowDown"


def make():
    return control_glyphs.arrow("down")
