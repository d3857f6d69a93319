#!/usr/bin/env python3
"""Builds the board layouts and the level catalogue of game mode 1.

Writes assets/data/llk_mode1.txt (the catalogue: {"leveldata": [[layout, ...], ...]})
and one assets/data/<layout>.json per board layout, then checks every layout against
the board rules the game relies on (sizes, counts, tiles inside the screen, no tile
resting on nothing) and fails loudly if one is broken. A board whose stage would too
often start with no pair even after the game's re-deals gets its top layer laid out
anew with more tiles free (see "Deals" below).

Layout names read <columns>x<rows>_<layers>_<serial>, where <layers> is the file's "z"
and 0 stands for a layout without "z" (one layer of codes played as three identical
layers).

Only the standard library is needed; --preview DIR also draws every layout onto a
720 x 1280 screen as PNG files, which needs python3-pil and the tile atlas made by
make_tile_atlas.py. Run from anywhere:  python3 tools/make_levels.py [--out DIR]
The output is committed; the build never runs this script.
"""

import argparse
import json
import math
import os
import random
import re
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

LEVELS = 120
LEVELS_PER_PAGE = 20
MAX_COLS, MAX_LAYERS, MAX_ROWS, MAX_CELL_ROWS = 15, 9, 24, 100
MAX_TILES = 200

# Names the game treats specially (wider tiles, simple drawing order); they must exist.
NAMED = ["7x6_0_25", "7x6_0_26", "9x8_0_1", "9x8_0_2", "9x8_9_1", "9x8_9_4", "7x6_9_3",
         "9x8_0_4"]
WIDE_TILE_NAMES = {"7x6_0_25", "7x6_0_26", "9x8_0_1", "9x8_0_2", "9x8_9_1", "9x8_9_4"}
NAME_RE = re.compile(r"^(\d+)x(\d+)_(\d+)_(\d+)$")

# ---------------------------------------------------------------------------------
# Tiles in half-cell units. A tile is (hx, hy): the lower-left quarter cell of its
# 2 x 2 quarter-cell footprint. Even hx and hy is a tile on the grid (code 1); odd hx
# is shifted half a column (code 3 from the cell to its left, or 2 from the cell to its
# right), odd hy half a row (5 from the cell below, or 4 from the cell above). Both odd
# cannot be written as a code.
# ---------------------------------------------------------------------------------

ART_CODES = {"#": 1, "<": 2, ">": 3, "v": 4, "^": 5}


def footprint(t):
    hx, hy = t
    return [(hx, hy), (hx + 1, hy), (hx, hy + 1), (hx + 1, hy + 1)]


def cell_to_half(k, r, code):
    return {1: (2 * k, 2 * r), 2: (2 * k - 1, 2 * r), 3: (2 * k + 1, 2 * r),
            4: (2 * k, 2 * r - 1), 5: (2 * k, 2 * r + 1)}[code]


def parse_art(lines):
    """One layer drawn as text, top row first (the screen's row 0 is at the bottom)."""
    tiles = set()
    rows = len(lines)
    for i, line in enumerate(lines):
        r = rows - 1 - i
        for k, ch in enumerate(line):
            if ch in ART_CODES:
                tiles.add(cell_to_half(k, r, ART_CODES[ch]))
            elif ch not in ". ":
                raise ValueError("unknown art character %r" % ch)
    return tiles


def cells(mask):
    """A set of (column, row) cells on the grid as tiles."""
    return {(2 * k, 2 * r) for k, r in mask}


# Stacking steps: each makes the next layer up from the one below.

def op_erode(layer):
    return {t for t in layer if all((t[0] + dx, t[1] + dy) in layer
                                    for dx, dy in ((2, 0), (-2, 0), (0, 2), (0, -2)))}


def op_erode_x(layer):
    return {t for t in layer if (t[0] - 2, t[1]) in layer and (t[0] + 2, t[1]) in layer}


def op_erode_y(layer):
    return {t for t in layer if (t[0], t[1] - 2) in layer and (t[0], t[1] + 2) in layer}


def op_brick_x(layer):
    """A tile over every two side-by-side tiles: the next layer sits half a column off."""
    return {(hx + 1, hy) for hx, hy in layer if (hx + 2, hy) in layer}


def op_brick_y(layer):
    return {(hx, hy + 1) for hx, hy in layer if (hx, hy + 2) in layer}


def op_copy(layer):
    return set(layer)


def op_checker(layer):
    return {t for t in layer if (t[0] // 2 + t[1] // 2) % 2 == 0}


OPS = {"E": op_erode, "H": op_erode_x, "V": op_erode_y, "X": op_brick_x, "Y": op_brick_y,
       "C": op_copy, "K": op_checker}


def stack(base, ops, masks=None):
    """Layers from a base layer and a string of stacking steps. A digit after a step
    repeats it; "M<i>" keeps, of the layer below, the tiles inside masks[i]."""
    layers = [set(base)]
    i = 0
    while i < len(ops):
        ch = ops[i]
        i += 1
        if ch == "M":
            j = int(ops[i])
            i += 1
            layers.append({t for t in layers[-1] if t in masks[j]})
        else:
            n = 1
            if i < len(ops) and ops[i].isdigit():
                n = int(ops[i])
                i += 1
            for _ in range(n):
                layers.append(OPS[ch](layers[-1]))
        if not layers[-1]:
            raise ValueError("stacking step %r leaves an empty layer" % ch)
    return layers


# ---------------------------------------------------------------------------------
# Shapes on the grid. Each returns a set of (column, row) cells of a cols x rows grid;
# they are symmetric about the vertical axis (and most about the horizontal one).
# ---------------------------------------------------------------------------------

def grid(cols, rows):
    return [(k, r) for r in range(rows) for k in range(cols)]


def centred(cols, rows):
    return (cols - 1) / 2.0, (rows - 1) / 2.0


def shape_rect(cols, rows):
    return set(grid(cols, rows))


def shape_diamond(cols, rows, fill=1.0):
    cx, cy = centred(cols, rows)
    ax, ay = cols / 2.0, rows / 2.0
    return {(k, r) for k, r in grid(cols, rows)
            if abs(k - cx) / ax + abs(r - cy) / ay <= fill + 1e-9}


def shape_ellipse(cols, rows, inner=0.0, slack=0.12):
    cx, cy = centred(cols, rows)
    ax, ay = cols / 2.0, rows / 2.0
    out = set()
    for k, r in grid(cols, rows):
        d = ((k - cx) / ax) ** 2 + ((r - cy) / ay) ** 2
        if d <= 1.0 + slack and d >= inner:
            out.add((k, r))
    return out


def shape_frame(cols, rows, width=1):
    return {(k, r) for k, r in grid(cols, rows)
            if k < width or r < width or k >= cols - width or r >= rows - width}


def shape_cross(cols, rows, arm_w, arm_h=None):
    arm_h = arm_w if arm_h is None else arm_h
    x0, y0 = (cols - arm_w) // 2, (rows - arm_h) // 2
    return {(k, r) for k, r in grid(cols, rows)
            if x0 <= k < x0 + arm_w or y0 <= r < y0 + arm_h}


def shape_octagon(cols, rows, cut):
    return {(k, r) for k, r in grid(cols, rows)
            if min(k, cols - 1 - k) + min(r, rows - 1 - r) >= cut}


def shape_hourglass(cols, rows):
    cx, cy = centred(cols, rows)
    return {(k, r) for k, r in grid(cols, rows)
            if abs(k - cx) <= 0.5 + abs(r - cy) * (cols - 1) / max(1.0, rows - 1)}


def honeycomb(widths, shift_first=False):
    """Rows of tiles, top row first, each row centred; rows alternate between on the
    grid and half a column off, so the figure packs like a honeycomb. widths[i] is the
    number of tiles in row i; rows of the other parity than the widest should differ by
    one tile from their neighbours."""
    rows = len(widths)
    widest = max(widths)
    tiles = set()
    for i, n in enumerate(widths):
        r = rows - 1 - i
        # A row's tiles start at half-column (widest - n), so they stay centred.
        start = widest - n
        for j in range(n):
            tiles.add((start + 2 * j, 2 * r))
    if shift_first:
        tiles = {(hx + 1, hy) for hx, hy in tiles}
    for hx, hy in tiles:
        if hx < 0:
            raise ValueError("honeycomb row wider than the widest")
    return tiles


# ---------------------------------------------------------------------------------
# Layouts: tiles turned into layout codes, and the file form.
# ---------------------------------------------------------------------------------

class Layout:
    """One stage board. `layers` holds, per layer, {(column, row): code}."""

    def __init__(self, layers, no_z=False, prefer_x=3, prefer_y=5, name=None, theme=""):
        if no_z and len(layers) != 1:
            raise ValueError("a layout without z has one layer of codes")
        layers = make_even([set(layer) for layer in layers if layer], 3 if no_z else 1)
        min_hx = min(hx for layer in layers for hx, _ in layer)
        min_hy = min(hy for layer in layers for _, hy in layer)
        # Move to the origin by whole cells only, so half shifts stay half shifts.
        dx, dy = min_hx - min_hx % 2, min_hy - min_hy % 2
        layers = [{(hx - dx, hy - dy) for hx, hy in layer} for layer in layers]
        max_hx = max(hx for layer in layers for hx, _ in layer)
        max_hy = max(hy for layer in layers for _, hy in layer)
        self.cols = max_hx // 2 + 1 + max_hx % 2
        self.rows = max_hy // 2 + 1 + max_hy % 2
        self.no_z = no_z
        self.prefer_x, self.prefer_y = prefer_x, prefer_y
        self.theme = theme
        self.name = name
        self.layers = [self._codes(layer, prefer_x, prefer_y) for layer in layers]

    def _codes(self, tiles, prefer_x, prefer_y):
        codes = {}
        for hx, hy in sorted(tiles):
            if hx % 2 and hy % 2:
                raise ValueError("a tile cannot be off the grid both ways: %r" % ((hx, hy),))
            if hx % 2 == 0 and hy % 2 == 0:
                options = [((hx // 2, hy // 2), 1)]
            elif hx % 2:
                right, left = (((hx - 1) // 2, hy // 2), 3), (((hx + 1) // 2, hy // 2), 2)
                options = [right, left] if prefer_x == 3 else [left, right]
            else:
                up, down = ((hx // 2, (hy - 1) // 2), 5), ((hx // 2, (hy + 1) // 2), 4)
                options = [up, down] if prefer_y == 5 else [down, up]
            for cell, code in options:
                if cell not in codes:
                    codes[cell] = code
                    break
            else:
                raise ValueError("no free cell for the tile at %r" % ((hx, hy),))
        return codes

    @property
    def z(self):
        return 0 if self.no_z else len(self.layers)

    def tile_count(self):
        n = sum(len(layer) for layer in self.layers)
        return 3 * n if self.no_z else n

    def played_layers(self):
        """Layers as the game builds them: three copies of a layout without z."""
        return self.layers * 3 if self.no_z else self.layers

    def codes_used(self):
        return sorted({c for layer in self.layers for c in layer.values()})

    def size_name(self):
        return "%dx%d_%d" % (self.cols, self.rows, self.z)

    def to_json(self):
        rows = []
        for layer in self.layers:
            for r in range(self.rows):
                rows.append([layer.get((k, r), 0) for k in range(self.cols)])
        size = {"x": self.cols, "y": self.rows}
        if not self.no_z:
            size["z"] = len(self.layers)
        return {"mapSize": size, "mapdata": rows, "xGravityLine": 0, "yGravityLine": 0}


def make_even(layers, copies):
    """An odd tile count loses the top layer's most central tile (the figures are
    symmetric, so that tile sits on the axis and the figure stays symmetric)."""
    if sum(len(layer) for layer in layers) * copies % 2 == 0:
        return layers
    all_tiles = [t for layer in layers for t in layer]
    cx = (min(t[0] for t in all_tiles) + max(t[0] for t in all_tiles)) / 2.0
    cy = (min(t[1] for t in all_tiles) + max(t[1] for t in all_tiles)) / 2.0
    top = layers[-1]
    drop = min(sorted(top), key=lambda t: (abs(t[0] - cx), abs(t[1] - cy)))
    top.discard(drop)
    return layers if top else layers[:-1]


def dump_layout(doc):
    """JSON with one board row per line, so the files read as pictures in a diff."""
    size = ", ".join('"%s": %d' % (k, doc["mapSize"][k]) for k in ("x", "y", "z")
                     if k in doc["mapSize"])
    rows = ",\n    ".join("[" + ", ".join(str(c) for c in row) + "]"
                          for row in doc["mapdata"])
    return ('{\n  "mapSize": {%s},\n  "xGravityLine": %d,\n  "yGravityLine": %d,\n'
            '  "mapdata": [\n    %s\n  ]\n}\n' % (size, doc["xGravityLine"],
                                                 doc["yGravityLine"], rows))


# ---------------------------------------------------------------------------------
# Checks, made on the file form exactly as the game reads it.
# ---------------------------------------------------------------------------------

FOOT = {1: ((0, 1), (0, 1)), 2: ((0, 1), (-1, 0)), 3: ((0, 1), (1, 2)),
        4: ((-1, 0), (0, 1)), 5: ((1, 2), (0, 1))}  # (sub-rows, sub-columns) from (2r, 2k)

# Screens the boards must fit: (width, height, tall) in design units. 720 wide on
# phones (fixed width on tall ones), wider on tablets where the height is fixed.
SCREENS = [(720, 1280, False), (720, 1560, True), (720, 1440, True), (853, 1280, False),
           (960, 1280, False)]
SIDE_MARGIN = 6  # design units kept clear at the left and right screen edges


class LayoutError(Exception):
    pass


def read_board(doc, name):
    """Cols, rows, played layers ([{(k, r): code}]), m and the tile count, as the game
    derives them from a layout file, after checking the counts and limits."""
    def fail(msg):
        raise LayoutError("%s.json: %s" % (name, msg))

    size = doc.get("mapSize")
    if not isinstance(size, dict):
        fail("no mapSize")
    cols, rows, z = size.get("x", 0), size.get("y", 0), size.get("z", 0)
    if not 1 <= cols <= MAX_COLS:
        fail("x = %r, must be 1..%d" % (cols, MAX_COLS))
    if not 1 <= rows <= MAX_ROWS:
        fail("y = %r, must be 1..%d" % (rows, MAX_ROWS))
    if "z" in size and not 1 <= z <= MAX_LAYERS:
        fail("z = %r, must be 1..%d or absent" % (z, MAX_LAYERS))
    layers = z if z else 3
    if layers * rows > MAX_CELL_ROWS:
        fail("%d layers of %d rows exceed %d rows" % (layers, rows, MAX_CELL_ROWS))
    data = doc.get("mapdata")
    want_rows = z * rows if z else rows
    if not isinstance(data, list) or len(data) != want_rows:
        fail("mapdata has %s rows, needs %d" % (len(data) if isinstance(data, list) else
                                                "no", want_rows))
    for j, row in enumerate(data):
        if not isinstance(row, list) or len(row) != cols:
            fail("mapdata row %d does not hold exactly %d codes" % (j, cols))
        for c in row:
            if c not in (0, 1, 2, 3, 4, 5):
                fail("mapdata row %d has code %r; only 0..5 are used" % (j, c))
    file_layers = []
    for l in range(z if z else 1):
        file_layers.append({(k, r): data[l * rows + r][k] for r in range(rows)
                            for k in range(cols) if data[l * rows + r][k]})
    played = file_layers if z else file_layers * 3
    if z:
        m = 1
        for j, row in enumerate(data):
            if row[cols - 1]:
                m = j // rows + 1
    else:
        m = 3
    count = sum(len(layer) for layer in played)
    return cols, rows, played, m, count


def check_board(doc, name):
    """Every rule a shipped layout keeps; raises LayoutError naming the fault."""
    def fail(msg):
        raise LayoutError("%s.json: %s" % (name, msg))

    cols, rows, played, m, count = read_board(doc, name)
    if count == 0 or count % 2:
        fail("%d tiles; a board needs an even, non-zero number" % count)
    covered = []
    for l, layer in enumerate(played):
        quarters = set()
        for (k, r), code in layer.items():
            (r0, r1), (c0, c1) = FOOT[code]
            own = {(2 * r + dr, 2 * k + dc) for dr in (r0, r1) for dc in (c0, c1)}
            for sr, sc in own:
                if not (0 <= sr < 2 * rows and 0 <= sc < 2 * cols):
                    fail("layer %d: the tile at column %d, row %d (code %d) reaches "
                         "outside the grid" % (l, k, r, code))
            if own & quarters:
                fail("layer %d: the tile at column %d, row %d overlaps another tile of "
                     "its layer" % (l, k, r))
            if l > 0 and not own <= covered[l - 1]:
                fail("layer %d: the tile at column %d, row %d (code %d) does not rest "
                     "wholly on tiles of layer %d" % (l, k, r, code, l - 1))
            quarters |= own
        covered.append(quarters)
    for width, height, tall in SCREENS:
        scale, ox, oy, band_lo, band_hi = geometry(cols, rows, m, name, width, height, tall)
        for l, layer in enumerate(played):
            for (k, r), code in layer.items():
                x0, y0, x1, y1 = sprite_box(scale, ox, oy, l, k, r, code)
                if x0 < SIDE_MARGIN or x1 > width - SIDE_MARGIN or y0 < band_lo or \
                        y1 > band_hi:
                    fail("on a %dx%d%s screen the tile at layer %d, column %d, row %d "
                         "lies outside the board area" %
                         (width, height, " tall" if tall else "", l, k, r))
    return count


def geometry(cols, rows, m, name, width, height, tall):
    """Tile scale, board origin and the board band of the play screen."""
    max_scale, margin = (1.0, 76) if width > 850 else (1.3, 50)
    f = 1.05 if name in WIDE_TILE_NAMES else 1.2
    band = 960 if tall else 912
    a = band / 98.0 / rows
    b = (width - margin) / (76.0 * (1.0 if tall else f)) / cols
    scale = min(a, b, max_scale)
    ox = (width - 76 * scale * cols) * 0.5 - 3.5 * (m - 1)
    lift = 225 + (height * 0.5 - 640) - (20 if tall else 0)
    oy = (band - 98 * scale * rows) * 0.5 + lift
    return scale, ox, oy, lift, lift + band


def drawn_at(code, k, r):
    return {2: (k - 0.5, r), 3: (k + 0.5, r), 4: (k, r - 0.5), 5: (k, r + 0.5)}.get(
        code, (k, r))


BG_W, BG_H = 82, 108  # tile background sprite, see make_tile_atlas.py


def sprite_box(scale, ox, oy, l, k, r, code):
    px, py = drawn_at(code, k, r)
    cx = ox + 76 * scale * (px + 0.5) + 7 * l
    cy = oy + 98 * scale * (py + 0.5) + 7 * l
    hw, hh = BG_W * scale / 2, BG_H * scale / 2
    return cx - hw, cy - hh, cx + hw, cy + hh


def free_tiles(cols, rows, played):
    """The tiles free at the start, by the game's free-tile rule."""
    cover = [set() for _ in range(len(played) + 1)]
    for l, layer in enumerate(played):
        for (k, r), code in layer.items():
            (r0, r1), (c0, c1) = FOOT[code]
            cover[l] |= {(2 * r + dr, 2 * k + dc) for dr in (r0, r1) for dc in (c0, c1)}
    side = {1: ((0, -1), (1, -1), (0, 2), (1, 2)), 2: ((0, -2), (1, -2), (0, 1), (1, 1)),
            3: ((0, 0), (1, 0), (0, 3), (1, 3)), 4: ((-1, -1), (0, -1), (-1, 2), (0, 2)),
            5: ((1, -1), (2, -1), (1, 2), (2, 2))}
    above = {1: ((0, 0), (0, 1), (1, 0), (1, 1)), 2: ((0, -1), (0, 0), (1, -1), (1, 0)),
             3: ((0, 1), (0, 2), (1, 1), (1, 2)), 4: ((-1, 0), (0, 1)),
             5: ((1, 0), (2, 1))}
    free = set()
    for l, layer in enumerate(played):
        for (k, r), code in layer.items():
            if code == 2 and k == 0:
                free.add((l, k, r))
                continue
            q = [(2 * r + dr, 2 * k + dc) for dr, dc in side[code]]
            left_open = q[0] not in cover[l] and q[1] not in cover[l]
            right_open = q[2] not in cover[l] and q[3] not in cover[l]
            edge = (code == 1 and k == 0) or (code == 4 and r == 0)
            blocked = not edge and not left_open and not right_open
            is_covered = any((2 * r + dr, 2 * k + dc) in cover[l + 1]
                             for dr, dc in above[code])
            if not blocked and not is_covered:
                free.add((l, k, r))
    return free


# ---------------------------------------------------------------------------------
# Deals. The game deals a stage's pictures at random and, while no two free tiles show
# the same picture, deals them again, up to ten times; each deal is a fresh shuffle of
# the same pictures. A shuffle puts a uniformly random set of the N tiles on the F free
# places, so with c_i tiles of picture i it leaves no pair with chance
#     p = e_F(c) / C(N, F),
# e_F the elementary symmetric polynomial: one tile of each of F different pictures. A
# start is stuck with chance p^11, averaged over the picture sets the game draws.
# ---------------------------------------------------------------------------------

DEALS_AT_START = 11
MAX_STUCK_RATE = 1e-5  # the most the validator lets a stage start stuck (kMaxStuckRate)
# The generator keeps well below it, so that the validator's sampled estimate, with its
# margin for sampling error, never comes near the limit.
STUCK_RATE_GOAL = MAX_STUCK_RATE / 5
PICTURE_IDS = 36
RATE_SAMPLES = 2000  # picture sets drawn per estimate


def picture_kinds(tiles, level, extra):
    """How many pictures a stage deals, as GameBoard::chooseImgKinds picks it; extra is
    the game's random 0 or 1."""
    return max(1, min(PICTURE_IDS, math.ceil(tiles / 5) + extra + 3 + level // 100))


def picture_counts(tiles, kinds, rnd):
    """Tiles of each picture, as GameBoard::dealTilePool makes the pairs: the first pairs
    take every picture once, the rest a random one each."""
    counts = [0] * kinds
    for pair in range(tiles // 2):
        counts[pair if pair < kinds else rnd.randrange(kinds)] += 2
    return counts


def no_pair_chance(counts, free):
    if free <= 1:
        return 1.0
    e = [1] + [0] * free
    for c in counts:
        for j in range(free, 0, -1):
            e[j] += e[j - 1] * c
    return e[free] / math.comb(sum(counts), free)


_stuck_rates = {}


def stuck_rate(tiles, free, level):
    """Share of the starts of a stage (tiles in all, free of them free at the start,
    played at level) that still have no pair after the re-deals: the mean of p^11 over
    picture sets drawn as the game draws them, or 0 when a bound shows it negligible."""
    key = (tiles, free, level // 100)
    if key not in _stuck_rates:
        # e_F is largest when every picture is equally common, and the most kinds give
        # the fewest repeats: a quick bound that settles nearly every board.
        kinds = picture_kinds(tiles, level, 1)
        bound = min(1.0, math.comb(kinds, free) * (tiles / kinds) ** free /
                    math.comb(tiles, free)) if free > 1 else 1.0
        if bound ** DEALS_AT_START <= STUCK_RATE_GOAL / 1000:
            rate = 0.0
        else:
            rnd = random.Random(key[0] * 1000 + key[1] * 10 + key[2])
            total = 0.0
            for _ in range(RATE_SAMPLES):
                counts = picture_counts(tiles, picture_kinds(tiles, level, rnd.randrange(2)),
                                        rnd)
                total += no_pair_chance(counts, free) ** DEALS_AT_START
            rate = total / RATE_SAMPLES
        _stuck_rates[key] = rate
    return _stuck_rates[key]


def free_count(layout):
    return len(free_tiles(layout.cols, layout.rows, layout.played_layers()))


def layout_stuck_rate(layout, levels):
    """The worst stuck share over the levels that play a board."""
    free = free_count(layout)
    return max(stuck_rate(layout.tile_count(), free, level) for level in levels)


REPAIR_STEPS = 80


def repair_deals(layout, levels):
    """Lays the top layer out anew, on the layer below it as it was, until enough tiles
    are free at the start that a stage almost never starts stuck. A tabu search moving a
    mirror pair of tiles (or one tile on the axis) at a time; of the boards it visits it
    keeps the one with just as many free tiles as needed, so the stage gets no easier
    than it must, then the tidiest (the fewest rows and half offsets), then the one with
    the fewest tiles moved. The tile count, the grid and every layer but the top stay.
    Returns the number of tiles moved."""
    if layout.no_z or len(layout.layers) < 2:
        raise ValueError("%s: only the top layer of a stacked board is laid out anew" %
                         layout.name)
    halves = [{cell_to_half(k, r, code) for (k, r), code in layer.items()}
              for layer in layout.layers]
    tiles = layout.tile_count()
    needed = next((f for f in range(tiles + 1)
                   if max(stuck_rate(tiles, f, level) for level in levels) <=
                   STUCK_RATE_GOAL), None)
    axis = min(hx for hx, _ in halves[0]) + max(hx for hx, _ in halves[0])
    below = set().union(*(footprint(t) for t in halves[-2]))
    spots = {(hx, hy) for hx, hy in below
             if not (hx % 2 and hy % 2) and all(q in below for q in footprint((hx, hy)))}

    def orbit_of(tile, within):
        return frozenset(t for t in (tile, (axis - tile[0], tile[1])) if t in within)

    orbits = []
    for spot in sorted(spots):
        orbit = orbit_of(spot, spots)
        feet = [q for t in orbit for q in footprint(t)]
        if min(orbit) == spot and len(set(feet)) == len(feet):
            orbits.append(orbit)

    def codes_of(top):
        return [layout._codes(layer, layout.prefer_x, layout.prefer_y)
                for layer in halves[:-1] + [set(top)]]

    original = frozenset(halves[-1])

    def score(top):
        free = len(free_tiles(layout.cols, layout.rows, codes_of(top)))
        # Rows and offsets in use: fewer of them read as a tidy figure.
        untidy = len({hy for _, hy in top}) + len({(hx % 2, hy % 2) for hx, hy in top})
        return (max(0, needed - free), max(0, free - needed), untidy,
                len(top - original)), free

    state = original
    best = (score(state)[0], state)
    seen = {state}
    for _ in range(REPAIR_STEPS):
        candidates = []
        for tile in sorted(state):
            gone = orbit_of(tile, state)
            if min(gone) != tile:
                continue
            rest = state - gone
            taken = set().union(*(footprint(t) for t in rest))
            for orbit in orbits:
                if len(orbit) != len(gone) or orbit == gone:
                    continue
                if any(q in taken for t in orbit for q in footprint(t)):
                    continue
                top = rest | orbit
                if top in seen:
                    continue
                try:
                    key, _ = score(top)
                except ValueError:
                    continue  # no cell to write a tile in
                candidates.append((key, sorted(orbit), sorted(gone), top))
        if not candidates:
            break
        key, _, _, state = min(candidates, key=lambda c: c[:3])
        seen.add(state)
        if key < best[0]:
            best = (key, state)
    if needed is None or best[0][0] > 0:
        raise ValueError("%s: no layout of its top layer frees enough tiles" % layout.name)
    layout.layers = codes_of(best[1])
    check_board(layout.to_json(), layout.name)
    return best[0][3]


# ---------------------------------------------------------------------------------
# The boards.
# ---------------------------------------------------------------------------------

def art(text):
    return parse_art([line.strip() for line in text.strip().splitlines()])


def tower(base, ops, masks=None, **kw):
    return Layout(stack(base, ops, masks), **kw)


def no_z(tiles, **kw):
    return Layout([tiles], no_z=True, **kw)


# Figures drawn as text, top row first: "#" a tile on the grid, ">" "<" a tile half a
# column right or left of its cell, "^" "v" half a row up or down, "." nothing.
FIGURES_ART = {
    "heart": """
        .##..##.
        ########
        ########
        .######.
        ..####..
        ...##...""",
    "big heart": """
        .###..###.
        ##########
        ##########
        ##########
        .########.
        ..######..
        ...####...
        ....##....""",
    "tree": """
        ...####...
        ..######..
        .########.
        ##########
        ##########
        .########.
        ..######..
        ....##....
        ....##....""",
    "butterfly": """
        ###....###
        ####..####
        ##########
        .########.
        .########.
        ##########
        ####..####
        ###....###""",
    "arrow": """
        ...##...
        ..####..
        .######.
        ########
        ..####..
        ..####..
        ..####..""",
    "big arrow": """
        ....##....
        ...####...
        ..######..
        .########.
        ##########
        ...####...
        ...####...
        ...####...""",
    "star": """
        ....##....
        ...####...
        ##########
        .########.
        ..######..
        .########.
        ##########
        ...####...
        ....##....""",
    "crown": """
        #..##..#
        #..##..#
        ##.##.##
        ########
        ########""",
    "mushroom": """
        ..####..
        .######.
        ########
        ########
        ...##...
        ...##...
        ..####..""",
    "cat": """
        #......#
        ##....##
        ########
        #.####.#
        ########
        .######.
        ..####..""",
    "window": """
        #######
        #..#..#
        #######
        #..#..#
        #######""",
    "flower": """
        ..##..
        .####.
        ##..##
        ##..##
        .####.
        ..##..""",
    "trophy": """
        ########
        ########
        .######.
        ..####..
        ...##...
        ...##...
        .######.""",
    "house": """
        ...##...
        ..####..
        .######.
        ########
        .##..##.
        .##..##.
        .######.""",
    "letter h": """
        ##..##
        ##..##
        ######
        ######
        ##..##
        ##..##""",
    "arch": """
        ########
        ########
        ##....##
        ##....##
        ##....##""",
    "valley": """
        #......#
        ##....##
        ###..###
        ########""",
    "apple": """
        ...#..#...
        ....##....
        .###..###.
        ##########
        ##########
        ##########
        .########.
        ..######..""",
    "castle": """
        #.#....#.#
        ###....###
        ###.##.###
        ##########
        ##########
        ###.##.###
        ###.##.###""",
    "shield": """
        #########
        #########
        #########
        .#######.
        .#######.
        ..#####..
        ...###...
        ....#....""",
    "saltire": """
        ##.....##
        .##...##.
        ..##.##..
        ...###...
        ...###...
        ..##.##..
        .##...##.
        ##.....##""",
    "vase": """
        ..#####..
        ...###...
        ..#####..
        .#######.
        #########
        #########
        .#######.
        ..#####..""",
    "snowflake": """
        #...#...#
        .#..#..#.
        ..#.#.#..
        ...###...
        #########
        ...###...
        ..#.#.#..
        .#..#..#.
        #...#...#""",
    "owl": """
        ##.....##
        .#######.
        ##..#..##
        ##..#..##
        .#######.
        .#######.
        ..#####..
        ..#...#..""",
    "bowtie": """
        ##......##
        ####..####
        ##########
        ##########
        ####..####
        ##......##""",
    "temple": """
        ....##....
        ..######..
        ##########
        .#.#..#.#.
        .#.#..#.#.
        ##########""",
    "lantern": """
        ...##...
        .######.
        ########
        ##.##.##
        ##.##.##
        ########
        .######.
        ...##...""",
    "bridge": """
        ##########
        ##########
        ###....###
        ##......##
        ##......##""",
    "spade": """
        ....##....
        ...####...
        ..######..
        .########.
        ##########
        ##########
        .###..###.
        ....##....
        ..######..""",
    "pinwheel": """
        ###.....
        ###..###
        .##..###
        ...##...
        ...##...
        ###..##.
        ###..###
        .....###""",
    "big wall": """
        ##########
        >>>>>>>>>.
        ##########
        >>>>>>>>>.
        ##########
        >>>>>>>>>.
        ##########""",
    "great heart": """
        .####...####.
        ######.######
        #############
        #############
        .###########.
        ..#########..
        ...#######...
        ....#####....
        .....###.....""",
    "clover": """
        .###..###.
        ####..####
        ####..####
        .########.
        ...####...
        .########.
        ####..####
        ####..####
        .###..###.""",
    # Half-offset figures.
    "beehive": """
        ..####..
        .>>>>>..
        ########
        >>>>>>>.
        ########
        .>>>>>..
        ..####..""",
    "brick wall": """
        ########
        >>>>>>>.
        ########
        >>>>>>>.
        ########""",
    "ladder": """
        #^#^#^#
        #.#.#.#
        #^#^#^#
        #.#.#.#
        #^#^#^#
        #.#.#.#""",
    "rose": """
        ..>>>...
        .>>>>>..
        ########
        ###..###
        ########
        .>>>>>..
        ..>>>...""",
}


def figure(name):
    return art(FIGURES_ART[name])


def procedural(name):
    kind, _, size = name.partition(" ")
    cols, rows = (int(v) for v in size.split("x"))
    makers = {
        "rect": lambda: shape_rect(cols, rows),
        "diamond": lambda: shape_diamond(cols, rows),
        "ellipse": lambda: shape_ellipse(cols, rows),
        "ring": lambda: shape_ellipse(cols, rows, inner=0.42),
        "frame": lambda: shape_frame(cols, rows, 2 if min(cols, rows) >= 7 else 1),
        "cross": lambda: shape_cross(cols, rows, max(2, cols // 3), max(2, rows // 3)),
        "plus": lambda: shape_cross(cols, rows, 2),
        "octagon": lambda: shape_octagon(cols, rows, max(1, min(cols, rows) // 4)),
        "hourglass": lambda: shape_hourglass(cols, rows),
    }
    return cells(makers[kind]())


HONEYCOMBS = {
    "hexagon": [4, 5, 6, 5, 4],
    "big hexagon": [5, 6, 7, 6, 5],
    "big beehive": [6, 7, 8, 9, 8, 7, 6],
}


def base(name):
    if name in FIGURES_ART:
        return figure(name)
    if name in HONEYCOMBS:
        return honeycomb(HONEYCOMBS[name])
    return procedural(name)


# (figure, recipes, options). A recipe is a string of stacking steps (see stack()),
# "" for a single layer and "0" for a layout without z (three identical layers).
RECIPES = [
    ("diamond 6x6", ["", "E"], {}),
    ("hexagon", ["", "H", "0"], {}),
    ("big hexagon", ["X", "H", "HH", "0"], {"prefer_x": 2}),
    ("heart", ["", "E", "0", "EE"], {}),
    ("plus 6x6", ["", "0"], {}),
    ("flower", ["", "C", "0"], {}),
    ("window", ["", "0", "K"], {}),
    ("crown", ["", "V", "0"], {}),
    ("arrow", ["", "E", "0"], {}),
    ("trophy", ["", "H", "0"], {}),
    ("house", ["", "E", "0"], {}),
    ("letter h", ["", "C", "0"], {}),
    ("arch", ["", "Y", "C"], {"prefer_y": 4}),
    ("valley", ["", "X"], {"prefer_x": 2}),
    ("rect 6x4", ["E", "X", "Y", "EC"], {}),
    ("rect 5x4", ["X", "XX", "XXX"], {}),
    ("rect 6x3", ["Y", "YYX"], {}),
    ("rect 7x4", ["XXX", "XXYY"], {}),
    ("rect 8x6", ["EE", "YYXX", "XXEE", "K"], {"prefer_y": 4, "prefer_x": 2}),
    ("rect 9x7", ["EEE", "EE", "K", "KC"], {}),
    ("rect 10x8", ["EEE", "XXEE", "EK"], {"prefer_x": 2}),
    ("rect 11x8", ["EEE", "YYEE"], {"prefer_y": 4}),
    ("diamond 7x7", ["E", "EE", "0"], {}),
    ("diamond 11x9", ["E", "EE", "EEC"], {}),
    ("ellipse 8x7", ["E", "EE", "0"], {}),
    ("ellipse 10x9", ["E", "EE", "EEE", "EC", "EEK"], {}),
    ("ring 9x8", ["C", "CC", "CCC", "0"], {}),
    ("ring 7x7", ["", "C"], {}),
    ("frame 8x6", ["C", "K", "0"], {}),
    ("frame 9x8", ["KC", "CC", "KCC"], {}),
    ("cross 9x9", ["E", "EE", "EC", "ECC"], {}),
    ("plus 8x8", ["C", "0"], {}),
    ("octagon 9x8", ["E", "EE", "EEE", "EC", "EEC"], {}),
    ("octagon 11x9", ["E", "EE", "EEE"], {}),
    ("hourglass 9x8", ["V", "VV", "VC", "VVC", "0"], {}),
    ("big heart", ["E", "EE", "EEE", "EC", "EEC", "K", "0"], {}),
    ("tree", ["E", "EE", "EC", "EEC", "0"], {}),
    ("butterfly", ["H", "HH", "HHH", "HC", "HHC"], {}),
    ("big arrow", ["E", "EE"], {}),
    ("star", ["E", "EC", "EE", "ECC"], {}),
    ("mushroom", ["H", "HH", "0"], {}),
    ("cat", ["E", "EC", "0"], {}),
    ("apple", ["E", "EE", "EEC", "EC", "ECC"], {}),
    ("castle", ["V", "VV", "VC", "VVC", "0"], {}),
    ("shield", ["E", "EE", "EEE", "EC", "EEC"], {}),
    ("saltire", ["", "C", "0"], {}),
    ("vase", ["E", "EE", "EC", "EEC", "0"], {}),
    ("snowflake", ["", "C"], {}),
    ("owl", ["E", "H", "EC", "HC", "0"], {}),
    ("bowtie", ["H", "HH", "HC", "HHC", "0"], {}),
    ("temple", ["H", "HH", "HHC", "HC"], {}),
    ("lantern", ["E", "EC", "ECC", "0"], {}),
    ("bridge", ["V", "X", "0"], {"prefer_x": 2}),
    ("spade", ["E", "EE", "EC", "EEC"], {}),
    ("pinwheel", ["", "C", "0"], {}),
    ("beehive", ["", "H", "HH", "0"], {"prefer_x": 3}),
    ("brick wall", ["", "C", "H", "0"], {"prefer_x": 2}),
    ("ladder", ["", "C", "0"], {}),
    ("rose", ["", "H", "HC", "0"], {}),
    ("big beehive", ["", "H", "HH", "HHC", "HHH"], {"prefer_x": 2}),
    ("cross 11x9", ["E", "EC", "EE", "EEC"], {}),
    ("ring 11x9", ["C", "CC", "CCC"], {}),
    ("frame 11x8", ["KC", "CC", "CK"], {}),
    ("plus 10x8", ["C", "CC", "CCC"], {}),
    ("rect 10x7", ["EEE", "XXYY", "EEK"], {"prefer_y": 4}),
    ("hourglass 11x9", ["V", "VC", "VV", "VVC"], {}),
    ("octagon 10x8", ["E", "EE", "EEC", "ECC"], {}),
    ("great heart", ["E", "EE", "EC", "EEC"], {}),
    ("big wall", ["C", "H", "HH", "HHC", "CC"], {}),
    ("clover", ["E", "EC", "H", "HC", "K"], {}),
]


def pool():
    """Every figure and recipe above as a layout, named later."""
    out = []
    for fig, recipes, opts in RECIPES:
        for recipe in recipes:
            tiles = base(fig)
            try:
                if recipe == "0":
                    layout = Layout([tiles], no_z=True, theme=fig, **opts)
                else:
                    layout = Layout(stack(tiles, recipe), theme=fig, **opts)
            except ValueError as e:
                raise ValueError("%s / %r: %s" % (fig, recipe, e))
            layout.recipe = recipe
            out.append(layout)
    return out

def block(x0, y0, w, h):
    return {(2 * k, 2 * r) for k in range(x0, x0 + w) for r in range(y0, y0 + h)}


def named_layouts():
    """The boards the game refers to by name, each of its named size."""
    out = []

    def add(name, layout, theme):
        layout.name, layout.theme, layout.recipe = name, theme, "named"
        if layout.size_name() != name.rsplit("_", 1)[0]:
            raise ValueError("%s came out as %s" % (name, layout.size_name()))
        out.append(layout)

    add("7x6_0_25", no_z(art("""
        #..#..#
        ##.#.##
        #######
        #######
        .#####.
        .#####.""")), "crown")
    add("7x6_0_26", no_z(art("""
        ..###..
        .#####.
        #######
        #######
        .#####.
        ..###..""")), "gem")
    add("9x8_0_1", no_z(art("""
        ..#####..
        .#.....#.
        #...#...#
        #..###..#
        #..###..#
        #...#...#
        .#.....#.
        ..#####..""")), "target")
    add("9x8_0_2", no_z(art("""
        #########
        .#######.
        ..#####..
        ...###...
        ...###...
        ..#####..
        .#######.
        #########""")), "hourglass")
    add("9x8_0_4", no_z(art("""
        ....#....
        ...###...
        ..#####..
        .#######.
        #########
        ...###...
        ...###...
        ..#####..""")), "pine")
    # Lighthouse: a stepped base and a slim tower to the ninth layer.
    add("7x6_9_3", tower(cells(shape_octagon(7, 6, 1)), "EEXXC4"), "lighthouse")
    # Ziggurat: every second layer steps in by half a cell, alternately across and up.
    add("9x8_9_1", tower(cells(shape_octagon(9, 8, 2)), "EEXXYYC2"), "ziggurat")
    # Twin towers on a rounded plinth.
    towers = block(1, 2, 3, 4) | block(5, 2, 3, 4)
    tops = op_brick_x(towers)
    add("9x8_9_4", Layout([cells(shape_octagon(9, 8, 2)), towers] + [tops] * 7),
        "twin towers")
    return out


# ---------------------------------------------------------------------------------
# The catalogue: levels of one to three stages, boards growing with the level.
# ---------------------------------------------------------------------------------

def stage_count(level):
    if level <= 10:
        return 1
    if level <= 30:
        return 2 if level % 3 == 0 else 1
    if level <= 60:
        return 3 if level % 5 == 0 else 2
    if level <= 90:
        return 3 if level % 2 == 0 else 2
    return 3


def stage_target(level, stage, stages):
    """Wanted tile count of a stage: growing over the levels, the stages of one level
    a little smaller each and growing from the first to the last."""
    whole = 24 + (level - 1) * 1.45
    share = {1: 1.0, 2: 0.9, 3: 0.8}[stages]
    step = 0.0 if stages == 1 else -0.1 + 0.2 * stage / (stages - 1)
    return whole * share * (1.0 + step)


def layer_limit(level):
    """Most layers a board of the level may have (a layout without z counts three)."""
    if level <= 3:
        return 1
    if level <= 10:
        return 2
    if level <= 20:
        return 3
    if level <= 40:
        return 5
    return MAX_LAYERS


def played_depth(layout):
    return 3 if layout.no_z else len(layout.layers)


def build_catalogue(layouts):
    """Levels as lists of layouts, each stage near its wanted size, themes varied and
    boards reused only when no fresh one fits."""
    used = {id(l): 0 for l in layouts}
    recent = []  # themes of the last few stages
    levels = []
    for level in range(1, LEVELS + 1):
        stages = stage_count(level)
        chosen = []
        for s in range(stages):
            target = stage_target(level, s, stages)
            best, best_cost = None, None
            for layout in layouts:
                if played_depth(layout) > layer_limit(level) or layout in chosen:
                    continue
                n = layout.tile_count()
                if not 0.7 * target <= n <= 1.35 * target:
                    continue
                cost = abs(n - target) / target
                cost += 0.6 * used[id(layout)]
                if layout.theme in recent[-6:]:
                    cost += 0.35
                if best_cost is None or cost < best_cost:
                    best, best_cost = layout, cost
            if best is None:
                raise ValueError("no board of about %d tiles for level %d" % (target, level))
            used[id(best)] += 1
            recent.append(best.theme)
            chosen.append(best)
        levels.append(chosen)
    return levels


def place_named(levels, named):
    """Puts every named board into the catalogue where a stage of a like size is."""
    in_use = {id(l) for stages in levels for l in stages}
    for layout in named:
        if id(layout) in in_use:
            continue
        n = layout.tile_count()
        best = None
        for li, stages in enumerate(levels):
            level = li + 1
            if played_depth(layout) > layer_limit(level):
                continue
            for si, old in enumerate(stages):
                if old.name in NAMED or layout in stages:
                    continue
                cost = abs(old.tile_count() - n)
                if best is None or cost < best[0]:
                    best = (cost, li, si)
        if best is None:
            raise ValueError("no place for %s" % layout.name)
        _, li, si = best
        levels[li][si] = layout
        in_use.add(id(layout))


def assign_names(levels):
    """Names in order of first use: <cols>x<rows>_<layers>_<serial>, skipping the serials
    of the named boards."""
    taken = set(NAMED)
    serial = {}
    for stages in levels:
        for layout in stages:
            if layout.name:
                continue
            key = layout.size_name()
            while True:
                serial[key] = serial.get(key, 0) + 1
                name = "%s_%d" % (key, serial[key])
                if name not in taken:
                    break
            layout.name = name
            taken.add(name)


# ---------------------------------------------------------------------------------
# Previews.
# ---------------------------------------------------------------------------------

class Atlas:
    def __init__(self, folder):
        from PIL import Image
        with open(os.path.join(folder, "iconList.plist"), encoding="utf-8") as f:
            doc = json.load(f)
        sheet = Image.open(os.path.join(folder, doc["texture"])).convert("RGBA")
        self.frames = {}
        for name, fr in doc["frames"].items():
            self.frames[name] = sheet.crop((fr["x"], fr["y"], fr["x"] + fr["width"],
                                            fr["y"] + fr["height"]))


def render_board(doc, name, atlas, width=720, height=1280, tall=False, seed=1):
    """The board as the game lays it out, lit and dimmed tiles by the free-tile rule."""
    from PIL import Image, ImageDraw
    import random
    rnd = random.Random(seed)
    cols, rows, played, m, count = read_board(doc, name)
    scale, ox, oy, band_lo, band_hi = geometry(cols, rows, m, name, width, height, tall)
    free = free_tiles(cols, rows, played)
    img = Image.new("RGBA", (width, height), (92, 150, 96, 255))
    draw = ImageDraw.Draw(img)
    draw.rectangle((0, height - band_hi, width, height - band_lo), fill=(104, 164, 108, 255))
    cache = {}

    def tile_image(bg, pic):
        key = (bg, pic)
        if key not in cache:
            back = atlas.frames[bg].copy()
            picture = atlas.frames[pic]
            if bg == "icon_hui.png":
                r, g, b, a = picture.split()
                dim = lambda v: v * 166 // 255
                picture = Image.merge("RGBA", (r.point(dim), g.point(dim), b.point(dim), a))
            cx, cy = back.width * 0.5 + 3, back.height - (back.height * 0.5 + 5)
            back.alpha_composite(picture, (round(cx - picture.width / 2),
                                           round(cy - picture.height / 2)))
            size = (max(1, round(back.width * scale)), max(1, round(back.height * scale)))
            cache[key] = back.resize(size, Image.LANCZOS)
        return cache[key]

    order = []
    for l, layer in enumerate(played):
        for (k, r), code in layer.items():
            px, py = drawn_at(code, k, r)
            order.append((l, -py, -k, k, r, code))
    for l, _, _, k, r, code in sorted(order):
        bg = "icon_ground.png" if (l, k, r) in free else "icon_hui.png"
        pic = "icon_%02d.png" % rnd.randint(1, 42)
        x0, y0, x1, y1 = sprite_box(scale, ox, oy, l, k, r, code)
        im = tile_image(bg, pic)
        img.alpha_composite(im, (round(x0), round(height - y1)))
    draw.text((8, 8), "%s  %d tiles  %d free" % (name, count, len(free)),
              fill=(255, 255, 255, 255))
    return img


def contact_sheets(items, atlas, folder, per_sheet=12, per_row=4, tall=False):
    """Pages of small board pictures (the board band only) for a quick look."""
    from PIL import Image, ImageDraw
    os.makedirs(folder, exist_ok=True)
    height = 1560 if tall else 1280
    thumb_w, thumb_h = 360, 480
    pages = []
    for start in range(0, len(items), per_sheet):
        chunk = items[start:start + per_sheet]
        rows = (len(chunk) + per_row - 1) // per_row
        page = Image.new("RGBA", (per_row * thumb_w, rows * thumb_h), (40, 40, 40, 255))
        for i, (label, doc, name) in enumerate(chunk):
            board = render_board(doc, name, atlas, 720, height, tall)
            lift = 225 + (height * 0.5 - 640) - (20 if tall else 0)
            band = 960 if tall else 912
            crop = board.crop((0, round(height - lift - band - 20), 720,
                               round(height - lift + 20)))
            crop = crop.resize((thumb_w, round(crop.height * thumb_w / 720)), Image.LANCZOS)
            cell = Image.new("RGBA", (thumb_w, thumb_h), (40, 40, 40, 255))
            cell.alpha_composite(crop, (0, 0))
            ImageDraw.Draw(cell).text((6, thumb_h - 14), label, fill=(255, 255, 0, 255))
            page.alpha_composite(cell, ((i % per_row) * thumb_w, (i // per_row) * thumb_h))
        path = os.path.join(folder, "sheet_%02d.png" % (start // per_sheet + 1))
        page.save(path)
        pages.append(path)
    return pages


# ---------------------------------------------------------------------------------
# Putting it together.
# ---------------------------------------------------------------------------------

def signature(layout):
    return json.dumps(layout.to_json(), sort_keys=True)


def summary(levels):
    lines = []
    for li, stages in enumerate(levels):
        parts = ["%s (%d, %s)" % (l.name, l.tile_count(), l.theme) for l in stages]
        lines.append("level %3d: %s" % (li + 1, "; ".join(parts)))
    return "\n".join(lines)


def final_checks(levels, docs):
    names = [l.name for stages in levels for l in stages]
    assert len(levels) == LEVELS and LEVELS % LEVELS_PER_PAGE == 0
    assert all(1 <= len(stages) <= 3 for stages in levels)
    for name in names:
        assert name in docs, "the catalogue names %s, which is not written" % name
        match = NAME_RE.match(name)
        assert match, "%s does not follow <cols>x<rows>_<layers>_<serial>" % name
        size = docs[name]["mapSize"]
        assert (int(match.group(1)), int(match.group(2)), int(match.group(3))) == \
            (size["x"], size["y"], size.get("z", 0)), "%s: name and size differ" % name
    for name in NAMED:
        assert name in names, "%s is not in the catalogue" % name
    codes = {c for name in set(names) for row in docs[name]["mapdata"] for c in row}
    assert {1, 2, 3, 4, 5} <= codes, "codes in use: %s" % sorted(codes)
    assert any("z" not in docs[n]["mapSize"] for n in names), "no board without z"
    first = levels[0][0].tile_count()
    assert 20 <= first <= 40, "level 1 has %d tiles" % first
    for name in set(names):
        check_board(docs[name], name)
        cols, rows, played, _, _ = read_board(docs[name], name)
        assert len(free_tiles(cols, rows, played)) >= 2, "%s starts with < 2 free" % name
    for layout, played in stage_levels(levels):
        rate = layout_stuck_rate(layout, played)
        assert rate <= STUCK_RATE_GOAL, "%s starts stuck %.1e of the time" % (layout.name, rate)


def stage_levels(levels):
    """Every board of the catalogue with the levels that play it, in order of first use."""
    out = {}
    for li, stages in enumerate(levels):
        for layout in stages:
            out.setdefault(id(layout), (layout, []))[1].append(li + 1)
    return list(out.values())


def repair_catalogue(levels):
    """Boards whose starts too often leave no pair get more tiles free; the rest stay as
    they are. One line per board repaired."""
    lines = []
    for layout, played in stage_levels(levels):
        rate = layout_stuck_rate(layout, played)
        if rate <= STUCK_RATE_GOAL:
            continue
        free = free_count(layout)
        moved = repair_deals(layout, played)
        lines.append("%s (level%s %s): %d tiles free at the start, stuck %.1e of the time; now "
                     "%d free, stuck %.1e, %d tiles of the top layer moved" %
                     (layout.name, "s" if len(played) > 1 else "", ", ".join(map(str, played)),
                      free, rate, free_count(layout), layout_stuck_rate(layout, played), moved))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "assets", "data"))
    parser.add_argument("--preview", metavar="DIR",
                        help="also draw every board used into DIR (needs python3-pil)")
    parser.add_argument("--atlas", default=os.path.join(REPO, "assets", "gameui"),
                        help="folder of iconList.plist, for --preview")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()

    named = named_layouts()
    seen = {signature(l) for l in named}
    layouts = list(named)
    for layout in pool():
        # Past about 200 tiles a stage drags on; such recipes stay out of the game.
        if layout.tile_count() <= MAX_TILES and signature(layout) not in seen:
            seen.add(signature(layout))
            layouts.append(layout)
    for i, layout in enumerate(layouts):
        check_board(layout.to_json(), layout.name or "pool-%d" % i)

    levels = build_catalogue(layouts)
    place_named(levels, named)
    levels = [sorted(stages, key=lambda l: l.tile_count()) for stages in levels]
    assign_names(levels)
    repaired = repair_catalogue(levels)
    docs = {}
    for stages in levels:
        for layout in stages:
            docs[layout.name] = layout.to_json()
    final_checks(levels, docs)

    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".json") and NAME_RE.match(old[:-5]) and old[:-5] not in docs:
            os.remove(os.path.join(args.out, old))
    for name, doc in sorted(docs.items()):
        with open(os.path.join(args.out, name + ".json"), "w", encoding="utf-8") as f:
            f.write(dump_layout(doc))
    catalogue = {"leveldata": [[l.name for l in stages] for stages in levels]}
    with open(os.path.join(args.out, "llk_mode1.txt"), "w", encoding="utf-8") as f:
        f.write('{\n  "leveldata": [\n')
        f.write(",\n".join("    " + json.dumps(stages) for stages in catalogue["leveldata"]))
        f.write("\n  ]\n}\n")

    if not args.quiet:
        print(summary(levels))
    for line in repaired:
        print("make_levels: repaired %s" % line)
    print("make_levels: %d levels, %d stages, %d boards written to %s" %
          (len(levels), sum(len(s) for s in levels), len(docs), args.out))

    if args.preview:
        atlas = Atlas(args.atlas)
        items = [("%s %d tiles %s" % (n, read_board(d, n)[4], d["mapSize"]), d, n)
                 for n, d in sorted(docs.items(), key=lambda kv: read_board(kv[1],
                                                                            kv[0])[4])]
        for page in contact_sheets(items, atlas, args.preview, per_sheet=20, per_row=5):
            print("preview:", page)


if __name__ == "__main__":
    try:
        main()
    except (LayoutError, AssertionError, ValueError) as e:
        sys.exit("make_levels: %s" % e)
