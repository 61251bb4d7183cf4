"""The logo on the main window's caption bar, between the two category bars: the TV set of the
application icon, 64 pixels."""
import icon
from raster import png

NAME = "kLogo"


def make(scale=1):
    return png(icon.draw(64 * scale))
