#!/usr/bin/env python3
"""Draws the level-1 tutorial hand "shou.png".

Writes assets/gameui/shou.png: the pointing hand of Noto Color Emoji (U+1F446), turned so
that its finger points up and to the left, with a white outline and a soft shadow so it
reads over lit and dimmed tiles alike.

The game centres the hand below and right of a tile and moves it up-left towards the tile
and back, so the fingertip sits near the picture's top-left corner.

Needs Debian's python3-pil and the Noto Color Emoji font (fonts-noto-color-emoji).
Run from anywhere:  python3 tools/make_hint_hand.py [--font PATH] [--out FILE]
The output is committed; the build never runs this script.
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
# Noto Color Emoji is a bitmap font: 109 is the one size it renders at.
GLYPH_SIZE = 109
HAND = "\U0001F446"  # backhand index pointing up

SIZE = 96  # the picture is SIZE x SIZE
HAND_BOX = 74  # largest side of the turned hand
TURN = 35  # degrees anticlockwise: the finger points up-left
OUTLINE = 3  # white rim, in pixels of the output
SS = 4  # supersampling for the rim and shadow


def render_glyph(font, text):
    canvas = Image.new("RGBA", (GLYPH_SIZE * 2, GLYPH_SIZE * 2), (0, 0, 0, 0))
    ImageDraw.Draw(canvas).text((GLYPH_SIZE // 4, GLYPH_SIZE // 4), text, font=font,
                                embedded_color=True)
    box = canvas.getbbox()
    if box is None:
        sys.exit("make_hint_hand: the font has no picture for U+%04X" % ord(text[0]))
    return canvas.crop(box)


def resize_rgba(img, size):
    # Premultiplied resampling, so transparent pixels do not bleed dark fringes.
    return img.convert("RGBa").resize(size, Image.LANCZOS).convert("RGBA")


def make_hand(font):
    glyph = render_glyph(font, HAND)
    big = SIZE * SS
    turned = glyph.convert("RGBa").rotate(TURN, resample=Image.BICUBIC, expand=True)
    turned = turned.convert("RGBA")
    turned = turned.crop(turned.getbbox())
    k = HAND_BOX * SS / max(turned.size)
    turned = resize_rgba(turned, (max(1, round(turned.width * k)),
                                  max(1, round(turned.height * k))))
    canvas = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    ox = (big - turned.width) // 2
    oy = (big - turned.height) // 2

    alpha = Image.new("L", (big, big), 0)
    alpha.paste(turned.getchannel("A"), (ox, oy))
    # The rim: the hand's shape grown by OUTLINE pixels.
    rim = alpha.point(lambda v: 255 if v > 40 else 0).filter(ImageFilter.MaxFilter(
        2 * OUTLINE * SS + 1))
    shadow = rim.filter(ImageFilter.GaussianBlur(2 * SS)).point(lambda v: v * 90 // 255)
    shadow_layer = Image.new("RGBA", (big, big), (40, 30, 20, 0))
    shadow_layer.putalpha(shadow)
    canvas.alpha_composite(shadow_layer, (SS * 2, SS * 3))
    rim_layer = Image.new("RGBA", (big, big), (255, 255, 255, 0))
    rim_layer.putalpha(rim)
    canvas.alpha_composite(rim_layer)
    canvas.alpha_composite(turned, (ox, oy))
    return resize_rgba(canvas, (SIZE, SIZE))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", default=DEFAULT_FONT)
    parser.add_argument("--out", default=os.path.join(REPO, "assets", "gameui", "shou.png"))
    args = parser.parse_args()
    if not os.path.isfile(args.font):
        sys.exit("make_hint_hand: font not found: %s (apt-get install "
                 "fonts-noto-color-emoji)" % args.font)
    font = ImageFont.truetype(args.font, GLYPH_SIZE)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    make_hand(font).save(args.out, optimize=True)
    print("make_hint_hand: %dx%d hand in %s" % (SIZE, SIZE, args.out))


if __name__ == "__main__":
    main()
