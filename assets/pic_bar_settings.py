"""Category button picture, PNG 128x128: 系统设置."""
import category_pictures
from raster import png

NAME = "kBarSettings"


def make():
    return png(category_pictures.draw_settings(128))
