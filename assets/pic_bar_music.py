"""Category button picture, PNG 256x256: 音乐视听."""
import category_pictures
from raster import png

NAME = "kBarMusic"


def make():
    return png(category_pictures.draw_music(256))
