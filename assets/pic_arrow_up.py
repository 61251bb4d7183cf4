"""Control skin picture: arrow up."""
import control_glyphs

NAME = "kArrowUp"


def make():
    return control_glyphs.arrow("up")
