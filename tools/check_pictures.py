#!/usr/bin/env python3
"""Checks the tile pictures as players with a colour vision deficiency see them.

Simulates deuteranopia, protanopia and tritanopia on the 42 pictures of the tile atlas,
writes one sheet a kind of vision (docs/images/pictures-<kind>.png, every picture on a
free tile's face, numbered), and fails when two pictures that do not match could be
taken for each other without their colours: every such pair must differ in outline, or,
where outlines are alike, in the light and dark of the picture as that vision sees it.
It also fails when a member of a family (the apples, the grapes) is not the family's
fruit in the family's colour: members differ only in a small detail.

Needs Debian's python3-pil, python3-numpy and fonts-dejavu-core.
Run from anywhere:  python3 tools/check_pictures.py [--atlas DIR] [--out DIR] [--no-sheets]
make_tile_atlas.py runs it on every atlas it writes.
"""

import argparse
import itertools
import json
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LABEL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
PICTURE_IDS = range(1, 43)
# Pictures that match one another in the game; every other picture matches only itself.
FAMILIES = ((9, 37, 38, 42), (15, 39, 40, 41))

# Full-severity simulation matrices in linear RGB (Machado, Oliveira and Fernandes, 2009).
SIMULATIONS = {
    "deuteranopia": ((0.367322, 0.860646, -0.227968),
                     (0.280085, 0.672501, 0.047413),
                     (-0.011820, 0.042940, 0.968881)),
    "protanopia": ((0.152286, 1.052583, -0.204868),
                   (0.114503, 0.786281, 0.099216),
                   (-0.003882, -0.048116, 1.051998)),
    "tritanopia": ((1.255528, -0.076749, -0.178779),
                   (-0.078411, 0.930809, 0.147602),
                   (0.004733, 0.691367, 0.303900)),
}

# Two outlines overlapping more than this (intersection over union) are alike...
OUTLINE_ALIKE = 0.80
# ...and then the pictures must differ by at least this much in mean absolute lightness
# (0..1) over the shared outline, as the simulated vision sees them.
LIGHTNESS_APART = 0.10
# A family member's mean colour lies this close (0..255 per channel, Euclidean) to the
# first member's.
FAMILY_COLOUR_NEAR = 24.0


def to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def to_srgb(c):
    c = np.clip(c, 0.0, 1.0)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * c ** (1 / 2.4) - 0.055)


def simulate(rgba, kind):
    """The picture (H x W x 4, 0..255) as seen with the given deficiency."""
    rgb = to_linear(rgba[..., :3] / 255.0)
    seen = to_srgb(rgb @ np.array(SIMULATIONS[kind]).T)
    return np.concatenate([seen * 255.0, rgba[..., 3:]], axis=-1)


def lightness(rgba):
    rgb = to_linear(rgba[..., :3] / 255.0)
    return rgb @ np.array((0.2126, 0.7152, 0.0722))


def matching(a, b):
    return a == b or any(a in f and b in f for f in FAMILIES)


def load_pictures(atlas_dir):
    with open(os.path.join(atlas_dir, "iconList.plist"), encoding="utf-8") as f:
        table = json.load(f)
    sheet = Image.open(os.path.join(atlas_dir, table["texture"])).convert("RGBA")
    pictures = {}
    for i in PICTURE_IDS:
        name = "icon_%02d.png" % i
        if name not in table["frames"]:
            sys.exit("check_pictures: the atlas has no %s" % name)
        r = table["frames"][name]
        pictures[i] = np.asarray(
            sheet.crop((r["x"], r["y"], r["x"] + r["width"], r["y"] + r["height"])),
            dtype=np.float64)
    return pictures


def confusable_pairs(pictures, kind):
    """Pairs of pictures that do not match and that this vision could mistake."""
    outlines = {i: p[..., 3] > 128 for i, p in pictures.items()}
    light = {i: lightness(simulate(p, kind)) for i, p in pictures.items()}
    found = []
    for a, b in itertools.combinations(sorted(pictures), 2):
        if matching(a, b):
            continue
        both = outlines[a] & outlines[b]
        overlap = both.sum() / max(1, (outlines[a] | outlines[b]).sum())
        if overlap <= OUTLINE_ALIKE:
            continue
        apart = np.abs(light[a] - light[b])[both].mean()
        if apart < LIGHTNESS_APART:
            found.append((a, b, overlap, apart))
    return found


def family_strays(pictures):
    """Family members whose colour is not the family's, with how far off they are."""
    def mean_colour(p):
        opaque = p[..., 3] > 128
        return p[..., :3][opaque].mean(axis=0)

    found = []
    for family in FAMILIES:
        base = mean_colour(pictures[family[0]])
        for member in family[1:]:
            off = float(np.linalg.norm(mean_colour(pictures[member]) - base))
            if off > FAMILY_COLOUR_NEAR:
                found.append((family[0], member, off))
    return found


def face_colour():
    return (252, 246, 228, 255)


def write_sheet(pictures, kind, path):
    cell, cols = 84, 7
    rows = (len(pictures) + cols - 1) // cols
    title_h = 40
    sheet = Image.new("RGBA", (cols * cell, rows * cell + title_h), (236, 226, 200, 255))
    d = ImageDraw.Draw(sheet)
    font = ImageFont.truetype(LABEL_FONT, 14)
    d.text((10, 10), "Tile pictures as seen with %s" % kind, font=font, fill=(60, 40, 20, 255))
    for k, i in enumerate(sorted(pictures)):
        x, y = (k % cols) * cell, (k // cols) * cell + title_h
        d.rounded_rectangle((x + 4, y + 4, x + cell - 4, y + cell - 4), radius=9,
                            fill=face_colour(), outline=(178, 140, 78, 255))
        seen = simulate(pictures[i], kind)
        im = Image.fromarray(np.clip(seen, 0, 255).astype(np.uint8), "RGBA")
        sheet.alpha_composite(im, (x + (cell - im.width) // 2, y + (cell - im.height) // 2 - 4))
        d.text((x + 8, y + cell - 22), str(i), font=font, fill=(110, 90, 60, 255))
    # the sheet itself as that vision sees it, so its frame reads the same too
    out = simulate(np.asarray(sheet, dtype=np.float64), kind)
    Image.fromarray(np.clip(out, 0, 255).astype(np.uint8), "RGBA").convert("RGB").save(
        path, optimize=True)


def check(atlas_dir, sheets_dir=None):
    """Prints every fault found and writes the sheets (unless sheets_dir is None); true
    when there is no fault."""
    pictures = load_pictures(atlas_dir)
    ok = True
    for base, member, off in family_strays(pictures):
        ok = False
        print("check_pictures: picture %d matches %d but its colour is %.0f away from it"
              % (member, base, off))
    for kind in SIMULATIONS:
        for a, b, overlap, apart in confusable_pairs(pictures, kind):
            ok = False
            print("check_pictures: with %s, pictures %d and %d share %.0f%% of their outline "
                  "and differ by only %.2f in lightness" % (kind, a, b, overlap * 100, apart))
        if sheets_dir is not None:
            os.makedirs(sheets_dir, exist_ok=True)
            write_sheet(pictures, kind, os.path.join(sheets_dir, "pictures-%s.png" % kind))
    if ok:
        print("check_pictures: each family is one fruit in one colour, and every two "
              "pictures that do not match differ in shape under %s" % ", ".join(SIMULATIONS))
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--atlas", default=os.path.join(REPO, "assets", "gameui"))
    parser.add_argument("--out", default=os.path.join(REPO, "docs", "images"))
    parser.add_argument("--no-sheets", action="store_true")
    args = parser.parse_args()
    if not check(args.atlas, None if args.no_sheets else args.out):
        sys.exit(1)


if __name__ == "__main__":
    main()
