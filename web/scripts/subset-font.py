#!/usr/bin/env python3
"""Writes the page's one font: Noto Sans CJK SC cut down to the characters the game can
show (every character of the shipped content and of the game's sources, and printable
ASCII), so that Chinese and Latin text draw alike without fontconfig.

Usage: subset-font.py REPO OUT.otf
"""
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

COLLECTION = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
FAMILY = "Noto Sans CJK SC"
TEXT_SUFFIXES = {".json", ".csb", ".plist", ".ExportJson", ".txt", ".cpp", ".h", ".md"}


def characters(repo: pathlib.Path) -> str:
    chars = {chr(c) for c in range(0x20, 0x7F)}
    # The page's own words are in web/'s sources; its tests and their packages are not shown.
    paths = [p for folder in ("assets", "app", "screens", "game", "state", "desktop", "platform")
             for p in (repo / folder).rglob("*")] + list((repo / "web").glob("*"))
    for path in paths:
        if path.suffix in TEXT_SUFFIXES and path.is_file():
            text = path.read_text(encoding="utf-8", errors="ignore")
            chars.update(c for c in text if ord(c) >= 0x20)
    return "".join(sorted(chars))


def main() -> int:
    repo, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    fonts = TTCollection(COLLECTION).fonts
    index = next(i for i, font in enumerate(fonts)
                 if any(r.nameID == 1 and r.toUnicode() == FAMILY for r in font["name"].names))
    options = subset.Options()
    options.font_number = index
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    font = subset.load_font(COLLECTION, options, dontLoadGlyphNames=True)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=characters(repo))
    subsetter.subset(font)
    out.parent.mkdir(parents=True, exist_ok=True)
    subset.save_font(font, str(out), options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
