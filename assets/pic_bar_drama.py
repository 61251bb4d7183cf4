"""Category button picture, PNG 256x256: 电视剧."""
import category_pictures
from raster import png

NAME = "kBarDrama"


def make():
    return png(category_pictures.draw_drama(256))
