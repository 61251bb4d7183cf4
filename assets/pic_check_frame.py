"""Control skin picture: check frame."""
import control_glyphs

NAME = "kCheckBoxFrame"


def make(scale=1):
    return control_glyphs.check_frame(scale)
