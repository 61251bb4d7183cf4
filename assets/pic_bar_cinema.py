"""Category button picture, PNG 128x128: 影院模式."""
import category_pictures
from raster import png

NAME = "kBarCinema"


def make():
    return png(category_pictures.draw_cinema(128))
