"""Control skin picture: check mark."""
import control_glyphs

NAME = "kCheckMark"


def make(scale=1):
    return control_glyphs.check_mark(scale)
