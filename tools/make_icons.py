#!/usr/bin/env python3
"""Draws the game's menu icon, in the usual sizes, from the tile art of the atlas.

Writes packaging/icons/hicolor/NxN/apps/com.quenbrook.orchardtiles.png: two apple
tiles of a pile, the upper one lit as a picked tile is, so the icon reads as the game's
"pick a free pair". The small sizes keep one tile, which stays legible at 16 pixels.

Needs Debian's python3-pil and the Noto Color Emoji font (fonts-noto-color-emoji).
Run from anywhere:  python3 tools/make_icons.py [--font PATH] [--out DIR]
The output is committed; the build never runs this script.
"""

import argparse
import os
import sys

from PIL import Image, ImageFilter, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_tile_atlas as tiles  # noqa: E402  (the atlas's own drawing)

ICON_NAME = "com.quenbrook.orchardtiles"
SIZES = (16, 22, 24, 32, 48, 64, 128, 192, 256, 512)
# Below this size two tiles blur into one shape.
PAIR_FROM = 48
MASTER = 512  # drawn once this large, then scaled down for every size
APPLE = "\U0001F34E"


def picture(font, scale):
    """The apple as the atlas draws it, scaled with the tile, with its contact shadow."""
    glyph = tiles.render_glyph(font, APPLE)
    k = tiles.PIC_BOX * scale / max(glyph.size)
    small = tiles.resize_rgba(glyph, (round(glyph.width * k), round(glyph.height * k)))
    pad = 4 * scale
    frame = Image.new("RGBA", (small.width + 2 * pad, small.height + 2 * pad), (0, 0, 0, 0))
    shadow_alpha = Image.new("L", frame.size, 0)
    shadow_alpha.paste(small.getchannel("A").point(lambda v: v * 70 // 255),
                       (pad + scale, pad + 2 * scale))
    shadow_alpha = shadow_alpha.filter(ImageFilter.GaussianBlur(1.4 * scale))
    shadow = Image.new("RGBA", frame.size, (70, 45, 20, 255))
    shadow.putalpha(shadow_alpha)
    frame.alpha_composite(shadow)
    frame.alpha_composite(small, (pad, pad))
    return frame


def tile(font, style, scale):
    img = tiles.make_background(tiles.STYLES[style], scale)
    pic = picture(font, scale)
    # The face's centre, where the game centres a tile's picture.
    cx = (tiles.FACE_X + tiles.FACE_W / 2) * scale
    cy = (tiles.FACE_Y + tiles.FACE_H / 2) * scale
    img.alpha_composite(pic, (round(cx - pic.width / 2), round(cy - pic.height / 2)))
    return img


def pair_master(font):
    scale = 3  # a tile of 246 x 324 on the 512 canvas
    canvas = Image.new("RGBA", (MASTER, MASTER), (0, 0, 0, 0))
    lower = tile(font, "icon_ground.png", scale)
    upper = tile(font, "icon_over.png", scale)
    # The upper tile lies up and to the right, over the lower one's edge, as on a pile.
    canvas.alpha_composite(lower, (12, MASTER - lower.height - 12))
    canvas.alpha_composite(upper, (MASTER - upper.width - 12, 40))
    return canvas


def single_master(font):
    scale = 4  # 328 x 432
    canvas = Image.new("RGBA", (MASTER, MASTER), (0, 0, 0, 0))
    one = tile(font, "icon_ground.png", scale)
    canvas.alpha_composite(one, ((MASTER - one.width) // 2, (MASTER - one.height) // 2))
    return canvas


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", default=tiles.DEFAULT_FONT)
    parser.add_argument("--out", default=os.path.join(tiles.REPO, "packaging", "icons"))
    args = parser.parse_args()
    if not os.path.isfile(args.font):
        sys.exit("make_icons: font not found: %s (apt-get install fonts-noto-color-emoji)"
                 % args.font)
    font = ImageFont.truetype(args.font, tiles.GLYPH_SIZE)
    masters = {True: pair_master(font), False: single_master(font)}
    for size in SIZES:
        folder = os.path.join(args.out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        icon = tiles.resize_rgba(masters[size >= PAIR_FROM], (size, size))
        icon.save(os.path.join(folder, ICON_NAME + ".png"), optimize=True)
    print("make_icons: %d sizes in %s" % (len(SIZES), args.out))


if __name__ == "__main__":
    main()
