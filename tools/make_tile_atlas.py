#!/usr/bin/env python3
"""Draws the tile pictures and tile backgrounds and packs them into the tile atlas.

Writes assets/gameui/iconList.png (the sheet) and assets/gameui/iconList.plist (the
frame table, JSON in our "orchard-atlas-1" format, see docs/formats.md).

Then checks the pictures with tools/check_pictures.py and writes its colour-vision sheets
to docs/images/ (or --sheets DIR); a picture that fails the check fails the run.

Needs Debian's python3-pil, python3-numpy and the Noto Color Emoji font
(fonts-noto-color-emoji).
Run from anywhere:  python3 tools/make_tile_atlas.py [--font PATH] [--out DIR] [--sheets DIR]
The output is committed; the build never runs this script.
"""

import argparse
import colorsys
import json
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
# Noto Color Emoji is a bitmap font: 109 is the one size it renders at.
GLYPH_SIZE = 109

# Tile background: a face of one cell pitch (76 x 98) over a block edge that shows on
# the left and at the bottom, so a tile of the layer above (drawn 7 units right and up)
# reads as lying on the pile. The game centres the picture 3 units right of and 5 units
# above the sprite's centre, which is exactly the centre of a face set 6 units in from
# the left and 11 units up from the bottom.
BG_W, BG_H = 82, 108
FACE_X, FACE_Y, FACE_W, FACE_H = 6, 0, 75, 97  # top-left origin; 1 px gap to neighbours
FACE_RADIUS = 11
# The solid block edge is about one layer step thick (7 units at the usual tile scales),
# so each layer of a pile shows as one step; the rest of the frame to the left and below
# holds the block's contact shadow, which darkens the tile it lies on.
EDGE_DX, EDGE_DY = -4, 8
# Share of the edge, from the face, that is the tile's light body; the rest is its back.
BODY_SHARE = 0.15

PIC_BOX = 58  # largest side of a picture, within the face's inner border
PIC_FRAME = 64  # frame size of every picture (transparent margin for the shadow)

SS = 4  # supersampling factor for the vector-drawn backgrounds

# Picture id -> (emoji, variant). Ids 1..36 are the dealt pictures; 37, 38, 42 are
# extra looks of 9 (apples) and 39, 40, 41 of 15 (grapes). A family matches itself, so
# its members are the same fruit in the same colour at a glance, told apart only by a
# small detail: a shine, a slight turn, a second leaf. Pictures that could be mistaken
# for a family member (tomato, tangerine, lemon, peach, blueberries, olives, purple
# flower clusters, the green apple) are left out on purpose.
PICTURES = {
    1: ("\U0001F353", None),  # strawberry
    2: ("\U0001F34C", None),  # banana
    3: ("\U0001F349", None),  # watermelon
    4: ("\U0001F352", None),  # cherries
    5: ("\U0001F34D", None),  # pineapple
    6: ("\U0001F95D", None),  # kiwi
    7: ("\U0001F350", None),  # pear
    8: ("\U0001F965", None),  # coconut
    9: ("\U0001F34E", None),  # red apple
    10: ("\U0001F96D", None),  # mango
    11: ("\U0001F348", None),  # melon
    12: ("\U0001F951", None),  # avocado
    13: ("\U0001F346", None),  # aubergine
    14: ("\U0001F955", None),  # carrot
    15: ("\U0001F347", None),  # purple grapes
    16: ("\U0001F33D", None),  # corn
    17: ("\U0001F336\uFE0F", None),  # chilli
    18: ("\U0001F966", None),  # broccoli
    19: ("\U0001F344", None),  # mushroom
    20: ("\U0001F95C", None),  # peanut
    21: ("\U0001F330", None),  # chestnut
    22: ("\U0001F9C4", None),  # garlic
    23: ("\U0001F952", None),  # cucumber
    24: ("\U0001F33B", None),  # sunflower
    25: ("\U0001F337", None),  # tulip
    26: ("\U0001F338", None),  # blossom
    27: ("\U0001F340", None),  # clover
    28: ("\U0001F341", None),  # maple leaf
    29: ("\U0001F41E", None),  # ladybird
    30: ("\U0001F41D", None),  # bee
    31: ("\U0001F98B", None),  # butterfly
    32: ("\U0001F40C", None),  # snail
    33: ("\U0001F36F", None),  # honey pot
    34: ("\U0001F335", None),  # cactus
    35: ("\U0001F9FA", None),  # basket
    36: ("\U0001F43F\uFE0F", None),  # squirrel
    37: ("\U0001F34E", "shine"),  # apple with a shine
    38: ("\U0001F34E", "turned"),  # apple turned the other way
    39: ("\U0001F347", "shine"),  # grapes with a shine
    40: ("\U0001F347", "turned"),  # grapes turned the other way
    41: ("\U0001F347", "leaf"),  # grapes with a second leaf
    42: ("\U0001F34E", "leaf"),  # apple with a second leaf
}


def add_shine(img):
    """A white four-pointed sparkle on the fruit's upper left, as light caught on its skin."""
    w, h = img.size
    k = 4
    big = Image.new("L", (w * k, h * k), 0)
    d = ImageDraw.Draw(big)
    cx, cy, r = w * 0.34 * k, h * 0.52 * k, w * 0.17 * k
    t = r * 0.24
    d.polygon([(cx, cy - r), (cx + t, cy - t), (cx + r, cy), (cx + t, cy + t), (cx, cy + r),
               (cx - t, cy + t), (cx - r, cy), (cx - t, cy - t)], fill=255)
    d.ellipse((cx + r * 0.75, cy + r * 0.55, cx + r * 1.15, cy + r * 0.95), fill=255)
    sparkle = big.resize((w, h), Image.LANCZOS)
    # only on the fruit itself
    sparkle = ImageChops.multiply(sparkle, img.getchannel("A"))
    glow = sparkle.filter(ImageFilter.GaussianBlur(2.5)).point(lambda v: v * 150 // 255)
    out = img.copy()
    for mask in (glow, sparkle):
        layer = Image.new("RGBA", (w, h), (255, 255, 250, 255))
        layer.putalpha(mask)
        out.alpha_composite(layer)
    return out


def turn(img):
    """The fruit seen from its other side, leaning a little."""
    return ImageOps.mirror(img).rotate(-9, resample=Image.BICUBIC, expand=True)


def add_leaf(img):
    """A second leaf: the fruit's own leaf mirrored to the other side of its stem, behind
    the fruit."""
    w, h = img.size
    px = img.load()
    leaf = Image.new("L", (w, h), 0)
    lp = leaf.load()
    for y in range(h // 2):
        for x in range(w):
            r, g, b, a = px[x, y]
            hh, ss, _ = colorsys.rgb_to_hsv(r / 255.0, g / 255.0, b / 255.0)
            if a > 0 and ss > 0.25 and 60.0 <= hh * 360.0 <= 170.0:
                lp[x, y] = 255
    box = leaf.getbbox()
    if box is None:
        sys.exit("make_tile_atlas: the picture has no leaf to copy")
    leaf = ImageChops.multiply(leaf.filter(ImageFilter.MaxFilter(3)), img.getchannel("A"))
    copy = img.copy()
    copy.putalpha(leaf)
    copy = copy.crop(box)
    copy = ImageOps.mirror(copy).rotate(14, resample=Image.BICUBIC, expand=True)
    # the leaf grows from the stem, which stands at the leaf's inner end
    stem_x = box[0] if box[0] > w - box[2] else box[2]
    pad = copy.width
    out = Image.new("RGBA", (w + 2 * pad, h + 2 * pad), (0, 0, 0, 0))
    x = stem_x - copy.width + 4 if stem_x == box[0] else stem_x - 4
    out.alpha_composite(copy, (pad + x, pad + box[1] + 2))
    out.alpha_composite(img, (pad, pad))
    return out.crop(out.getbbox())


VARIANTS = {"shine": add_shine, "turned": turn, "leaf": add_leaf}


def render_glyph(font, text):
    canvas = Image.new("RGBA", (GLYPH_SIZE * 2, GLYPH_SIZE * 2), (0, 0, 0, 0))
    ImageDraw.Draw(canvas).text((GLYPH_SIZE // 4, GLYPH_SIZE // 4), text, font=font,
                                embedded_color=True)
    box = canvas.getbbox()
    if box is None:
        sys.exit("make_tile_atlas: the font has no picture for U+%04X" % ord(text[0]))
    return canvas.crop(box)


def resize_rgba(img, size):
    # Premultiplied resampling, so transparent pixels do not bleed dark fringes.
    return img.convert("RGBa").resize(size, Image.LANCZOS).convert("RGBA")


def make_picture(font, text, variant):
    glyph = render_glyph(font, text)
    if variant:
        glyph = VARIANTS[variant](glyph)
    w, h = glyph.size
    k = PIC_BOX / max(w, h)
    small = resize_rgba(glyph, (max(1, round(w * k)), max(1, round(h * k))))
    frame = Image.new("RGBA", (PIC_FRAME, PIC_FRAME), (0, 0, 0, 0))
    ox = (PIC_FRAME - small.width) // 2
    oy = (PIC_FRAME - small.height) // 2
    # A soft contact shadow below and right of the picture lifts it off the face.
    alpha = small.getchannel("A")
    shadow = Image.new("RGBA", frame.size, (0, 0, 0, 0))
    shadow_alpha = Image.new("L", frame.size, 0)
    shadow_alpha.paste(alpha.point(lambda v: v * 70 // 255), (ox + 1, oy + 2))
    shadow_alpha = shadow_alpha.filter(ImageFilter.GaussianBlur(1.4))
    shadow.putalpha(shadow_alpha)
    shadow = Image.composite(Image.new("RGBA", frame.size, (70, 45, 20, 255)), shadow,
                             shadow_alpha)
    shadow.putalpha(shadow_alpha)
    frame.alpha_composite(shadow)
    frame.alpha_composite(small, (ox, oy))
    return frame


def lerp(c0, c1, t):
    return tuple(round(a + (b - a) * t) for a, b in zip(c0, c1))


def vertical_gradient(size, top, bottom):
    w, h = size
    grad = Image.new("RGBA", size)
    draw = ImageDraw.Draw(grad)
    for y in range(h):
        draw.line([(0, y), (w, y)], fill=lerp(top, bottom, y / max(1, h - 1)) + (255,))
    return grad


def rounded_mask(size, box, radius):
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(box, radius=radius, fill=255)
    return mask


# Colours of each background: face gradient, rim, inset line, the edge's body and back
# (each lit and shaded: the left sides catch more light than the bottoms), highlight.
STYLES = {
    "icon_ground.png": dict(face_top=(255, 252, 240), face_bottom=(244, 230, 194),
                            rim=(178, 140, 78), inset=(226, 200, 150),
                            body_lit=(240, 226, 188), body_shade=(196, 170, 118),
                            back_lit=(124, 186, 74), back_shade=(44, 100, 30),
                            gloss=(255, 255, 255), rim_width=1.3),
    "icon_hui.png": dict(face_top=(204, 200, 188), face_bottom=(176, 170, 156),
                         rim=(118, 110, 96), inset=(160, 154, 140),
                         body_lit=(178, 174, 162), body_shade=(126, 120, 106),
                         back_lit=(100, 108, 94), back_shade=(40, 46, 38),
                         gloss=(224, 222, 214), rim_width=1.3),
    "icon_over.png": dict(face_top=(255, 242, 178), face_bottom=(255, 198, 88),
                          rim=(230, 112, 16), inset=(255, 170, 60),
                          body_lit=(255, 222, 140), body_shade=(214, 150, 52),
                          back_lit=(226, 132, 40), back_shade=(140, 66, 14),
                          gloss=(255, 252, 230), rim_width=2.6),
}

# Light for the block's sides, in picture axes (x right, y down): from above and a little
# from the left, so left sides read lighter than bottoms and the two are told apart.
LIGHT = (-0.45, -0.89)


def in_rounded_rect(x, y, box, r):
    x0, y0, x1, y1 = box
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def outward_normal(x, y, box, r):
    """Normal of the rounded rectangle's outline at the outline point nearest (x, y)."""
    x0, y0, x1, y1 = box
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    dx, dy = x - cx, y - cy
    if dx == 0 and dy == 0:
        # inside the straight part: the nearest side decides
        sides = ((x - x0, (-1.0, 0.0)), (x1 - x, (1.0, 0.0)), (y - y0, (0.0, -1.0)),
                 (y1 - y, (0.0, 1.0)))
        return min(sides)[1]
    n = math.hypot(dx, dy)
    return dx / n, dy / n


def edge_layer(size, face_box, rad, style, ss=SS):
    """The block edge: every pixel the face covers when swept towards the lower left,
    coloured by how far along the sweep it lies (body, then back) and by the side of the
    block it belongs to (the outline's normal where the sweep first reaches it)."""
    W, H = size
    vx, vy = EDGE_DX * ss, EDGE_DY * ss
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    px = layer.load()
    for y in range(H):
        for x in range(W):
            cx, cy = x + 0.5, y + 0.5
            if in_rounded_rect(cx, cy, face_box, rad):
                continue
            if not in_rounded_rect(cx - vx, cy - vy, face_box, rad):
                continue
            lo, hi = 0.0, 1.0  # smallest sweep share that reaches the pixel
            for _ in range(14):
                mid = (lo + hi) / 2
                if in_rounded_rect(cx - vx * mid, cy - vy * mid, face_box, rad):
                    hi = mid
                else:
                    lo = mid
            t = hi
            nx, ny = outward_normal(cx - vx * t, cy - vy * t, face_box, rad)
            light = max(0.0, min(1.0, 0.55 + 0.35 * (nx * LIGHT[0] + ny * LIGHT[1])))
            if t < BODY_SHARE:
                colour = lerp(style["body_shade"], style["body_lit"], light)
                # the body darkens a little towards the back
                colour = lerp(colour, style["body_shade"], 0.35 * t / BODY_SHARE)
            else:
                colour = lerp(style["back_shade"], style["back_lit"], light)
                colour = lerp(colour, style["back_shade"],
                              0.3 * (t - BODY_SHARE) / (1 - BODY_SHARE))
            px[x, y] = colour + (255,)
    return layer


def over(img, colour, mask):
    """Lays `colour` over the picture where `mask` says, blending alpha as paint does."""
    layer = Image.new("RGBA", img.size, tuple(colour[:3]) + (255,))
    layer.putalpha(mask)
    img.alpha_composite(layer)


def make_background(style, scale=1):
    """One tile background, `scale` times the atlas's size (the menu icon wants it large)."""
    ss = SS * scale
    W, H = BG_W * ss, BG_H * ss
    fx0, fy0 = FACE_X * ss, FACE_Y * ss
    fx1, fy1 = (FACE_X + FACE_W) * ss - 1, (FACE_Y + FACE_H) * ss - 1
    rad = FACE_RADIUS * ss
    face_box = (fx0, fy0, fx1, fy1)

    edge = edge_layer((W, H), face_box, rad, style, ss)
    face_mask = rounded_mask((W, H), face_box, rad)
    block_alpha = ImageChops.lighter(edge.getchannel("A"), face_mask)

    # Contact shadow beyond the block's lower left, on whatever the tile lies on: darkest
    # against the block, fading towards the frame's edge.
    shadow = Image.new("L", (W, H), 0)
    shadow.paste(block_alpha, (-2 * ss, 3 * ss))
    shadow = ImageChops.lighter(shadow, block_alpha).filter(ImageFilter.GaussianBlur(1.2 * ss))
    shadow = ImageChops.subtract(shadow, block_alpha).point(lambda v: min(255, v * 240 // 255))
    img = Image.new("RGBA", (W, H), (22, 30, 14, 255))
    img.putalpha(shadow)

    img.alpha_composite(edge)
    # A dark line round the whole block keeps a tile apart from the one it lies on.
    ring = ImageChops.subtract(block_alpha, block_alpha.filter(ImageFilter.MinFilter(5)))
    over(img, lerp(style["back_shade"], (0, 0, 0), 0.45), ring.point(lambda v: v * 240 // 255))

    # Face with its rim.
    rim_w = round(style["rim_width"] * ss)
    over(img, style["rim"], face_mask)
    inner_box = (fx0 + rim_w, fy0 + rim_w, fx1 - rim_w, fy1 - rim_w)
    inner_mask = rounded_mask((W, H), inner_box, rad - rim_w)
    grad = vertical_gradient((W, H), style["face_top"], style["face_bottom"])
    grad.putalpha(inner_mask)
    img.alpha_composite(grad)

    # Bevel: a light band along the top and left of the face, a soft shade at the
    # bottom and right, so the face looks slightly domed.
    bevel = 3 * ss
    lit = ImageChops.subtract(inner_mask, rounded_mask(
        (W, H), (inner_box[0] + bevel, inner_box[1] + bevel, inner_box[2] + bevel // 2,
                 inner_box[3] + bevel // 2), rad - rim_w))
    lit = ImageChops.multiply(lit, inner_mask).filter(ImageFilter.GaussianBlur(ss))
    over(img, style["gloss"], lit.point(lambda v: v * 190 // 255))
    shade = ImageChops.subtract(inner_mask, rounded_mask(
        (W, H), (inner_box[0] - bevel // 2, inner_box[1] - bevel // 2,
                 inner_box[2] - bevel, inner_box[3] - bevel), rad - rim_w))
    shade = ImageChops.multiply(shade, inner_mask).filter(ImageFilter.GaussianBlur(ss))
    over(img, lerp(style["face_bottom"], (90, 60, 20), 0.35), shade.point(lambda v: v * 120 // 255))

    # Inset line, as on a carved tile face.
    inset = 5 * ss
    line = Image.new("L", (W, H), 0)
    ImageDraw.Draw(line).rounded_rectangle(
        (fx0 + inset, fy0 + inset, fx1 - inset, fy1 - inset), radius=rad - inset // 2,
        outline=255, width=ss)
    over(img, style["inset"], line.point(lambda v: v * 150 // 255))
    return resize_rgba(img, (BG_W * scale, BG_H * scale))


def pack(frames, sheet_w, pad):
    """Shelf packing in the given order; returns {name: (x, y, w, h)} and the height."""
    placed = {}
    x = y = shelf = 0
    for name, img in frames:
        w, h = img.size
        if x + w > sheet_w:
            x, y, shelf = 0, y + shelf + pad, 0
        placed[name] = (x, y, w, h)
        x += w + pad
        shelf = max(shelf, h)
    return placed, y + shelf


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", default=DEFAULT_FONT)
    parser.add_argument("--out", default=os.path.join(REPO, "assets", "gameui"))
    parser.add_argument("--sheets", default=os.path.join(REPO, "docs", "images"))
    args = parser.parse_args()
    if not os.path.isfile(args.font):
        sys.exit("make_tile_atlas: font not found: %s (apt-get install "
                 "fonts-noto-color-emoji)" % args.font)
    font = ImageFont.truetype(args.font, GLYPH_SIZE)

    frames = [("icon_%02d.png" % i, make_picture(font, *PICTURES[i]))
              for i in sorted(PICTURES)]
    frames += [(name, make_background(style)) for name, style in STYLES.items()]

    sheet_w, pad = 512, 2
    placed, height = pack(frames, sheet_w, pad)
    sheet_h = 1
    while sheet_h < height:
        sheet_h *= 2
    sheet = Image.new("RGBA", (sheet_w, sheet_h), (0, 0, 0, 0))
    for name, img in frames:
        x, y, _, _ = placed[name]
        sheet.paste(img, (x, y))

    os.makedirs(args.out, exist_ok=True)
    sheet.save(os.path.join(args.out, "iconList.png"), optimize=True)
    atlas = {
        "format": "orchard-atlas-1",
        "texture": "iconList.png",
        "frames": {name: {"x": x, "y": y, "width": w, "height": h}
                   for name, (x, y, w, h) in placed.items()},
    }
    for name, (x, y, w, h) in placed.items():
        assert x >= 0 and y >= 0 and x + w <= sheet_w and y + h <= sheet_h, name
    # One frame a line keeps the file readable and its diffs small.
    lines = ['    "%s": %s' % (name, json.dumps(rect))
             for name, rect in sorted(atlas["frames"].items())]
    with open(os.path.join(args.out, "iconList.plist"), "w", encoding="utf-8") as out:
        out.write('{\n  "format": "%s",\n  "texture": "%s",\n  "frames": {\n%s\n  }\n}\n'
                  % (atlas["format"], atlas["texture"], ",\n".join(lines)))
    json.loads(open(os.path.join(args.out, "iconList.plist"), encoding="utf-8").read())
    print("make_tile_atlas: %d frames on a %dx%d sheet in %s" %
          (len(placed), sheet_w, sheet_h, args.out))
    import check_pictures
    if not check_pictures.check(args.out, args.sheets):
        sys.exit("make_tile_atlas: the pictures fail their check; see above")


if __name__ == "__main__":
    main()
