"""Control skin picture: check mark."""
import control_glyphs

NAME = "kCheckMark"


def make():
    return control_glyphs.check_mark()
