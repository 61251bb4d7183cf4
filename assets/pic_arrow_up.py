"""Control skin picture: arrow up."""
import control_glyphs

NAME = "kArrowUp"


def make(scale=1):
    return control_glyphs.arrow("up", scale)
