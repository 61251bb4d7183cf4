"""Category button picture, an icon file with three 128 x 128 images (4, 8 and 32 bits): 隐藏窗口."""
import category_pictures
from raster import ico_depths

NAME = "kBarHideWindow"


def make():
    c = category_pictures.draw_hide_window(128)
    return ico_depths([(c, 4), (c, 8), (c, 32)])
