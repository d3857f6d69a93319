#!/usr/bin/env python3
"""Draws the share card "erweima.jpg" with a QR code of this game's store page.

The address is read from platform/BridgeSettings.h (kThisGameStorePage), so the code on
the card always leads where the game's own store link does. The code is made by Debian's
qrencode and, once the card is written as JPEG, read back with zbarimg (zbar-tools): a
card whose code does not scan to the address is an error, and nothing is kept.

Writes assets/game_en/erweima.jpg and assets/game_cn/erweima.jpg (480 x 704, the size the
share picture is composed at). tools/make_ui.py draws the same card when it rebuilds the
whole kit.

Needs what tools/make_ui.py needs, plus qrencode and zbar-tools.
Run from anywhere:  python3 tools/make_share_card.py [--out DIR]
The output is committed; the build never runs this script. Same output on every run.
"""

import argparse
import io
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_ui as ui  # noqa: E402

SETTINGS = os.path.join(ui.REPO, "platform", "BridgeSettings.h")
CARD_W, CARD_H = 480, 704
SCORE_Y = CARD_H - 665  # the score is drawn over (240, 665) from the bottom
QUIET_MODULES = 4  # the blank border readers need around a code
CODE_SIDE = 250  # the most the code may take, quiet zone included
CODE_CENTRE_Y = 400
JPEG_QUALITY = 92  # the code's edges stay crisp enough for any reader


def store_page():
    with open(SETTINGS, encoding="utf-8") as f:
        found = re.search(r'kThisGameStorePage\s*=\s*"([^"]+)"', f.read())
    if not found:
        sys.exit("%s: no kThisGameStorePage setting" % SETTINGS)
    return found.group(1)


def qr_modules(text):
    """The code as a picture of one pixel per module, without its quiet zone."""
    made = subprocess.run(["qrencode", "-t", "PNG", "-l", "M", "-s", "1", "-m", "0", "-o", "-",
                           text], check=True, capture_output=True)
    return Image.open(io.BytesIO(made.stdout)).convert("RGBA").convert("L")


def code_picture(text):
    """Black modules on white, whole pixels per module, with the quiet zone."""
    modules = qr_modules(text)
    count = modules.width + 2 * QUIET_MODULES
    scale = CODE_SIDE // count
    if scale < 3:
        sys.exit("the store address is too long for a readable code on the card")
    im = Image.new("RGBA", (count * scale, count * scale), ui.WHITE + (255,))
    code = modules.resize((modules.width * scale, modules.height * scale), Image.NEAREST)
    im.paste(code.convert("RGBA"), (QUIET_MODULES * scale, QUIET_MODULES * scale))
    return im


def share_card(lang, url=None):
    url = url or store_page()
    im = ui.gradient(CARD_W, CARD_H, (250, 244, 220), (200, 230, 160)).convert("RGBA")
    plaque = ui.supersampled(360, 76, lambda d, s, _: (
        ui.rrect(d, s, (0, 0, 360, 76), 30, ui.WOOD_DARK + (255,)),
        ui.rrect(d, s, (4, 4, 356, 70), 26, ui.WOOD + (255,))))
    ui.paste_centre(im, plaque, CARD_W / 2, SCORE_Y)
    title = ui.text_image(ui.words("Orchard Tiles", "果园连连看")[lang], lang, 52, ui.CREAM,
                          ui.GREEN_DARK, 5, max_width=420)
    ui.paste_centre(im, ui.shadowed(title, 3, (0, 4), 110, 8), CARD_W / 2, 140)

    code = code_picture(url)
    frame_side = code.width + 16
    frame = ui.supersampled(frame_side, frame_side, lambda d, s, _: (
        ui.rrect(d, s, (0, 0, frame_side, frame_side), 14, ui.GREEN_DARK + (255,)),
        ui.rrect(d, s, (5, 5, frame_side - 5, frame_side - 5), 10, ui.WHITE + (255,))))
    ui.paste_centre(im, ui.shadowed(frame, 4, (0, 4), 90, 8), CARD_W / 2, CODE_CENTRE_Y)
    # Pasted, not blended: every module keeps its exact black and white.
    im.paste(code, (int(CARD_W / 2 - code.width / 2), int(CODE_CENTRE_Y - code.height / 2)))

    fruit = ("\U0001F34E", "\U0001F347", "\U0001F350", "\U0001F353")
    side = (CARD_W - frame_side) / 4
    for i, pic in enumerate(fruit):
        x = side if i % 2 == 0 else CARD_W - side
        y = CODE_CENTRE_Y - 68 + (i // 2) * 136
        tile = ui.tile_face(78, 98, pic=pic)
        ui.paste_centre(im, ui.shadowed(tile, 4, (0, 4), 90, 8), x, y)

    scan = ui.text_image(ui.words("Scan to get the game", "扫码下载游戏")[lang], lang, 30,
                         ui.GREEN_DARK, max_width=440)
    ui.paste_centre(im, scan, CARD_W / 2, CODE_CENTRE_Y + frame_side / 2 + 44)
    cap = ui.text_image(ui.words("Come and play with me!", "快来和我一起玩！")[lang], lang, 28,
                        ui.BROWN_TEXT, max_width=440)
    ui.paste_centre(im, cap, CARD_W / 2, 668)
    return im.convert("RGB")


def scanned(path):
    """What zbarimg reads from the picture's QR codes, one text per code."""
    read = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", path],
                          capture_output=True, text=True)
    return read.stdout.splitlines() if read.returncode == 0 else []


def write_cards(root):
    """Draws both cards, checks that their codes scan, then writes them under root."""
    url = store_page()
    cards = {lang: share_card(lang, url) for lang in ui.LANGS}
    with tempfile.TemporaryDirectory() as scratch:
        for lang, im in cards.items():
            trial = os.path.join(scratch, lang + ".jpg")
            im.save(trial, "JPEG", quality=JPEG_QUALITY)
            if scanned(trial) != [url]:
                sys.exit("the %s card's code does not scan to %s" % (lang, url))
    written = []
    for lang, im in cards.items():
        path = os.path.join(root, "game_" + lang, "erweima.jpg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        im.save(path, "JPEG", quality=JPEG_QUALITY)
        written.append(path)
    return url, written


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ui.REPO, "assets"),
                        help="asset root to write into (default: the repo's assets/)")
    args = parser.parse_args()
    url, written = write_cards(args.out)
    for path in written:
        print("wrote %s (code: %s)" % (path, url))


if __name__ == "__main__":
    main()
