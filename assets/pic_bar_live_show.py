"""Category button picture, PNG 128x112: 美女直播."""
import category_pictures
from raster import png

NAME = "kBarLiveShow"


def make():
    return png(category_pictures.draw_live_show(128, 112))
