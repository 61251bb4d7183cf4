"""Category button picture, PNG 128x128: 十八禁片/未开播."""
import category_pictures
from raster import png

NAME = "kBarLocked"


def make():
    return png(category_pictures.draw_locked(128))
