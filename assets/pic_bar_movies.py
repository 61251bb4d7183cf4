"""Category button picture, PNG 256x256: 影视在线."""
import category_pictures
from raster import png

NAME = "kBarMovies"


def make():
    return png(category_pictures.draw_movies(256))
