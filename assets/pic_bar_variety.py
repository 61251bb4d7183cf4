"""Category button picture, PNG 48x48: 综艺在线."""
import category_pictures
from raster import png

NAME = "kBarVariety"


def make():
    return png(category_pictures.draw_variety(48))
