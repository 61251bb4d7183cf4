"""Control skin picture: check frame."""
import control_glyphs

NAME = "kCheckBoxFrame"


def make():
    return control_glyphs.check_frame()
