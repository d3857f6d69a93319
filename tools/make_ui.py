#!/usr/bin/env python3
"""Draws the UI kit of the screens and panels and writes their layout files.

Writes:
  assets/gameui/   language-neutral pictures, the chooser's atlas (choose.plist/.png), the
                   digit strips and the eleven layouts (".csb" names, JSON in our
                   "orchard-layout-1" format, see docs/formats.md)
  assets/game_en/  pictures with English lettering
  assets/game_cn/  the same pictures, same names, with Chinese lettering
A layout names only pictures that exist in gameui/ or in both language folders, so one
layout serves both languages: the language folder is the last search path.

Style follows the tiles of iconList.png: cream faces on a green block edge, warm orchard
greens, wood browns and gold, rounded panels with soft shadows.

Needs Debian's python3-pil, fonts-dejavu-core, fonts-noto-cjk, fonts-noto-color-emoji, and
for the share card (tools/make_share_card.py) qrencode and zbar-tools.
Run from anywhere:  python3 tools/make_ui.py [--out DIR]
The output is committed; the build never runs this script. Same output on every run.
"""

import argparse
import json
import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_SIMPLIFIED_FACE = 2  # the collection's Simplified Chinese face
EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
EMOJI_SIZE = 109  # the one size the bitmap emoji font renders at
SS = 3  # supersampling for shapes

W, H = 720, 1280  # design resolution
TALL_H = 1600  # covers the tallest phones at fixed width (9 : 20 and beyond)
# How far the menu's and the chooser's grass and the chooser's header reach beyond the
# design area, so that on a tall screen they meet its edges (a tall screen shows up to 160
# units more at each end).
GRASS_EXTRA = 200
TOP_EXTRA = 160
# The help page's panel on a tall screen reaches this much higher, up to the close button.
HELP_TALL_RAISE = 180

# Play scene HUD pieces, shared by the pictures and the layout. Each number has the room
# of its longest value (gold 7 digits, score 8, level, combo and prop stock 3), so the
# plaques, badges and the time bar are sized from the digit strips.
MONEY_W, MONEY_H = 236, 52  # gold plaque; the coin and the "+" sit on its ends
MONEY_COIN, MONEY_PLUS = 48, 40
GOLD_SCALE = 0.8  # 7 digits of yx_sz.png between the coin and the "+"
SCORE_SCALE = 0.7  # 8 digits of yx_FSnumber.png between the level and the gold
COMBO_SCALE = 0.6
BAR_W = 420  # time bar, leaving the combo word and 3 digits room at its end
BADGE_W, BADGE_H = 62, 34  # prop stock, 3 digits of yx_sz_s.png
PRICE_W, PRICE_H, PRICE_COIN = 96, 32, 32

# Palette
CREAM = (255, 248, 226)
CREAM_DARK = (236, 222, 186)
GREEN_DARK = (44, 104, 48)
GREEN = (86, 158, 62)
GREEN_LIGHT = (156, 206, 98)
WOOD = (158, 102, 54)
WOOD_DARK = (100, 60, 28)
WOOD_LIGHT = (204, 150, 92)
GOLD = (250, 196, 54)
GOLD_DARK = (186, 118, 18)
RED = (214, 72, 52)
RED_DARK = (140, 36, 26)
GREY = (176, 172, 160)
GREY_DARK = (110, 106, 98)
WHITE = (255, 255, 255)
BROWN_TEXT = (92, 54, 24)

LANGS = ("en", "cn")

# The stage banner: the shadow's margin round it and the centre of its number's badge, in
# pixels of the picture (484 x 154) from its left and from its bottom.
BANNER_PAD = 12
BANNER_BADGE_X, BANNER_BADGE_Y = 363, 83


# ---- Drawing helpers --------------------------------------------------------------------


def font(lang, size):
    if lang == "cn":
        return ImageFont.truetype(CJK_FONT, size, index=CJK_SIMPLIFIED_FACE)
    return ImageFont.truetype(LATIN_FONT, size)


def darker(c, f=0.75):
    return tuple(int(v * f) for v in c[:3])


def lighter(c, f=0.35):
    return tuple(int(v + (255 - v) * f) for v in c[:3])


def canvas(w, h):
    return Image.new("RGBA", (w, h), (0, 0, 0, 0))


class PaintOver:
    """ImageDraw's shapes, each laid over what is already drawn as paint would be: on an
    RGBA picture ImageDraw itself replaces the pixels, so a translucent gloss would punch
    a hole through the face it should only lighten."""

    def __init__(self, image):
        self.image = image

    def __getattr__(self, shape):
        def draw(*args, **kwargs):
            layer = canvas(*self.image.size)
            getattr(ImageDraw.Draw(layer), shape)(*args, **kwargs)
            self.image.alpha_composite(layer)

        return draw


def supersampled(w, h, paint):
    """paint(draw, s) draws at s times the size; the result is scaled down smoothly."""
    big = canvas(w * SS, h * SS)
    paint(PaintOver(big), SS, big)
    return big.resize((w, h), Image.LANCZOS)


def rrect(draw, s, box, r, fill, outline=None, width=0):
    x0, y0, x1, y1 = box
    draw.rounded_rectangle((x0 * s, y0 * s, x1 * s - 1, y1 * s - 1), radius=r * s, fill=fill,
                           outline=outline, width=int(width * s))


def shadowed(image, blur=6, offset=(0, 5), alpha=110, pad=None):
    """The picture over its own soft shadow, on a canvas grown by `pad` on every side."""
    pad = blur * 2 if pad is None else pad
    w, h = image.size
    out = canvas(w + 2 * pad, h + 2 * pad)
    mask = image.split()[3].point(lambda a: a * alpha // 255)
    shadow = Image.new("RGBA", image.size, (40, 28, 10, 0))
    shadow.putalpha(mask)
    layer = canvas(*out.size)
    layer.paste(shadow, (pad + offset[0], pad + offset[1]))
    layer = layer.filter(ImageFilter.GaussianBlur(blur))
    out.alpha_composite(layer)
    out.alpha_composite(image, (pad, pad))
    return out


_emoji_cache = {}


def emoji(ch, size):
    if ch not in _emoji_cache:
        f = ImageFont.truetype(EMOJI_FONT, EMOJI_SIZE)
        im = canvas(160, 160)
        ImageDraw.Draw(im).text((12, 12), ch, font=f, embedded_color=True)
        _emoji_cache[ch] = im.crop(im.getbbox())
    im = _emoji_cache[ch]
    scale = size / max(im.size)
    return im.resize((max(1, round(im.width * scale)), max(1, round(im.height * scale))),
                     Image.LANCZOS)


def paste_centre(dst, src, cx, cy):
    dst.alpha_composite(src, (int(round(cx - src.width / 2)), int(round(cy - src.height / 2))))


def text_image(text, lang, size, fill=WHITE, stroke=None, stroke_width=0, max_width=None, pad=4):
    """Lettering on a transparent picture cropped to the ink (plus `pad` on every side),
    shrunk to fit max_width."""
    while True:
        f = font(lang, size)
        probe = ImageDraw.Draw(canvas(1, 1))
        x0, y0, x1, y1 = probe.textbbox((0, 0), text, font=f, stroke_width=stroke_width)
        if max_width is None or x1 - x0 <= max_width or size <= 10:
            break
        size -= 2
    im = canvas(x1 - x0 + 2 * pad, y1 - y0 + 2 * pad)
    ImageDraw.Draw(im).text((pad - x0, pad - y0), text, font=f, fill=fill,
                            stroke_width=stroke_width, stroke_fill=stroke)
    return im


def gradient(w, h, top, bottom):
    im = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(im)
    for y in range(h):
        t = y / max(1, h - 1)
        d.line((0, y, w, y), fill=tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)))
    return im


# ---- Kit glyphs: the buttons' icons, drawn in the kit's own hand ---------------------


def kit_glyph(kind, colour=GREEN):
    """A function size -> picture of one of the kit's icons: white shapes with a dark rim of
    the button's colour (like the lettering), or for the film and the money bag, small
    drawings in the kit's palette."""
    rim = darker(colour, 0.42)

    def make(size):
        w = h = size

        def paint(d, s, _):
            k = size / 100.0 * s
            line = max(2.0, size * 0.05)
            if kind == "play":
                d.polygon([(26 * k, 12 * k), (90 * k, 50 * k), (26 * k, 88 * k)],
                          fill=rim + (255,))
                d.polygon([(34 * k, 25 * k), (76 * k, 50 * k), (34 * k, 75 * k)],
                          fill=WHITE + (255,))
            elif kind == "retry":
                # a circle round from two o'clock, its arrow at twelve pointing on
                d.arc((10 * k, 14 * k, 90 * k, 94 * k), -40, 272, fill=rim + (255,),
                      width=int(26 * k))
                d.arc((16 * k, 20 * k, 84 * k, 88 * k), -34, 268, fill=WHITE + (255,),
                      width=int(14 * k))
                d.polygon([(44 * k, 0 * k), (82 * k, 27 * k), (44 * k, 54 * k)],
                          fill=rim + (255,))
                d.polygon([(50 * k, 12 * k), (70 * k, 27 * k), (50 * k, 42 * k)],
                          fill=WHITE + (255,))
            elif kind == "home":
                roof = [(50 * k, 8 * k), (94 * k, 48 * k), (6 * k, 48 * k)]
                d.polygon(roof, fill=rim + (255,))
                d.line(roof + [roof[0]], fill=rim + (255,), width=int(line * s), joint="curve")
                d.rounded_rectangle((18 * k, 40 * k, 82 * k, 92 * k), radius=6 * k,
                                    fill=rim + (255,))
                d.polygon([(50 * k, 17 * k), (82 * k, 45 * k), (18 * k, 45 * k)],
                          fill=WHITE + (255,))
                d.rounded_rectangle((24 * k, 44 * k, 76 * k, 86 * k), radius=4 * k,
                                    fill=WHITE + (255,))
                d.rounded_rectangle((41 * k, 58 * k, 59 * k, 86 * k), radius=4 * k,
                                    fill=colour + (255,))
            elif kind == "back":
                arrow = [(6 * k, 50 * k), (48 * k, 12 * k), (48 * k, 34 * k), (92 * k, 34 * k),
                         (92 * k, 66 * k), (48 * k, 66 * k), (48 * k, 88 * k)]
                d.polygon(arrow, fill=rim + (255,))
                d.line(arrow + [arrow[0]], fill=rim + (255,), width=int(line * s * 1.4),
                       joint="curve")
                inner = [(16 * k, 50 * k), (42 * k, 26 * k), (42 * k, 40 * k), (86 * k, 40 * k),
                         (86 * k, 60 * k), (42 * k, 60 * k), (42 * k, 74 * k)]
                d.polygon(inner, fill=WHITE + (255,))
            elif kind == "film":
                # a clapperboard: a wooden board under a striped clapper
                d.rounded_rectangle((8 * k, 38 * k, 92 * k, 92 * k), radius=8 * k,
                                    fill=WOOD_DARK + (255,))
                d.rounded_rectangle((14 * k, 44 * k, 86 * k, 86 * k), radius=5 * k,
                                    fill=(70, 44, 22, 255))
                for y in (58, 70):
                    d.line((22 * k, y * k, 78 * k, y * k), fill=CREAM + (200,), width=int(3 * k))
                clap = [(6 * k, 30 * k), (88 * k, 8 * k), (92 * k, 24 * k), (10 * k, 46 * k)]
                d.polygon(clap, fill=WOOD_DARK + (255,))
                for i in range(4):
                    x0 = 14 + i * 19
                    stripe = [((x0) * k, (40 - i * 5) * k), ((x0 + 9) * k, (37.5 - i * 5) * k),
                              ((x0 + 13) * k, (26 - i * 5) * k), ((x0 + 4) * k, (28.5 - i * 5) * k)]
                    d.polygon(stripe, fill=CREAM + (255,))
                d.ellipse((4 * k, 28 * k, 18 * k, 42 * k), fill=GOLD + (255,),
                          outline=GOLD_DARK + (255,), width=int(2 * k))
            elif kind == "bag":
                # a sack of gold tied at the neck, a coin sign on its front
                d.ellipse((8 * k, 30 * k, 92 * k, 98 * k), fill=WOOD_DARK + (255,))
                d.ellipse((13 * k, 35 * k, 87 * k, 93 * k), fill=WOOD_LIGHT + (255,))
                d.ellipse((22 * k, 42 * k, 52 * k, 62 * k), fill=lighter(WOOD_LIGHT, 0.4) + (160,))
                d.polygon([(30 * k, 6 * k), (70 * k, 6 * k), (60 * k, 30 * k), (40 * k, 30 * k)],
                          fill=WOOD_DARK + (255,))
                d.polygon([(35 * k, 10 * k), (65 * k, 10 * k), (57 * k, 28 * k), (43 * k, 28 * k)],
                          fill=WOOD_LIGHT + (255,))
                d.rounded_rectangle((30 * k, 26 * k, 70 * k, 36 * k), radius=5 * k,
                                    fill=RED + (255,), outline=RED_DARK + (255,), width=int(2 * k))
                d.ellipse((32 * k, 52 * k, 68 * k, 88 * k), fill=GOLD + (255,),
                          outline=GOLD_DARK + (255,), width=int(3 * k))
                d.ellipse((41 * k, 61 * k, 59 * k, 79 * k), outline=GOLD_DARK + (255,),
                          width=int(3 * k))

        return supersampled(w, h, paint)

    return make


def icon_picture(icon, size):
    """An emoji (a string) or a kit glyph (a function of the size) at the given size."""
    return icon(size) if callable(icon) else emoji(icon, size)


# ---- Building blocks --------------------------------------------------------------------


def block(w, h, face, edge, radius=18, depth=10, border=None, highlight=True):
    """A tile-like block: a rounded face over a darker edge showing below it."""
    border = darker(edge, 0.8) if border is None else border

    def paint(d, s, _):
        rrect(d, s, (0, depth, w, h), radius, edge + (255,))
        rrect(d, s, (0, 0, w, h - depth), radius, border + (255,))
        rrect(d, s, (3, 3, w - 3, h - depth - 3), radius - 3, face + (255,))
        if highlight:
            hl = lighter(face, 0.45)
            rrect(d, s, (8, 6, w - 8, (h - depth) * 0.45), radius - 6, hl + (80,))

    return supersampled(w, h, paint)


def button(w, h, colour, label=None, lang="en", icon=None, text_size=None, depth=10):
    """A wide button: coloured face on a darker edge, white lettering with a dark outline."""
    edge = darker(colour, 0.62)
    im = block(w, h, colour, edge, radius=min(28, h // 3), depth=depth,
               border=darker(colour, 0.5))
    face_h = h - depth
    x = w / 2
    if icon is not None:
        ic = icon_picture(icon, int(face_h * 0.62))
        if label is None:
            paste_centre(im, ic, w / 2, face_h / 2)
        else:
            paste_centre(im, ic, 18 + ic.width / 2, face_h / 2)
            x = (18 + ic.width + w) / 2
    if label is not None:
        size = text_size or int(face_h * (0.44 if lang == "en" else 0.48))
        avail = w - 36 - (0 if icon is None else int(face_h * 0.62) + 10)
        t = text_image(label, lang, size, WHITE, darker(colour, 0.42), max(2, size // 12),
                       max_width=avail)
        paste_centre(im, t, x, face_h / 2 + 1)
    return shadowed(im, blur=4, offset=(0, 4), alpha=90, pad=8)


def round_button(d, colour, icon=None, glyph=None, cross=False, dim=False):
    """A round button with a darker rim below, holding an emoji, a drawn glyph or a cross."""
    depth = max(4, d // 14)

    def paint(dr, s, _):
        dr.ellipse((0, depth * s, d * s - 1, d * s - 1), fill=darker(colour, 0.55) + (255,))
        dr.ellipse((0, 0, d * s - 1, (d - depth) * s - 1), fill=darker(colour, 0.5) + (255,))
        dr.ellipse((3 * s, 3 * s, (d - 3) * s - 1, (d - depth - 3) * s - 1),
                   fill=colour + (255,))
        dr.ellipse((d * 0.2 * s, 6 * s, d * 0.8 * s, (d - depth) * 0.42 * s),
                   fill=lighter(colour, 0.5) + (110,))
        if cross:
            c, r, wdt = d / 2, d * 0.2, d * 0.1
            cy = (d - depth) / 2
            for sx in (-1, 1):
                dr.line(((c - r) * s, (cy - r * sx) * s, (c + r) * s, (cy + r * sx) * s),
                        fill=WHITE + (255,), width=int(wdt * s))
        if glyph == "pause":
            cy = (d - depth) / 2
            bw, bh = d * 0.12, d * 0.4
            for cx in (d / 2 - d * 0.11, d / 2 + d * 0.11):
                rrect(dr, s, (cx - bw / 2, cy - bh / 2, cx + bw / 2, cy + bh / 2), 3,
                      WHITE + (255,))

    im = supersampled(d, d, paint)
    if icon is not None:
        paste_centre(im, icon_picture(icon, int(d * 0.54)), d / 2, (d - depth) / 2)
    if glyph == "?":
        t = text_image("?", "en", int(d * 0.52), WHITE, darker(colour, 0.45), 3)
        paste_centre(im, t, d / 2, (d - depth) / 2)
    if dim:
        grey = im.convert("LA").convert("RGBA")
        grey.putalpha(im.split()[3])
        im = Image.blend(im, grey, 0.85)
        slash = supersampled(d, d, lambda dr, s, _: dr.line(
            (d * 0.22 * s, d * 0.22 * s, d * 0.78 * s, d * 0.72 * s), fill=RED + (255,),
            width=int(d * 0.09 * s)))
        im.alpha_composite(slash)
    return im


def pressed(im):
    """The pressed look: a little darker."""
    r, g, b, a = im.split()
    dark = Image.merge("RGB", (r, g, b)).point(lambda v: int(v * 0.8))
    out = dark.convert("RGBA")
    out.putalpha(a)
    return out


def panel_body(w, h, title_band=True):
    """A rounded cream panel with a green frame, a wooden band for the title, soft shadow."""
    def paint(d, s, _):
        rrect(d, s, (0, 14, w, h), 40, darker(GREEN_DARK, 0.8) + (255,))
        rrect(d, s, (0, 0, w, h - 14), 40, GREEN_DARK + (255,))
        rrect(d, s, (8, 8, w - 8, h - 22), 34, GREEN + (255,))
        rrect(d, s, (20, 20, w - 20, h - 34), 26, CREAM + (255,))
        # a soft inner shade along the board's lower edge
        rrect(d, s, (20, h - 70, w - 20, h - 34), 26, CREAM_DARK + (150,))
        rrect(d, s, (20, h - 78, w - 20, h - 42), 26, CREAM + (255,))
        if title_band:
            rrect(d, s, (w * 0.18, -2, w * 0.82, 70), 26, WOOD_DARK + (255,))
            rrect(d, s, (w * 0.18 + 5, 3, w * 0.82 - 5, 62), 22, WOOD + (255,))
            rrect(d, s, (w * 0.18 + 14, 8, w * 0.82 - 14, 28), 10, WOOD_LIGHT + (140,))

    return shadowed(supersampled(w, h, paint), blur=10, offset=(0, 10), alpha=120, pad=20)


def plaque(w, h, colour=WOOD, rim=WOOD_DARK, alpha=255):
    def paint(d, s, _):
        rrect(d, s, (0, 0, w, h), h // 2, rim + (alpha,))
        rrect(d, s, (3, 3, w - 3, h - 3), h // 2 - 3, colour + (alpha,))

    return supersampled(w, h, paint)


def coin(d):
    def paint(dr, s, _):
        dr.ellipse((0, 0, d * s - 1, d * s - 1), fill=GOLD_DARK + (255,))
        dr.ellipse((d * 0.08 * s, d * 0.06 * s, d * 0.92 * s, d * 0.88 * s), fill=GOLD + (255,))
        dr.ellipse((d * 0.24 * s, d * 0.2 * s, d * 0.76 * s, d * 0.72 * s),
                   outline=GOLD_DARK + (255,), width=max(1, int(d * 0.06 * s)))
        dr.ellipse((d * 0.2 * s, d * 0.12 * s, d * 0.5 * s, d * 0.3 * s),
                   fill=(255, 240, 180, 170))

    return supersampled(d, d, paint)


def star(d, fill=GOLD, rim=GOLD_DARK):
    def pts(cx, cy, r_out, r_in, s):
        p = []
        for i in range(10):
            a = -math.pi / 2 + i * math.pi / 5
            r = r_out if i % 2 == 0 else r_in
            p.append(((cx + r * math.cos(a)) * s, (cy + r * math.sin(a)) * s))
        return p

    def paint(dr, s, _):
        c = d / 2
        dr.polygon(pts(c, c + 2, c, c * 0.48, s), fill=rim + (255,))
        dr.polygon(pts(c, c + 1, c * 0.84, c * 0.4, s), fill=fill + (255,))
        dr.polygon(pts(c - d * 0.04, c - d * 0.05, c * 0.42, c * 0.2, s),
                   fill=lighter(fill, 0.55) + (200,))

    return supersampled(d, d, paint)


def digit_strip(w, h, fill, stroke, size, stroke_width, chars="0123456789"):
    """Glyphs of `chars` side by side, each centred in a w x h cell."""
    im = canvas(w * len(chars), h)
    f = ImageFont.truetype(LATIN_FONT, size)
    d = ImageDraw.Draw(im)
    for i, ch in enumerate(chars):
        x0, y0, x1, y1 = d.textbbox((0, 0), ch, font=f, stroke_width=stroke_width)
        x = i * w + (w - (x1 - x0)) / 2 - x0
        y = (h - (y1 - y0)) / 2 - y0
        d.text((x, y), ch, font=f, fill=fill, stroke_width=stroke_width, stroke_fill=stroke)
    return im


def rays(d, alpha):
    """Twelve soft rays of light that fade out well inside the picture's edge."""
    im = canvas(d, d)
    rd = ImageDraw.Draw(im)
    for k in range(12):
        rd.pieslice((0, 0, d - 1, d - 1), k * 30, k * 30 + 14, fill=(255, 226, 120, 255))
    im = im.filter(ImageFilter.GaussianBlur(3))
    fade = Image.new("L", (d, d), 0)
    fp = fade.load()
    c = (d - 1) / 2
    for y in range(d):
        for x in range(d):
            r = math.hypot(x - c, y - c) / c
            fp[x, y] = int(alpha * max(0.0, min(1.0, (0.92 - r) / 0.5)))
    im.putalpha(ImageChops.multiply(im.getchannel("A"), fade))
    return im


def orchard_background(h):
    """Sky over rolling orchard hills with soft tree crowns; no lettering."""
    rng = random.Random(7)
    im = gradient(W, h, (186, 226, 236), (238, 246, 214)).convert("RGBA")
    layer = canvas(W, h)
    d = ImageDraw.Draw(layer)
    # sun glow
    d.ellipse((500, h * 0.06, 700, h * 0.06 + 200), fill=(255, 244, 200, 150))
    # clouds
    for cx, cy in ((140, h * 0.1), (560, h * 0.2), (300, h * 0.27)):
        for k in range(5):
            r = rng.randint(30, 52)
            ox = rng.randint(-70, 70)
            d.ellipse((cx + ox - r, cy - r * 0.7, cx + ox + r, cy + r * 0.7),
                      fill=(255, 255, 255, 170))
    layer = layer.filter(ImageFilter.GaussianBlur(6))
    im.alpha_composite(layer)
    # hills, back to front
    for base, col, amp in ((0.62, (150, 200, 110), 40), (0.72, (112, 178, 84), 50),
                           (0.84, (84, 152, 62), 40)):
        hill = canvas(W, h)
        hd = ImageDraw.Draw(hill)
        y0 = h * base
        pts = [(0, h)]
        for x in range(0, W + 20, 20):
            pts.append((x, y0 - amp * math.sin(x / 150.0 + base * 9) - amp * 0.3 * math.sin(
                x / 47.0)))
        pts.append((W, h))
        hd.polygon(pts, fill=col + (255,))
        # tree crowns on the hill's ridge
        for x in range(20, W, rng.randint(90, 130)):
            ty = y0 - amp * math.sin(x / 150.0 + base * 9) - 10
            r = rng.randint(26, 40)
            hd.rectangle((x - 4, ty, x + 4, ty + r), fill=(110, 70, 36, 255))
            crown = darker(col, 0.82)
            hd.ellipse((x - r, ty - r * 1.5, x + r, ty + r * 0.3), fill=crown + (255,))
            for _ in range(3):
                fx = x + rng.randint(-r // 2, r // 2)
                fy = ty - rng.randint(int(r * 0.3), int(r * 1.1))
                hd.ellipse((fx - 5, fy - 5, fx + 5, fy + 5), fill=(226, 70, 50, 255))
        im.alpha_composite(hill.filter(ImageFilter.GaussianBlur(1.2)))
    # a soft light in the middle, where the board and panels sit
    glow = canvas(W, h)
    ImageDraw.Draw(glow).ellipse((-100, h * 0.2, W + 100, h * 0.8), fill=(255, 252, 232, 70))
    im.alpha_composite(glow.filter(ImageFilter.GaussianBlur(60)))
    return im.convert("RGB")


def tile_face(w, h, face=CREAM, edge=GREEN, pic=None, pic_size=None):
    """A small copy of the game's tiles: face up and right, block edge left and below."""
    ex, ey = max(4, w // 14), max(6, h // 11)

    def paint(d, s, _):
        rrect(d, s, (0, ey, w - ex, h), 12, edge + (255,))
        rrect(d, s, (ex, 0, w, h - ey), 12, darker(face, 0.82) + (255,))
        rrect(d, s, (ex + 3, 3, w - 3, h - ey - 3), 10, face + (255,))

    im = supersampled(w, h, paint)
    if pic is not None:
        paste_centre(im, emoji(pic, pic_size or int(w * 0.62)), (w + ex) / 2, (h - ey) / 2)
    return im


# ---- Writing ----------------------------------------------------------------------------


class Out:
    def __init__(self, root):
        self.root = root
        self.written = []

    def path(self, folder, name):
        p = os.path.join(self.root, folder, name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        self.written.append(os.path.join(folder, name))
        return p

    def png(self, folder, name, im):
        im.save(self.path(folder, name), "PNG", optimize=True)

    def jpg(self, folder, name, im):
        im.convert("RGB").save(self.path(folder, name), "JPEG", quality=84, optimize=True)

    def both(self, name, make):
        """A picture with lettering: make(lang) for each language folder."""
        for lang in LANGS:
            im = make(lang)
            if name.endswith(".jpg"):
                self.jpg("game_" + lang, name, im)
            else:
                self.png("game_" + lang, name, im)

    def text(self, folder, name, text):
        with open(self.path(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


def words(en, cn):
    return {"en": en, "cn": cn}


def label_picture(text, size, fill=WHITE, stroke=BROWN_TEXT, width=None, pad=4):
    return lambda lang: text_image(text[lang], lang, size if lang == "en" else int(size * 1.1),
                                   fill, stroke, max(2, size // 10), max_width=width, pad=pad)


# ---- Pictures ---------------------------------------------------------------------------


def make_pictures(out):
    g = "gameui"
    # Backgrounds
    out.jpg(g, "KS_ground.jpg", orchard_background(H))
    out.jpg(g, "KS_groundX.jpg", orchard_background(TALL_H))

    # Digit strips (first glyph "0")
    out.png(g, "yx_FSnumber.png", digit_strip(39, 52, GOLD, WOOD_DARK, 46, 4))
    out.png(g, "stage_sz.png", digit_strip(42, 58, CREAM, GREEN_DARK, 50, 5))
    out.png(g, "yx_sz.png", digit_strip(24, 32, WHITE, WOOD_DARK, 28, 3))
    out.png(g, "yx_sz_s.png", digit_strip(16, 22, WHITE, RED_DARK, 19, 2))
    out.png(g, "GK_sz.png", digit_strip(26, 40, BROWN_TEXT, CREAM, 34, 2))

    # Main menu
    for name, icon, dim in (("KS_yy", "\U0001F3B5", False), ("KS_yyno", "\U0001F3B5", True),
                            ("KS_yx", "\U0001F50A", False), ("KS_yxno", "\U0001F50A", True)):
        im = shadowed(round_button(100, WOOD_LIGHT if not dim else GREY, icon, dim=dim),
                      blur=3, offset=(0, 3), alpha=90, pad=6)
        sep = "_" if name.startswith("KS") else ""
        out.png(g, name + sep + "n.png", im)
        out.png(g, name + sep + "c.png", pressed(im))
    out.png(g, "KS_pf.png", shadowed(round_button(100, GOLD, "\u2B50"), 3, (0, 3), 90, 6))
    gold_plaque = canvas(230, 70)
    paste_centre(gold_plaque, plaque(190, 50, WOOD, WOOD_DARK, 230), 130, 35)
    paste_centre(gold_plaque, coin(62), 34, 35)
    out.png(g, "KS_jinbi.png", gold_plaque)
    shop = round_button(110, GREEN, "\U0001F6D2")
    out.png(g, "KS_shop.png", shadowed(shop, 3, (0, 3), 90, 6))
    # the hero picture under the title: a little pile of tiles
    hero = canvas(520, 300)
    for (x, y, pic) in ((60, 150, "\U0001F34E"), (170, 150, "\U0001F350"),
                        (280, 150, "\U0001F352"), (390, 150, "\U0001F34B"),
                        (115, 40, "\U0001F353"), (225, 40, "\U0001F347"),
                        (335, 40, "\U0001F351")):
        hero.alpha_composite(shadowed(tile_face(96, 124, pic=pic), 4, (0, 4), 80, 8), (x, y))
    out.png(g, "KS_tiles.png", hero)
    # grass and fruit baskets along the bottom
    # The meadow goes on GRASS_EXTRA below the design area, down to a tall screen's bottom.
    grass = canvas(W, 200 + GRASS_EXTRA)
    gd = ImageDraw.Draw(grass)
    rng = random.Random(11)
    gd.rectangle((0, 120, W, 200 + GRASS_EXTRA), fill=GREEN_DARK + (255,))
    meadow_rng = random.Random(13)
    for row in range(6):
        y = 200 + row * GRASS_EXTRA // 6 + 14
        shade = darker(GREEN_DARK, 0.92 - row * 0.04)
        gd.rectangle((0, y - 14, W, y + GRASS_EXTRA // 6), fill=shade + (255,))
        for x in range(meadow_rng.randint(-20, 0), W + 20, meadow_rng.randint(26, 40)):
            hgt = meadow_rng.randint(10, 22)
            gd.polygon(((x, y), (x + 5 + meadow_rng.randint(-3, 3), y - hgt), (x + 10, y)),
                       fill=darker(GREEN, 0.8 - row * 0.04) + (255,))
            if meadow_rng.random() < 0.18:
                fx, fy = x + 5, y - hgt - 2
                petal = (255, 250, 236) if meadow_rng.random() < 0.6 else GOLD
                gd.ellipse((fx - 4, fy - 4, fx + 4, fy + 4), fill=petal + (255,))
                gd.ellipse((fx - 1.5, fy - 1.5, fx + 1.5, fy + 1.5), fill=GOLD_DARK + (255,))
    for x in range(-10, W + 10, 14):
        hgt = rng.randint(30, 70)
        gd.polygon(((x, 130), (x + 8 + rng.randint(-4, 4), 130 - hgt), (x + 16, 130)),
                   fill=(GREEN if x % 28 else GREEN_DARK) + (255,))
    grass = grass.filter(ImageFilter.GaussianBlur(0.8))
    for x, fruit in ((70, "\U0001F34E"), (650, "\U0001F350")):
        paste_centre(grass, emoji("\U0001F9FA", 120), x, 120)
        paste_centre(grass, emoji(fruit, 54), x - 18, 78)
        paste_centre(grass, emoji(fruit, 50), x + 20, 82)
    out.png(g, "KS_grass.png", grass)

    # Play scene HUD
    top = canvas(W, 160)
    top.alpha_composite(supersampled(W, 160, lambda d, s, _: (
        rrect(d, s, (-30, -40, W + 30, 150), 40, WOOD_DARK + (255,)),
        rrect(d, s, (-30, -40, W + 30, 140), 36, WOOD + (255,)),
        rrect(d, s, (-30, 96, W + 30, 132), 18, darker(WOOD, 0.85) + (255,)),
    )))
    out.png(g, "yx_top.png", shadowed(top, 6, (0, 6), 100, 10).crop((10, 10, W + 10, 180)))
    # The chooser's header: the same bar with its wood going on TOP_EXTRA above, so that on
    # a tall screen it reaches the screen's top.
    top = canvas(W, 160 + TOP_EXTRA)
    top.alpha_composite(supersampled(W, 160 + TOP_EXTRA, lambda d, s, _: (
        rrect(d, s, (-30, -40, W + 30, 150 + TOP_EXTRA), 40, WOOD_DARK + (255,)),
        rrect(d, s, (-30, -40, W + 30, 140 + TOP_EXTRA), 36, WOOD + (255,)),
        rrect(d, s, (-30, 96 + TOP_EXTRA, W + 30, 132 + TOP_EXTRA), 18,
              darker(WOOD, 0.85) + (255,)),
    )))
    out.png(g, "MS_top.png", shadowed(top, 6, (0, 6), 100, 10).crop(
        (10, 10, W + 10, 180 + TOP_EXTRA)))
    bottom = supersampled(W, 190, lambda d, s, _: (
        rrect(d, s, (-30, 20, W + 30, 230), 40, WOOD_DARK + (255,)),
        rrect(d, s, (-30, 28, W + 30, 230), 36, WOOD + (255,)),
        d.line((0, 44 * s, W * s, 44 * s), fill=WOOD_LIGHT + (160,), width=3 * s),
    ))
    out.png(g, "yx_bottom.png", bottom)
    out.png(g, "yx_pause.png", shadowed(round_button(84, GREEN, glyph="pause"), 3, (0, 3), 90,
                                        6))
    # The gold plaque is the shop button; its coin and "+" are pictures of their own in the
    # layout, so the room left to the number between them is plain to see (and to test).
    out.png(g, "yx_jia.png", plaque(MONEY_W, MONEY_H, WOOD_DARK, darker(WOOD_DARK, 0.7)))
    out.png(g, "yx_coin.png", coin(MONEY_COIN))
    plus = round_button(MONEY_PLUS, GREEN)
    paste_centre(plus, text_image("+", "en", 34, WHITE, GREEN_DARK, 2), MONEY_PLUS / 2,
                 MONEY_PLUS / 2 - 3)
    out.png(g, "yx_plus.png", plus)
    out.png(g, "yx_bar_bg.png", supersampled(BAR_W, 34, lambda d, s, _: (
        rrect(d, s, (0, 0, BAR_W, 34), 17, WOOD_DARK + (255,)),
        rrect(d, s, (4, 4, BAR_W - 4, 30), 13, (70, 44, 22, 255)))))
    out.png(g, "yx_bar.png", supersampled(BAR_W - 12, 22, lambda d, s, _: (
        rrect(d, s, (0, 0, BAR_W - 12, 22), 11, GREEN + (255,)),
        rrect(d, s, (4, 3, BAR_W - 16, 10), 5, GREEN_LIGHT + (255,)))))
    out.png(g, "yx_clock.png", emoji("\u23F0", 46))
    for name, icon, colour in (("yx_refresh.png", "\U0001F504", CREAM),
                               ("yx_bomb.png", "\U0001F4A3", CREAM),
                               ("yx_mirror.png", "\U0001F50D", CREAM)):
        im = tile_face(118, 132, face=colour, edge=GREEN, pic=icon, pic_size=70)
        out.png(g, name, shadowed(im, 4, (0, 4), 90, 8))
    out.png(g, "yx_badge.png", plaque(BADGE_W, BADGE_H, RED, WHITE))
    out.png(g, "yx_price.png", plaque(PRICE_W, PRICE_H, WOOD_DARK, darker(WOOD_DARK, 0.7)))
    out.png(g, "yx_coin_s.png", coin(PRICE_COIN))
    # low-time warning: a red glow along the left edge (mirrored and turned for the others)
    red = canvas(100, 1200)
    rp = red.load()
    for y in range(1200):
        fy = min(1.0, min(y, 1199 - y) / 200.0)
        for x in range(100):
            a = int(200 * (1 - x / 100.0) ** 2 * fy)
            rp[x, y] = (230, 30, 20, a)
    out.png(g, "hongxian.png", red)

    # Pause panel and shared panel pieces
    out.png(g, "JS_bg.png", panel_body(560, 720))
    out.png(g, "JS_panel.png", panel_body(600, 860, title_band=False))
    out.png(g, "SD_bg.png", panel_body(640, 980))
    out.png(g, "TS_bg.png", panel_body(600, 620))
    close = shadowed(round_button(80, RED, cross=True), 3, (0, 3), 90, 6)
    out.png(g, "JS_close.png", close)
    out.png(g, "JS_help.png", shadowed(round_button(96, WOOD_LIGHT, glyph="?"), 3, (0, 3), 90,
                                       6))
    for name, icon, dim in (("JS_yy", "\U0001F3B5", False), ("JS_yyno", "\U0001F3B5", True),
                            ("JS_yx", "\U0001F50A", False), ("JS_yxno", "\U0001F50A", True)):
        im = shadowed(round_button(96, GREEN if not dim else GREY, icon, dim=dim), 3, (0, 3),
                      90, 6)
        out.png(g, name + "N.png", im)
        out.png(g, name + "C.png", pressed(im))

    # Result panel
    out.png(g, "JS_star.png", star(128))
    out.png(g, "JS_clock.png", shadowed(emoji("\u23F0", 130), 4, (0, 5), 90, 8))
    out.png(g, "JS_star_di.png", star(128, (214, 200, 170), (170, 152, 120)))
    for name, icon, colour in (("JS_retry.png", kit_glyph("retry", GOLD), GOLD),
                               ("JS_menu.png", kit_glyph("home", WOOD_LIGHT), WOOD_LIGHT),
                               ("JS_share.png", "\U0001F4E4", GREEN),
                               ("JS_rank.png", "\U0001F3C6", GREEN)):
        out.png(g, name, shadowed(round_button(100, colour, icon), 3, (0, 3), 90, 6))
    ribbon = supersampled(440, 70, lambda d, s, _: (
        d.polygon([(0, 10 * s), (40 * s, 10 * s), (40 * s, 60 * s), (0, 60 * s),
                   (18 * s, 35 * s)], fill=darker(RED, 0.8) + (255,)),
        d.polygon([(440 * s, 10 * s), (400 * s, 10 * s), (400 * s, 60 * s), (440 * s, 60 * s),
                   (422 * s, 35 * s)], fill=darker(RED, 0.8) + (255,)),
        rrect(d, s, (30, 0, 410, 62), 14, RED + (255,))))
    out.png(g, "JS_ribbon.png", ribbon)

    # Shop
    for i, (gold, coins) in enumerate(((62, 1), (188, 2), (340, 3), (1568, 4)), start=1):
        im = block(250, 200, CREAM, GREEN, radius=22, depth=12, border=GREEN_DARK,
                   highlight=False)
        for k in range(coins):
            paste_centre(im, coin(50), 125 + (k - (coins - 1) / 2) * 28, 46 - (k % 2) * 7)
        t = text_image("+%d" % gold, "en", 38, GOLD, WOOD_DARK, 4)
        paste_centre(im, t, 125, 106)
        out.png(g, "SD_pack%d.png" % i, shadowed(im, 4, (0, 4), 90, 8))
    out.png(g, "SD_coins.png", kit_glyph("bag")(110))
    # the plaque under each pack's gold where the shop writes the store's price
    out.png(g, "SD_price.png", plaque(170, 40, WOOD_DARK, darker(WOOD_DARK, 0.7)))
    out.png(g, "SD_glow.png", rays(260, 140))

    # Sign-in, promotion
    glow = rays(300, 150)
    paste_centre(glow, emoji("\U0001F381", 150), 150, 150)
    out.png(g, "QD_gift.png", glow)
    out.png(g, "QD_coin.png", coin(64))
    promo = canvas(420, 260)
    promo.alpha_composite(supersampled(420, 260, lambda d, s, _: (
        rrect(d, s, (0, 0, 420, 260), 26, GREEN_DARK + (255,)),
        rrect(d, s, (6, 6, 414, 254), 22, (190, 226, 240, 255)))))
    for (x, y, pic) in ((60, 80, "\U0001F33B"), (150, 70, "\U0001F41D"), (240, 80, "\U0001F344"),
                        (330, 70, "\U0001F98B")):
        promo.alpha_composite(tile_face(80, 104, edge=(210, 140, 60), pic=pic), (x - 30, y))
    out.png(g, "GG_game.png", shadowed(promo, 5, (0, 5), 90, 10))
    out.png(g, "PF_stars.png", star(70))

    # The desktop stand-ins' forms (the host's sheets, the store's confirm form) stretch
    # these in nine parts, keeping 64 pixels of the card's and 36 of a button's edges.
    out.png(g, "HS_card.png", supersampled(200, 200, lambda d, s, _: (
        rrect(d, s, (0, 8, 200, 200), 40, darker(GREEN_DARK, 0.8) + (255,)),
        rrect(d, s, (0, 0, 200, 192), 40, GREEN_DARK + (255,)),
        rrect(d, s, (8, 8, 192, 184), 34, GREEN + (255,)),
        rrect(d, s, (20, 20, 180, 172), 26, CREAM + (255,)))))
    for name, colour in (("HS_button_go.png", GREEN), ("HS_button_stop.png", RED),
                         ("HS_button_quiet.png", WOOD_LIGHT)):
        out.png(g, name, block(160, 84, colour, darker(colour, 0.62), radius=26, depth=10,
                               border=darker(colour, 0.5)))


def make_language_pictures(out):
    both = out.both
    # Main menu
    def logo(lang):
        im = canvas(640, 300)
        t = words("Orchard", "果园")[lang]
        b = words("TILES", "连连看")[lang]
        top = text_image(t, lang, 96 if lang == "en" else 120, CREAM, GREEN_DARK, 8)
        bot = text_image(b, lang, 112 if lang == "en" else 110, GOLD, WOOD_DARK, 9)
        paste_centre(im, shadowed(top, 4, (0, 5), 120, 10), 320, 90)
        paste_centre(im, shadowed(bot, 4, (0, 5), 120, 10), 320, 210)
        apple = emoji("\U0001F34E", 64).rotate(-15, resample=Image.BICUBIC, expand=True)
        paste_centre(im, apple, min(600, 320 + top.width / 2 + 40), 58)
        return im

    both("KS_logo.png", logo)
    both("KS_play.png", lambda lang: button(380, 130, GREEN, words("PLAY", "开始游戏")[lang], lang,
                                            icon=kit_glyph("play", GREEN)))
    # HUD words
    # Cropped close to the ink: the top bar has little height to spare over the numbers.
    both("yx_level.png", label_picture(words("LEVEL", "关卡"), 26, CREAM, WOOD_DARK, pad=1))
    both("yx_score.png", label_picture(words("SCORE", "得分"), 26, CREAM, WOOD_DARK, pad=1))
    both("yx_combo.png", label_picture(words("COMBO", "连击"), 22, GOLD, WOOD_DARK, pad=1))

    def banner(lang):
        # The stage's number stands in the round badge on the right (the play scene centres
        # it at BANNER_BADGE of the picture), the word on the left.
        im = canvas(460, 130)
        bx, by = BANNER_BADGE_X - BANNER_PAD, 59
        im.alpha_composite(supersampled(460, 130, lambda d, s, _: (
            rrect(d, s, (0, 10, 460, 130), 40, GREEN_DARK + (255,)),
            rrect(d, s, (0, 0, 460, 118), 40, GREEN + (255,)),
            rrect(d, s, (10, 10, 450, 108), 32, GREEN_LIGHT + (255,)),
            rrect(d, s, (22, 18, 438, 54), 18, lighter(GREEN_LIGHT, 0.4) + (150,)),
            d.ellipse(((bx - 50) * s, (by - 50) * s, (bx + 50) * s, (by + 50) * s),
                      fill=GREEN_DARK + (255,)),
            d.ellipse(((bx - 43) * s, (by - 43) * s, (bx + 43) * s, (by + 43) * s),
                      fill=GREEN + (255,)))))
        t = text_image(words("STAGE", "阶段")[lang], lang, 64 if lang == "en" else 70, CREAM,
                       GREEN_DARK, 6, max_width=250)
        paste_centre(im, t, 165, 60)
        return shadowed(im, 6, (0, 6), 110, BANNER_PAD)

    both("stage.png", banner)
    # Chooser
    both("MS_title.png", label_picture(words("SELECT LEVEL", "选择关卡"), 54, CREAM, WOOD_DARK, 460))
    # Pause
    both("JS_title.png", label_picture(words("PAUSED", "暂停"), 46, CREAM, WOOD_DARK, 320))
    both("JS_descr.png", label_picture(words("Take a short break", "休息一下吧"), 30, BROWN_TEXT,
                                       CREAM, 440))
    both("JS_resume.png", lambda l: button(380, 110, GREEN, words("RESUME", "继续游戏")[l], l,
                                           icon=kit_glyph("play", GREEN)))
    both("JS_restart.png", lambda l: button(380, 100, GOLD, words("RESTART", "重新开始")[l], l,
                                            icon=kit_glyph("retry", GOLD)))
    both("JS_levels.png", lambda l: button(380, 100, WOOD_LIGHT, words("LEVELS", "选择关卡")[l],
                                           l, icon=kit_glyph("home", WOOD_LIGHT)))
    # Result
    both("JS_win.png", label_picture(words("LEVEL CLEAR!", "恭喜过关"), 46, CREAM, RED_DARK, 360))
    both("JS_lose.png", label_picture(words("TIME'S UP!", "时间到了"), 46, CREAM, RED_DARK, 360))
    both("JS_next.png", lambda l: button(340, 110, GREEN, words("NEXT", "下一关")[l], l,
                                         icon=kit_glyph("play", GREEN)))
    both("JS_again.png", lambda l: button(340, 110, GOLD, words("RETRY", "再来一次")[l], l,
                                          icon=kit_glyph("retry", GOLD)))
    for name, caption in (("JS_cap_retry.png", words("Retry", "重玩")),
                          ("JS_cap_menu.png", words("Levels", "关卡")),
                          ("JS_cap_share.png", words("Share", "分享")),
                          ("JS_cap_rank.png", words("Ranks", "排行榜"))):
        both(name, label_picture(caption, 22, BROWN_TEXT, CREAM, 110, pad=2))
    both("JS_best.png", label_picture(words("BEST", "最高分"), 30, BROWN_TEXT, CREAM))
    both("JS_lv.png", label_picture(words("LEVEL", "关卡"), 30, BROWN_TEXT, CREAM))
    both("JS_sc.png", label_picture(words("SCORE", "得分"), 34, BROWN_TEXT, CREAM))
    # Shop
    both("SD_title.png", label_picture(words("GOLD SHOP", "金币商店"), 44, CREAM, WOOD_DARK, 330))
    both("SD_desc.png", label_picture(words("Gold buys props during play",
                                            "金币可在游戏中购买道具"), 28, BROWN_TEXT, CREAM, 520))
    both("SD_video.png", lambda l: button(440, 110, GOLD, words("WATCH VIDEO", "看视频领金币")[l],
                                          l, icon=kit_glyph("film", GOLD)))
    both("SD_free.png", lambda l: shadowed(button(120, 50, RED, words("FREE", "免费")[l], l,
                                                  depth=6), 0, (0, 0), 0, 0))
    both("SD_back.png", lambda l: button(260, 90, WOOD_LIGHT, words("CLOSE", "关闭")[l], l))
    # Promotion
    both("GG_title.png", label_picture(words("OUR OTHER GAME", "我们的另一款游戏"), 44, CREAM, WOOD_DARK, 330))
    both("GG_desc.png", label_picture(words("Try our other puzzle game!",
                                            "来试试我们的另一款益智游戏！"), 28, BROWN_TEXT, CREAM,
                                      500))
    both("GG_go.png", lambda l: button(320, 110, GREEN, words("LET'S GO", "去看看")[l], l))
    # Rate
    both("PF_title.png", label_picture(words("ENJOYING IT?", "喜欢吗？"), 44, CREAM, WOOD_DARK,
                                       330))
    both("PF_desc.png", label_picture(words("Rate us and get 100 gold!", "评价一下，送100金币！"),
                                      30, BROWN_TEXT, CREAM, 500))
    both("PF_later.png", lambda l: button(230, 100, WOOD_LIGHT, words("LATER", "以后再说")[l], l))
    both("PF_rate.png", lambda l: button(260, 100, GREEN, words("RATE", "去评价")[l], l,
                                         icon="\u2B50"))
    # Sign-in
    both("QD_title.png", label_picture(words("DAILY GIFT", "每日礼包"), 44, CREAM, WOOD_DARK, 330))
    both("QD_claim.png", lambda l: button(240, 100, GREEN, words("CLAIM", "领取")[l], l))
    both("QD_video.png", lambda l: button(240, 100, GOLD, words("VIDEO", "看视频领取")[l], l,
                                          icon=kit_glyph("film", GOLD)))
    # Help pages and the share picture
    both("ZY_label.jpg", lambda l: help_page(l, H))
    both("ZY_labelX.jpg", lambda l: help_page(l, TALL_H))
    # The share card carries a QR code that must scan; its own script draws and checks it.
    import make_share_card
    out.written.extend(os.path.relpath(p, out.root)
                       for p in make_share_card.write_cards(out.root)[1])


def tile_picture(number, size):
    """Picture `number` of the tile atlas (made by make_tile_atlas.py), `size` high."""
    with open(os.path.join(REPO, "assets", "gameui", "iconList.plist"), encoding="utf-8") as f:
        frame = json.load(f)["frames"]["icon_%02d.png" % number]
    sheet = Image.open(os.path.join(REPO, "assets", "gameui", "iconList.png")).convert("RGBA")
    im = sheet.crop((frame["x"], frame["y"], frame["x"] + frame["width"],
                     frame["y"] + frame["height"]))
    return im.resize((size, size), Image.LANCZOS)


HELP_TEXT = {
    "title": words("HOW TO PLAY", "玩法说明"),
    "rules": words(["Tap two free tiles with the same", "picture to clear them. A tile is",
                    "free when nothing lies on it and", "its left or right side is open."],
                   ["点击两张图案相同的空闲方块即可", "消除。上面没有压着方块、并且左边",
                    "或右边空着的方块才是空闲的。"]),
    "families": words(["Any apple matches any apple, and", "any grapes match any grapes:"],
                      ["任意两个苹果都能消除，", "任意两串葡萄也能消除："]),
    "props": (
        ("\U0001F504", words("Refresh: shuffles the tiles", "刷新：重新打乱所有方块")),
        ("\U0001F4A3", words("Bomb: clears two pairs, even", "炸弹：消除两对方块，")),
        (None, words("covered ones", "被压住的也行")),
        ("\U0001F50D", words("Mirror: finds a pair, clears it", "魔镜：找出一对并消除")),
    ),
    "clock": words("Clear every tile before the clock runs out!", "在时间用完之前消除所有方块！"),
    "keys": words(["Keys: arrows move, Enter or Space taps,", "R refresh, B bomb, M mirror,",
                   "P or Escape pauses"],
                  ["键盘：方向键移动，回车或空格点击，", "R 刷新，B 炸弹，M 魔镜，", "P 或 Esc 暂停"]),
    "close": words("Tap anywhere to close", "点击任意处关闭"),
}


def help_page(lang, h):
    im = orchard_background(h).convert("RGBA")
    veil = canvas(W, h)
    ImageDraw.Draw(veil).rectangle((0, 0, W, h), fill=(32, 42, 54, 120))
    im.alpha_composite(veil)
    # On the tall page the close button stands higher: the panel reaches up to it and its
    # sections spread over the extra room.
    raise_by = HELP_TALL_RAISE if h > H else 0
    gap = raise_by / 6
    body = panel_body(620, 1040 + raise_by)
    paste_centre(im, body, W / 2, h / 2 - raise_by / 2)
    top = h / 2 - 520 - raise_by  # the panel's top edge; its wooden band spans 3 to 62 below
    text = HELP_TEXT
    size = 30 if lang == "en" else 31
    line_h = 42

    def say(line, y, colour=BROWN_TEXT, text_size=size):
        t = text_image(line, lang, text_size, colour, max_width=560)
        paste_centre(im, t, W / 2, y)

    title = text_image(text["title"][lang], lang, 44, CREAM, WOOD_DARK, 4, max_width=330)
    paste_centre(im, title, W / 2, top + 33)
    y = top + 105
    for line in text["rules"][lang]:
        say(line, y)
        y += line_h
    # an example: a matching pair, lit, and a covered tile between them
    y += 8 + gap
    for x, pic, covered in ((230, "\U0001F352", False), (360, "\U0001F34B", True),
                            (490, "\U0001F352", False)):
        t = tile_face(84, 108, face=CREAM if not covered else (200, 196, 186),
                      edge=GREEN if not covered else GREY_DARK, pic=pic)
        paste_centre(im, shadowed(t, 4, (0, 4), 90, 8), x, y + 52)
    y += 142 + gap
    for line in text["families"][lang]:
        say(line, y)
        y += line_h
    # the two families as the tiles show them
    for k, number in enumerate((9, 37, 38, 42, 15, 39, 40, 41)):
        x = 140 + k * 60 + (20 if k >= 4 else 0)
        face = tile_face(56, 72)
        paste_centre(face, tile_picture(number, 44), 30, 32)
        paste_centre(im, face, x, y + 30)
    y += 96 + gap
    for icon, line in text["props"]:
        if icon is not None:
            paste_centre(im, emoji(icon, 40), 112, y)
        t = text_image(line[lang], lang, size, BROWN_TEXT, max_width=460)
        im.alpha_composite(t, (150, int(y - t.height / 2)))
        y += line_h
    y += 10 + gap
    say(text["clock"][lang], y, GREEN_DARK)
    y += line_h + 14 + gap
    for line in text["keys"][lang]:
        say(line, y, GREY_DARK, size - 4)
        y += line_h - 6
    say(text["close"][lang], top + 1040 + raise_by - 70, GREY_DARK, 26)
    return im.convert("RGB")


def make_choose_atlas(out):
    # The chooser hides "_star" on locked levels and on the level to play next, so their
    # mark (a lock, a play sign) is part of the tile itself, where the stars would be.
    locked = tile_face(130, 150, face=(206, 202, 192), edge=GREY_DARK)
    paste_centre(locked, emoji("\U0001F512", 38), 69, 150 - 34)
    next_up = tile_face(130, 150, face=(255, 214, 120), edge=(226, 128, 30))
    paste_centre(next_up, kit_glyph("play", (226, 128, 30))(34), 69, 150 - 34)
    frames = [
        ("GK_normal.png", tile_face(130, 150)),
        ("GK_suo.png", locked),
        ("GKbutton_xz.png", next_up),
    ]
    for n in (1, 2, 3):
        im = canvas(114, 40)
        for k in range(3):
            s = star(36) if k < n else star(36, (214, 200, 170), (170, 152, 120))
            paste_centre(im, s, 19 + k * 38, 20)
        frames.append(("GK_X%d.png" % n, im))
    frames.append(("MS_fy01.png", supersampled(26, 26, lambda d, s, _: (
        d.ellipse((0, 0, 26 * s - 1, 26 * s - 1), fill=WOOD_DARK + (200,)),
        d.ellipse((4 * s, 4 * s, 22 * s - 1, 22 * s - 1), fill=CREAM_DARK + (255,))))))
    frames.append(("MS_fy02.png", supersampled(26, 26, lambda d, s, _: (
        d.ellipse((0, 0, 26 * s - 1, 26 * s - 1), fill=GREEN_DARK + (255,)),
        d.ellipse((4 * s, 4 * s, 22 * s - 1, 22 * s - 1), fill=GOLD + (255,))))))
    # simple shelf packing: one row per picture height, left to right
    sheet_w = 512
    x = y = row_h = 0
    placed = {}
    for name, im in frames:
        if x + im.width > sheet_w:
            x, y, row_h = 0, y + row_h + 2, 0
        placed[name] = (x, y, im)
        x += im.width + 2
        row_h = max(row_h, im.height)
    sheet = canvas(sheet_w, y + row_h)
    table = {}
    for name, (fx, fy, im) in placed.items():
        sheet.alpha_composite(im, (fx, fy))
        table[name] = {"x": fx, "y": fy, "width": im.width, "height": im.height}
    out.png("gameui", "choose.png", sheet)
    out.text("gameui", "choose.plist", json.dumps(
        {"format": "orchard-atlas-1", "texture": "choose.png", "frames": table}, indent=1) + "\n")


# ---- Layouts ----------------------------------------------------------------------------


def node(kind, name, pos=None, children=None, **fields):
    n = {"type": kind, "name": name}
    if pos is not None:
        n["position"] = list(pos)
    n.update(fields)
    if children:
        n["children"] = children
    return n


def image(name, picture, pos, **fields):
    return node("ImageView", name, pos, picture={"file": picture}, **fields)


def btn(name, picture, pos, pressed_picture=None, **fields):
    f = {"normal": {"file": picture}}
    if pressed_picture:
        f["pressed"] = {"file": pressed_picture}
    f.update(fields)
    return node("Button", name, pos, **f)


def atlas(name, strip, w, h, text, pos, **fields):
    return node("TextAtlas", name, pos, charMap=strip, itemWidth=w, itemHeight=h, startChar="0",
                text=text, **fields)


def root(children, atlases=None):
    r = {"format": "orchard-layout-1"}
    if atlases:
        r["atlases"] = atlases
    r.update({"type": "Panel", "name": "root", "size": [W, H], "children": children})
    return r


def layout_begin():
    return root([
        image("Image_12", "KS_ground.jpg", (360, 640)),
        image("Image_2", "KS_grass.png", (360, 100 - GRASS_EXTRA / 2)),
        image("Image_1", "KS_tiles.png", (360, 640)),
        image("Image_15", "KS_logo.png", (360, 980)),
        image("Image_gold", "KS_jinbi.png", (590, 1220), children=[
            atlas("_gold", "yx_sz.png", 24, 32, "0", (130, 35))]),
        image("Image_left", "KS_shop.png", (195, 1220), touchEnabled=True),
        btn("_mode1", "KS_play.png", (360, 420)),
        btn("_music", "KS_yy_n.png", (220, 270), "KS_yy_c.png"),
        btn("_voice", "KS_yx_n.png", (360, 270), "KS_yx_c.png"),
        btn("_rate", "KS_pf.png", (500, 270)),
    ])


def layout_choose():
    rows = [1010, 838, 666, 494, 322]  # button centres in root units
    cols = [135, 285, 435, 585]
    view_y = -110  # the page view is 1500 high, reaching above and below the design area
    buttons = []
    for s in range(20):
        r, c = divmod(s, 4)
        buttons.append(node(
            "ImageView", "level_%d" % (s + 1), (cols[c], rows[r] - view_y),
            picture={"frame": "GK_normal.png"}, touchEnabled=True, children=[
                atlas("_levelNum", "GK_sz.png", 26, 40, str(s + 1), (69, 92)),
                node("ImageView", "_star", (69, 34), picture={"frame": "GK_X3.png"}),
            ]))
    return root([
        image("_bg", "KS_ground.jpg", (360, 640)),
        image("Image_2", "KS_grass.png", (360, 100 - GRASS_EXTRA / 2)),
        node("PageView", "PageView1", (0, view_y), size=[W, 1500], children=[
            node("Panel", "Panel_guan_1", (0, 0), size=[W, 1500], children=buttons)]),
        image("Image_1", "MS_top.png", (360, 1195 + TOP_EXTRA / 2)),
        image("_type", "MS_title.png", (380, 1212)),
        btn("_back", "MS_back.png", (75, 1207)),
        node("ImageView", "_dian1", (360, 127), picture={"frame": "MS_fy02.png"}),
    ], atlases=["choose.plist"])


def layout_game():
    # On a 720 x 1280 screen the play scene puts the top bar's top at the screen's top and
    # the bottom bar's bottom at its bottom; on a tall one both move inwards. Numbers keep
    # 12 units from the screen's edges and 2 from the pictures beside them at their longest.
    def prop(name, picture, x, stock, price):
        return btn(name, picture, (x, 110), children=[
            image("Image_20", "yx_badge.png", (108, 128), children=[
                atlas(stock, "yx_sz_s.png", 16, 22, "0", (BADGE_W / 2, BADGE_H / 2))]),
            # the plaque hangs under the tile, its coin over the plaque's left end
            image("Image_price", "yx_price.png", (70, 12), children=[
                image("Image_coin", "yx_coin_s.png", (6, PRICE_H / 2)),
                atlas(price, "yx_sz_s.png", 16, 22, "0", (58, PRICE_H / 2))]),
        ])

    up = node("Node", "up", (0, 1085), size=[W, 160], children=[
        image("Image_top", "yx_top.png", (360, 80)),
        btn("_pause", "yx_pause.png", (62, 112)),
        image("Image_level", "yx_level.png", (172, 129)),
        atlas("_level", "yx_sz.png", 24, 32, "1", (172, 90)),
        image("Image_score", "yx_score.png", (346, 129)),
        atlas("_score", "yx_FSnumber.png", 39, 52, "0", (346, 90), scale=SCORE_SCALE),
        btn("_money", "yx_jia.png", (586, 106), children=[
            image("Image_coin", "yx_coin.png", (MONEY_COIN / 2, MONEY_H / 2)),
            image("Image_plus", "yx_plus.png", (MONEY_W - MONEY_PLUS / 2 - 4, MONEY_H / 2)),
            atlas("_gold", "yx_sz.png", 24, 32, "0", (120, MONEY_H / 2), scale=GOLD_SCALE)]),
        image("Image_clock", "yx_clock.png", (62, 32)),
        image("Image_bar", "yx_bar_bg.png", (90 + BAR_W / 2, 32), children=[
            node("LoadingBar", "LoadingBar_1", (BAR_W / 2, 17), picture={"file": "yx_bar.png"},
                 percent=100)]),
        # the combo count follows its word, growing towards the screen's edge
        image("Image_combo", "yx_combo.png", (628, 32), anchor=[1, 0.5]),
        atlas("AtlasLabel_lj", "yx_FSnumber.png", 39, 52, "0", (632, 33), scale=COMBO_SCALE,
              anchor=[0, 0.5]),
    ])
    bottom = node("Node", "bottom", (0, -25), size=[W, 190], children=[
        image("Image_bottom", "yx_bottom.png", (360, 95)),
        prop("_refresh", "yx_refresh.png", 190, "_refreshNum", "_refreshMoney"),
        prop("_bomb", "yx_bomb.png", 360, "_bombNum", "_bombMoney"),
        prop("_mirror", "yx_mirror.png", 530, "_mirrorNum", "_mirrorMoney"),
    ])
    return root([
        image("Image_3", "KS_ground.jpg", (360, 640)),
        up,
        bottom,
    ])


def layout_pause():
    body = image("_bg", "JS_bg.png", (360, 640), children=[
        image("_title", "JS_title.png", (300, 705)),
        image("_descr", "JS_descr.png", (300, 640)),
        btn("_close", "JS_close.png", (545, 712)),
        btn("_play", "JS_resume.png", (300, 530)),
        btn("_refresh", "JS_restart.png", (300, 410)),
        btn("_menu", "JS_levels.png", (300, 295)),
        btn("_music", "JS_yyN.png", (170, 160), "JS_yyC.png"),
        btn("_sound", "JS_yxN.png", (300, 160), "JS_yxC.png"),
        btn("_share", "JS_help.png", (430, 160)),
    ])
    return root([body])


def layout_result(win):
    stars = []
    for i, (x, y) in enumerate(((185, 695), (320, 725), (455, 695))):
        stars.append(image("Image_slot%d" % i, "JS_star_di.png", (x, y)))
    for i, (x, y) in enumerate(((185, 695), (320, 725), (455, 695))):
        stars.append(image("star1_%d" % i, "JS_star.png", (x, y)))
    body = image("_bg", "JS_panel.png", (360, 640), children=[
        image("Image_ribbon", "JS_ribbon.png", (320, 858)),
        image("_desc", "JS_win.png" if win else "JS_lose.png", (320, 864)),
        *stars,
        image("Image_lv", "JS_lv.png", (200, 590)),
        atlas("_level", "GK_sz.png", 26, 40, "1", (200, 548)),
        image("Image_best", "JS_best.png", (440, 590)),
        atlas("_best", "GK_sz.png", 26, 40, "0", (440, 548)),
        image("Image_sc", "JS_sc.png", (320, 495)),
        atlas("_score", "yx_FSnumber.png", 39, 52, "0", (320, 440)),
        btn("_next", "JS_next.png" if win else "JS_again.png", (320, 330)),
        btn("_refresh", "JS_retry.png", (140, 200)),
        btn("_menu", "JS_menu.png", (260, 200)),
        btn("_share", "JS_share.png", (380, 200)),
        btn("_range", "JS_rank.png", (500, 200)),
        image("Image_cap_retry", "JS_cap_retry.png", (140, 128)),
        image("Image_cap_menu", "JS_cap_menu.png", (260, 128)),
        image("Image_cap_share", "JS_cap_share.png", (380, 128)),
        image("Image_cap_rank", "JS_cap_rank.png", (500, 128)),
    ])
    if not win:
        # stars never show after a loss: an alarm clock stands where they would be
        body["children"] = [c for c in body["children"] if not c["name"].startswith("Image_slot")]
        body["children"].insert(2, image("Image_clock", "JS_clock.png", (320, 705)))
    return root([body])


def layout_buy():
    packs = []
    for i, (x, y) in enumerate(((195, 610), (485, 610), (195, 392), (485, 392)), start=1):
        packs.append(btn("_money%d" % i, "SD_pack%d.png" % i, (x, y), children=[
            image("_price%d" % i, "SD_price.png", (133, 52), children=[
                node("Text", "_priceText", (85, 20), text="", font="Noto Sans CJK SC",
                     fontSize=26, textColor=list(CREAM))])]))
    body = image("_bg", "SD_bg.png", (360, 640), children=[
        image("_bg2", "SD_glow.png", (340, 785)),
        image("_title", "SD_title.png", (340, 963)),
        btn("_close", "JS_close.png", (615, 960)),
        image("_buyDesc", "SD_desc.png", (340, 885)),
        image("Image_coins", "SD_coins.png", (340, 785), scale=0.7),
        *packs,
        btn("_vedio", "SD_video.png", (340, 222), children=[
            image("_money5", "SD_free.png", (440, 112))]),
        btn("_close_0", "SD_back.png", (340, 100)),
    ])
    return root([body])


def layout_ads():
    body = image("_bg", "TS_bg.png", (360, 640), children=[
        image("_title", "GG_title.png", (320, 603)),
        btn("_close", "JS_close.png", (590, 600)),
        image("Image_game", "GG_game.png", (320, 400)),
        image("Image_desc", "GG_desc.png", (320, 230)),
        btn("_sure", "GG_go.png", (320, 120)),
    ])
    return root([body])


def layout_desc():
    return root([
        image("Image_1", "ZY_label.jpg", (360, 640)),
        btn("_close", "JS_close.png", (640, 1160)),
    ])


def layout_rate():
    # The panel shows at the centred place moved by (+15, +150) and settles at scale 0.98,
    # so its content is centred where that lands on the screen's middle.
    cx, cy = 352, 500
    body = image("Image_bg", "TS_bg.png", (cx, cy), children=[
        image("Image_title", "PF_title.png", (320, 603)),
        image("Image_stars", "PF_stars.png", (320, 470), scale=1.6),
        image("Image_desc", "PF_desc.png", (320, 330)),
        btn("_yes", "PF_later.png", (175, 160)),
        btn("_no", "PF_rate.png", (445, 160)),
    ])
    return root([body])


def layout_sign():
    body = image("_bg", "TS_bg.png", (360, 640), children=[
        image("_title", "QD_title.png", (320, 603)),
        image("Image_4", "QD_gift.png", (320, 410)),
        image("_money", "QD_coin.png", (270, 250), children=[
            atlas("AtlasLabel_mon", "yx_FSnumber.png", 39, 52, "80", (100, 32))]),
        btn("_sure", "QD_claim.png", (170, 125)),
        btn("_vedio", "QD_video.png", (465, 125)),
    ])
    return root([body])


LAYOUTS = {
    "lianliankan_begin.csb": layout_begin,
    "lianliankan_choose.csb": layout_choose,
    "lianliankan_game.csb": layout_game,
    "lianliankan_pause.csb": layout_pause,
    "lianliankan_over.csb": lambda: layout_result(False),
    "win.csb": lambda: layout_result(True),
    "lianliankan_buy.csb": layout_buy,
    "lianliankan_ads.csb": layout_ads,
    "desc.csb": layout_desc,
    "lianliankan_rate.csb": layout_rate,
    "lianliankan_sign.csb": layout_sign,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "assets"),
                        help="asset root to write into (default: the repo's assets/)")
    args = parser.parse_args()
    out = Out(args.out)
    make_pictures(out)
    out.png("gameui", "MS_back.png", shadowed(round_button(90, WOOD_LIGHT, kit_glyph("back", WOOD_LIGHT)), 3,
                                              (0, 3), 90, 6))
    make_language_pictures(out)
    make_choose_atlas(out)
    for name, build in LAYOUTS.items():
        out.text("gameui", name, json.dumps(build(), ensure_ascii=False, indent=1) + "\n")
    print("wrote %d files under %s" % (len(out.written), args.out))


if __name__ == "__main__":
    main()
