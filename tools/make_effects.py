#!/usr/bin/env python3
"""Draws the effect pictures and writes the skeletal animations and particle files.

Writes into assets/effect/ (the "effect" search folder):
  effect_sheet.png, effect_sheet.plist   the pictures the animations use (atlas, JSON in
                                         our "orchard-atlas-1" format)
  xuanzhong_1.ExportJson                 selection sparkle, movement "chumo"
  duipeng.ExportJson                     burst where a removed pair meets, "Animation1"
  xiaochutexiao.ExportJson               shards of a removed tile, "Animation1"
  commb.ExportJson                       combo text burst, "Animation1"
  chongzhiyanzheng.ExportJson            purchase wait overlay, "chongzhi_zw" (Chinese
                                         text) and "chongzhi_yw" (English text)
  jiesuan_xingxing.plist, .png           star burst particles
The animation and particle formats are described in docs/formats.md.

Needs Debian's python3-pil, fonts-dejavu-core and fonts-noto-cjk.
Run from anywhere:  python3 tools/make_effects.py [--out DIR]
The output is committed; the build never runs this script.
"""

import argparse
import json
import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_SIMPLIFIED_FACE = 2  # the collection's Simplified Chinese face
SS = 4  # supersampling for shapes and text

SHEET = "effect_sheet"
FRAME_RATE = 60


# ---- Pictures ---------------------------------------------------------------------------


def field(size, function, color):
    """A picture whose alpha at each pixel is function(u, v), u and v in -1..1 (y down)."""
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    pixels = image.load()
    for y in range(h):
        v = (y + 0.5) / h * 2.0 - 1.0
        for x in range(w):
            u = (x + 0.5) / w * 2.0 - 1.0
            a = max(0.0, min(1.0, function(u, v)))
            if a > 0.0:
                r, g, b = color(u, v) if callable(color) else color
                pixels[x, y] = (r, g, b, int(round(a * 255)))
    return image


def glow(size, color):
    return field((size, size), lambda u, v: (1.0 - min(1.0, math.hypot(u, v))) ** 1.6, color)


def ring(size, color):
    def alpha(u, v):
        d = math.hypot(u, v)
        return math.exp(-(((d - 0.78) / 0.09) ** 2)) + 0.25 * math.exp(-(((d - 0.7) / 0.25) ** 2))

    return field((size, size), alpha, color)


def sparkle(size):
    def alpha(u, v):
        d = math.hypot(u, v)
        core = math.exp(-d * d * 18.0)
        arms = math.exp(-abs(u) * 28.0) * max(0.0, 1.0 - abs(v)) ** 1.5
        arms += math.exp(-abs(v) * 28.0) * max(0.0, 1.0 - abs(u)) ** 1.5
        return core + arms

    def color(u, v):
        warm = min(1.0, math.hypot(u, v) * 1.4)
        return (255, int(255 - 30 * warm), int(255 - 120 * warm))

    return field((size, size), alpha, color)


def ray(width, height):
    return field(
        (width, height),
        lambda u, v: math.exp(-((u * 2.6) ** 2)) * (1.0 - abs(v)) ** 0.8,
        lambda u, v: (255, 250, int(200 + 55 * (1.0 - abs(v)))),
    )


def star_points(cx, cy, outer, inner, points=5, turn=-90.0):
    result = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = math.radians(turn + i * 180.0 / points)
        result.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return result


def star(size, fill_top, fill_bottom, outline):
    big = size * SS
    shape = Image.new("L", (big, big), 0)
    ImageDraw.Draw(shape).polygon(star_points(big / 2, big / 2 + big * 0.03, big * 0.42, big * 0.19),
                                  fill=255)
    gradient = Image.new("RGBA", (big, big))
    draw = ImageDraw.Draw(gradient)
    for y in range(big):
        t = y / (big - 1)
        draw.line([(0, y), (big, y)],
                  fill=tuple(int(fill_top[i] + (fill_bottom[i] - fill_top[i]) * t) for i in range(3)) +
                  (255,))
    edge = shape.filter(ImageFilter.MaxFilter(2 * (SS // 2) + 1))
    halo = shape.filter(ImageFilter.GaussianBlur(big * 0.06))
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    image.paste(Image.new("RGBA", (big, big), outline[:3] + (150,)), (0, 0), halo)
    image.paste(Image.new("RGBA", (big, big), outline[:3] + (255,)), (0, 0), edge)
    image.paste(gradient, (0, 0), shape)
    return image.resize((size, size), Image.LANCZOS)


def shard(width, height, light, dark):
    big_w, big_h = width * SS, height * SS
    image = Image.new("RGBA", (big_w, big_h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    top, right, bottom, left = (big_w * 0.5, 0), (big_w, big_h * 0.45), (big_w * 0.5, big_h), (0, big_h * 0.55)
    centre = (big_w * 0.5, big_h * 0.5)
    draw.polygon([top, right, centre], fill=light + (255,))
    draw.polygon([right, bottom, centre], fill=dark + (255,))
    draw.polygon([bottom, left, centre], fill=tuple(int(c * 0.8) for c in dark) + (255,))
    draw.polygon([left, top, centre], fill=tuple(min(255, int(c * 1.1)) for c in light) + (255,))
    return image.resize((width, height), Image.LANCZOS)


def select_frame(width, height):
    """A glowing golden outline just outside a tile face, empty in the middle."""
    margin = 14
    big_w, big_h = (width + 2 * margin) * SS, (height + 2 * margin) * SS
    box = [(margin - 3) * SS, (margin - 3) * SS, big_w - (margin - 3) * SS, big_h - (margin - 3) * SS]
    outline = Image.new("L", (big_w, big_h), 0)
    ImageDraw.Draw(outline).rounded_rectangle(box, radius=14 * SS, outline=255, width=6 * SS)
    core = Image.new("L", (big_w, big_h), 0)
    ImageDraw.Draw(core).rounded_rectangle(box, radius=14 * SS, outline=255, width=2 * SS)
    halo = outline.filter(ImageFilter.GaussianBlur(6 * SS))
    image = Image.new("RGBA", (big_w, big_h), (0, 0, 0, 0))
    for _ in range(2):
        image.paste(Image.new("RGBA", (big_w, big_h), (255, 190, 40, 255)), (0, 0), halo)
    image.paste(Image.new("RGBA", (big_w, big_h), (255, 214, 80, 255)), (0, 0), outline)
    image.paste(Image.new("RGBA", (big_w, big_h), (255, 252, 225, 255)), (0, 0), core)
    return image.resize((width + 2 * margin, height + 2 * margin), Image.LANCZOS)


def text_picture(text, font_path, pixel_size, fill_top, fill_bottom, stroke, face=0, glow_color=None):
    font = ImageFont.truetype(font_path, pixel_size * SS, index=face)
    stroke_width = max(1, pixel_size * SS // 12)
    left, top, right, bottom = font.getbbox(text, stroke_width=stroke_width)
    pad = pixel_size * SS // 3
    w, h = right - left + 2 * pad, bottom - top + 2 * pad
    origin = (pad - left, pad - top)
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).text(origin, text, font=font, fill=255)
    outline = Image.new("L", (w, h), 0)
    ImageDraw.Draw(outline).text(origin, text, font=font, fill=255, stroke_width=stroke_width,
                                 stroke_fill=255)
    gradient = Image.new("RGBA", (w, h))
    draw = ImageDraw.Draw(gradient)
    for y in range(h):
        t = min(1.0, max(0.0, (y - pad) / max(1, h - 2 * pad)))
        draw.line([(0, y), (w, y)],
                  fill=tuple(int(fill_top[i] + (fill_bottom[i] - fill_top[i]) * t) for i in range(3)) +
                  (255,))
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    if glow_color is not None:
        halo = outline.filter(ImageFilter.GaussianBlur(pixel_size * SS / 8))
        image.paste(Image.new("RGBA", (w, h), glow_color + (170,)), (0, 0), halo)
    image.paste(Image.new("RGBA", (w, h), stroke + (255,)), (0, 0), outline)
    image.paste(gradient, (0, 0), mask)
    return image.resize((w // SS, h // SS), Image.LANCZOS)


def panel(width, height):
    big_w, big_h = width * SS, height * SS
    image = Image.new("RGBA", (big_w, big_h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle([0, 0, big_w - 1, big_h - 1], radius=28 * SS, fill=(24, 32, 44, 225),
                           outline=(255, 214, 110, 255), width=3 * SS)
    return image.resize((width, height), Image.LANCZOS)


def pictures():
    warm = (255, 226, 120)
    return {
        "fx_glow.png": glow(128, warm),
        "fx_glow_white.png": glow(96, (255, 255, 240)),
        "fx_ring.png": ring(128, (255, 236, 160)),
        "fx_spark.png": sparkle(48),
        "fx_star.png": star(40, (255, 246, 170), (255, 176, 30), (200, 90, 0)),
        "fx_dot.png": glow(24, (255, 255, 255)),
        "fx_ray.png": ray(16, 72),
        "fx_shard_gold.png": shard(18, 26, (255, 230, 120), (226, 150, 30)),
        "fx_shard_green.png": shard(16, 24, (170, 240, 120), (70, 170, 60)),
        "fx_select.png": select_frame(75, 97),
        "fx_combo.png": text_picture("COMBO!", LATIN_FONT, 56, (255, 246, 120), (255, 120, 20),
                                     (150, 30, 10), glow_color=(255, 170, 40)),
        "fx_verify_zh.png": text_picture("充值验证中…", CJK_FONT, 40, (255, 255, 255),
                                         (255, 226, 150), (60, 40, 20), face=CJK_SIMPLIFIED_FACE),
        "fx_verify_en.png": text_picture("Verifying purchase…", LATIN_FONT, 34, (255, 255, 255),
                                         (255, 226, 150), (60, 40, 20)),
        "fx_panel.png": panel(460, 240),
    }


def pack(images):
    """Shelf packing, tallest first; returns the sheet and name -> (x, y, w, h)."""
    width = 512
    order = sorted(images, key=lambda name: (-images[name].height, name))
    x = y = shelf = 0
    places = {}
    for name in order:
        w, h = images[name].size
        if w > width:
            raise ValueError(name + " is wider than the sheet")
        if x + w > width:
            x, y, shelf = 0, y + shelf + 1, 0
        places[name] = (x, y, w, h)
        x += w + 1
        shelf = max(shelf, h)
    height = y + shelf
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for name, (px, py, _, _) in places.items():
        sheet.paste(images[name], (px, py))
    return sheet, places


# ---- Animations -------------------------------------------------------------------------


def bone(name, parent=None, z=0, frame=None, **rest):
    result = {"name": name}
    if parent:
        result["parent"] = parent
    if z:
        result["z"] = z
    result.update({k: round(v, 3) if isinstance(v, float) else v for k, v in rest.items()
                   if k not in ("display_x", "display_y")})
    if frame:
        display = {"frame": frame}
        if rest.get("display_x"):
            display["x"] = rest["display_x"]
        if rest.get("display_y"):
            display["y"] = rest["display_y"]
        result["displays"] = [display]
        for k in ("display_x", "display_y"):
            result.pop(k, None)
    return result


def key(frame, easing=None, **values):
    result = {"frame": frame}
    for name, value in values.items():
        result[name] = round(value, 3) if isinstance(value, float) else value
    if easing:
        result["easing"] = easing
    return result


def armature_file(name, bones, movements):
    return {
        "format": "orchard-armature-1",
        "atlases": [SHEET + ".plist"],
        "armatures": [{"name": name, "frameRate": FRAME_RATE, "bones": bones,
                       "movements": movements}],
    }


def selection_sparkle():
    # Centred on a tile background; its face sits 3 right of and 5 above the centre.
    bones = [bone("frame", frame="fx_select.png", x=3, y=5),
             bone("shine", frame="fx_glow_white.png", x=3, y=5, z=-1, opacity=0, scaleX=0.9,
                  scaleY=1.15)]
    corners = [(-34, 50), (40, -40), (38, 52), (-32, -42)]
    for i, (x, y) in enumerate(corners):
        bones.append(bone("spark%d" % (i + 1), frame="fx_spark.png", x=x + 3, y=y + 5, z=2,
                          scaleX=0, scaleY=0))
    tracks = {
        "frame": [key(0, "sineInOut", scaleX=0.96, scaleY=0.96, opacity=210),
                  key(9, "sineInOut", scaleX=1.03, scaleY=1.03, opacity=255),
                  key(18, scaleX=0.96, scaleY=0.96, opacity=210)],
        "shine": [key(0, "sineOut", opacity=0), key(6, "sineIn", opacity=90), key(18, opacity=0)],
    }
    for i, start in enumerate((0, 3, 6, 8)):
        track = [key(start, "easeOut", scaleX=0.0, scaleY=0.0, rotation=0.0),
                 key(start + 5, "easeIn", scaleX=0.9, scaleY=0.9, rotation=45.0),
                 key(start + 10, scaleX=0.0, scaleY=0.0, rotation=90.0)]
        if start > 0:
            track.insert(0, key(0, "step", scaleX=0.0, scaleY=0.0))
        tracks["spark%d" % (i + 1)] = track
    return armature_file("xuanzhong_1", bones,
                         [{"name": "chumo", "duration": 18, "loop": True, "bones": tracks}])


def pair_burst():
    bones = [bone("flash", frame="fx_glow.png", z=1, scaleX=0.3, scaleY=0.3),
             bone("ring", frame="fx_ring.png", z=2, scaleX=0.2, scaleY=0.2),
             bone("rays", z=0)]
    tracks = {
        "flash": [key(0, "easeOut", scaleX=0.3, scaleY=0.3, opacity=255),
                  key(6, "easeIn", scaleX=1.3, scaleY=1.3, opacity=255),
                  key(22, scaleX=1.6, scaleY=1.6, opacity=0)],
        "ring": [key(0, "easeOut", scaleX=0.2, scaleY=0.2, opacity=255),
                 key(20, scaleX=1.9, scaleY=1.9, opacity=0)],
        "rays": [key(0, rotation=0.0), key(30, rotation=40.0)],
    }
    for i in range(8):
        name = "ray%d" % (i + 1)
        bones.append(bone(name, parent="rays", frame="fx_ray.png", display_y=42,
                          rotation=float(i * 45 + (10 if i % 2 else 0)), scaleY=0.2))
        length = 1.2 if i % 2 == 0 else 0.8
        tracks[name] = [key(0, "easeOut", scaleX=1.0, scaleY=0.2, opacity=255),
                        key(8, "easeIn", scaleX=1.0, scaleY=length, opacity=255),
                        key(24, scaleX=0.4, scaleY=0.3, opacity=0)]
    for i in range(6):
        name = "spark%d" % (i + 1)
        angle = math.radians(i * 60 + 30)
        distance = 95 if i % 2 == 0 else 70
        bones.append(bone(name, frame="fx_spark.png" if i % 2 == 0 else "fx_star.png", z=3,
                          scaleX=0.2, scaleY=0.2))
        tracks[name] = [key(0, "easeOut", x=0.0, y=0.0, scaleX=0.3, scaleY=0.3, opacity=255,
                            rotation=0.0),
                        key(24, x=distance * math.cos(angle), y=distance * math.sin(angle),
                            scaleX=0.8, scaleY=0.8, opacity=0, rotation=180.0)]
    return armature_file("duipeng", bones,
                         [{"name": "Animation1", "duration": 30, "loop": False, "bones": tracks}])


def tile_shards():
    bones = [bone("glow", frame="fx_glow.png", scaleX=0.4, scaleY=0.4)]
    tracks = {"glow": [key(0, "easeOut", scaleX=0.4, scaleY=0.4, opacity=230),
                       key(16, scaleX=1.1, scaleY=1.1, opacity=0)]}
    for i in range(10):
        name = "shard%d" % (i + 1)
        angle = math.radians(i * 36 + 12)
        distance = 80 + (i % 3) * 18
        bones.append(bone(name, frame="fx_shard_gold.png" if i % 2 == 0 else "fx_shard_green.png",
                          z=1))
        fall = -30.0 - (i % 4) * 8
        tracks[name] = [key(0, "easeOut", x=0.0, y=0.0, rotation=float(i * 36), opacity=255),
                        key(14, "easeIn", x=distance * math.cos(angle) * 0.8,
                            y=distance * math.sin(angle) * 0.8, rotation=float(i * 36 + 200),
                            opacity=255),
                        key(24, x=distance * math.cos(angle), y=distance * math.sin(angle) + fall,
                            rotation=float(i * 36 + 320), opacity=0)]
    return armature_file("xiaochutexiao", bones,
                         [{"name": "Animation1", "duration": 24, "loop": False, "bones": tracks}])


def combo_burst():
    bones = [bone("back", frame="fx_glow.png", z=-1, scaleX=2.4, scaleY=0.9, opacity=0),
             bone("text", frame="fx_combo.png", z=1, scaleX=0, scaleY=0),
             bone("left", frame="fx_star.png", x=-140, y=10, z=2, scaleX=0, scaleY=0),
             bone("right", frame="fx_star.png", x=140, y=-6, z=2, scaleX=0, scaleY=0)]
    tracks = {
        "back": [key(0, "easeOut", opacity=0, scaleX=1.2), key(8, opacity=190, scaleX=2.4),
                 key(34, "easeIn", opacity=150, scaleX=2.4), key(50, opacity=0, scaleX=2.6)],
        "text": [key(0, "easeOut", scaleX=0.0, scaleY=0.0, y=0.0, opacity=255),
                 key(8, "sineInOut", scaleX=1.35, scaleY=1.35),
                 key(14, scaleX=1.0, scaleY=1.0),
                 key(34, "easeIn", y=0.0, opacity=255),
                 key(50, y=60.0, opacity=0)],
    }
    for name, turn in (("left", -1.0), ("right", 1.0)):
        tracks[name] = [key(0, "step", scaleX=0.0, scaleY=0.0),
                        key(6, "easeOut", scaleX=0.0, scaleY=0.0, rotation=0.0, opacity=255),
                        key(16, "sineInOut", scaleX=1.0, scaleY=1.0, rotation=turn * 120.0),
                        key(36, "easeIn", scaleX=0.8, scaleY=0.8, rotation=turn * 300.0),
                        key(50, scaleX=0.2, scaleY=0.2, rotation=turn * 420.0, opacity=0)]
    return armature_file("commb", bones,
                         [{"name": "Animation1", "duration": 50, "loop": False, "bones": tracks}])


def purchase_wait():
    bones = [bone("panel", frame="fx_panel.png", z=-2),
             {"name": "text", "y": -48, "displays": [{"frame": "fx_verify_zh.png"},
                                                    {"frame": "fx_verify_en.png"}]},
             bone("spinner", y=34)]
    dots = 8
    for i in range(dots):
        angle = math.radians(90 - i * 360 / dots)
        bones.append(bone("dot%d" % (i + 1), parent="spinner", frame="fx_dot.png",
                          x=40 * math.cos(angle), y=40 * math.sin(angle),
                          opacity=float(255 - i * 26), scaleX=1.0 - i * 0.06,
                          scaleY=1.0 - i * 0.06))
    movements = []
    for name, display in (("chongzhi_zw", 0), ("chongzhi_yw", 1)):
        tracks = {
            "text": [key(0, "sineInOut", display=display, opacity=255),
                     key(28, "sineInOut", opacity=170), key(56, opacity=255)],
            # Eight steps of 45 degrees a turn, so the dots tick round like a clock.
            "spinner": [key(i * 7, "step", rotation=float(i * 45)) for i in range(8)] +
                       [key(56, rotation=360.0)],
        }
        movements.append({"name": name, "duration": 56, "loop": True, "bones": tracks})
    return armature_file("chongzhiyanzheng", bones, movements)


def star_particles():
    return {
        "format": "orchard-particles-1",
        "texture": "jiesuan_xingxing.png",
        "blend": "additive",
        "totalParticles": 28,
        "emissionRate": 280,
        "duration": 0.1,
        "life": 0.6,
        "lifeVariance": 0.2,
        "speed": 280,
        "speedVariance": 90,
        "angle": 90,
        "angleVariance": 180,
        "gravity": [0, -650],
        "startSize": 26,
        "startSizeVariance": 8,
        "endSize": 6,
        "endSizeVariance": 2,
        "startSpin": 0,
        "startSpinVariance": 45,
        "endSpin": 360,
        "endSpinVariance": 180,
        "startColor": [255, 236, 130, 255],
        "startColorVariance": [0, 20, 60, 0],
        "endColor": [255, 170, 60, 0],
        "positionVariance": [6, 6],
        "autoRemoveOnFinish": False,
    }


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(value, out, indent=1, ensure_ascii=False)
        out.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "assets", "effect"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    images = pictures()
    sheet, places = pack(images)
    sheet.save(os.path.join(args.out, SHEET + ".png"), optimize=True)
    write_json(os.path.join(args.out, SHEET + ".plist"), {
        "format": "orchard-atlas-1",
        "texture": SHEET + ".png",
        "frames": {name: {"x": x, "y": y, "width": w, "height": h}
                   for name, (x, y, w, h) in sorted(places.items())},
    })

    for name, data in (("xuanzhong_1", selection_sparkle()), ("duipeng", pair_burst()),
                       ("xiaochutexiao", tile_shards()), ("commb", combo_burst()),
                       ("chongzhiyanzheng", purchase_wait())):
        write_json(os.path.join(args.out, name + ".ExportJson"), data)

    star(32, (255, 255, 255), (255, 236, 190), (255, 220, 150)).save(
        os.path.join(args.out, "jiesuan_xingxing.png"), optimize=True)
    write_json(os.path.join(args.out, "jiesuan_xingxing.plist"), star_particles())


if __name__ == "__main__":
    main()
