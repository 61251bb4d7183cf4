"""Category button picture, PNG 256x256: 电视直播."""
import category_pictures
from raster import png

NAME = "kBarTv"


def make():
    return png(category_pictures.draw_tv(256))
