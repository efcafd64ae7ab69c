#!/usr/bin/env python3
"""Draws the pictures of the indication panels (qml/common/images/Indication/<Day|Dusk|Night>)
and the two AIS target icons (qml/common/icons). Uses the house drawing helpers; importing them
redraws the house pictures too, to the same bytes."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_control_images import (PALETTES, RED, ROOT, disc, lines, png, poly, ring,  # noqa: E402
                                 union)

# Letters of stroke width 4 inside a 48 square, for the pictures that carry a text.
def letter_t(x, w=4):
    return lines((x, 12, x + 14, 12), (x + 7, 12, x + 7, 36), w=w)


def letter_r(x, w=4):
    return lines((x, 36, x, 12), (x, 12, x + 9, 12), (x + 9, 12, x + 12, 16), (x + 12, 16, x + 12, 20),
                 (x + 12, 20, x + 9, 24), (x + 9, 24, x, 24), (x + 5, 24, x + 13, 36), w=w)


def letter_m(x, w=4):
    return lines((x, 36, x, 12), (x, 12, x + 8, 26), (x + 8, 26, x + 16, 12), (x + 16, 12, x + 16, 36), w=w)


def letter_n(x, w=4):
    return lines((x, 36, x, 12), (x, 12, x + 14, 36), (x + 14, 36, x + 14, 12), w=w)


def letter_s(x, w=3.5):
    return lines((x + 11, 13, x + 2, 13), (x + 2, 13, x, 17), (x, 17, x + 2, 22), (x + 2, 22, x + 9, 26),
                 (x + 9, 26, x + 11, 31), (x + 11, 31, x + 9, 35), (x + 9, 35, x, 35), w=w)


def letter_d(x, w=3.5):
    return lines((x, 12, x, 36), (x, 12, x + 6, 12), (x + 6, 12, x + 11, 18), (x + 11, 18, x + 11, 30),
                 (x + 11, 30, x + 6, 36), (x + 6, 36, x, 36), w=w)


ARROW_UP = poly((24, 6), (36, 22), (28, 22), (28, 40), (20, 40), (20, 22), (12, 22))
CROSS = lines((24, 6, 24, 42), (6, 24, 42, 24), w=3)
SHIP = poly((24, 6), (32, 16), (32, 40), (16, 40), (16, 16))

SHAPES = {
    # Cells: water gauge post, grounding-check sector, prohibited areas (an anchor), vector mark.
    "Waterpost.png": union(lines((16, 6, 16, 42), w=4), lines((16, 12, 24, 12), (16, 20, 22, 20), (16, 28, 24, 28),
                                                              (16, 36, 22, 36), w=2.5),
                           lines((6, 30, 14, 27), (18, 33, 28, 30), (28, 30, 36, 33), (36, 33, 44, 30), w=2.5)),
    "GroundCheck.png": union(poly((24, 40), (8, 10), (40, 10)), ring(24, 40, 4, 2)),
    "Anchor.png": union(ring(24, 10, 4, 3), lines((24, 14, 24, 40), (16, 20, 32, 20), w=3.5),
                        lines((8, 30, 14, 38), (14, 38, 24, 40), (24, 40, 34, 38), (34, 38, 40, 30), w=3.5)),
    "Vector.png": union(SHIP, lines((24, 6, 24, 0.5), w=3)),
    # The sound button: a loudspeaker, crossed out while off.
    "SoundOn.png": union(poly((8, 18), (16, 18), (26, 8), (26, 40), (16, 30), (8, 30)),
                         lines((32, 16, 36, 24), (36, 24, 32, 32), (36, 10, 42, 24), (42, 24, 36, 38), w=3)),
    "SoundOff.png": union(poly((8, 18), (16, 18), (26, 8), (26, 40), (16, 30), (8, 30)),
                          lines((31, 17, 43, 31), (43, 17, 31, 31), w=3.5)),
    # Single-action buttons of the column.
    "Ahead.png": union(ring(24, 24, 16, 3.5), disc(24, 24, 4), lines((24, 2, 24, 10), (24, 38, 24, 46),
                                                                     (2, 24, 10, 24), (38, 24, 46, 24), w=3)),
    "TM.png": union(letter_t(6), letter_m(25)),
    "RM.png": union(letter_r(6), letter_m(25)),
    "N.png": union(letter_n(17), poly((24, 2), (30, 9), (18, 9))),
    "Cup.png": union(ARROW_UP, lines((10, 44, 38, 44), w=3)),
    "Course.png": union(lines((24, 42, 24, 10), w=4), poly((24, 2), (32, 14), (16, 14)), ring(24, 42, 4, 2.5)),
    "M.png": letter_m(16),
    "info.png": union(ring(24, 24, 19, 3.5), disc(24, 14, 3), lines((24, 21, 24, 35), w=4.5)),
    "quick_settings.png": union(lines((8, 14, 40, 14), (8, 24, 40, 24), (8, 34, 40, 34), w=3),
                                disc(16, 14, 5), disc(32, 24, 5), disc(20, 34, 5)),
    "MOB.png": union(ring(24, 24, 16, 6), lines((13, 13, 18, 18), (35, 13, 30, 18), (13, 35, 18, 30),
                                                (35, 35, 30, 30), w=3)),
    "Event.png": union(lines((14, 6, 14, 42), w=4), poly((16, 8), (38, 14), (16, 22))),
    "Help.png": union(ring(24, 24, 19, 3.5),
                      lines((17, 18, 19, 13), (19, 13, 24, 11), (24, 11, 29, 13), (29, 13, 31, 18), (31, 18, 24, 24),
                            (24, 24, 24, 29), w=3.5),
                      disc(24, 35, 2.5)),
    "STD.png": union(letter_s(2), letter_t(17, w=3.5), letter_d(35)),
    "Catzoc.png": union(ring(24, 24, 18, 3), lines((24, 8, 14, 38), (24, 8, 34, 38), (14, 38, 34, 38), w=2.5),
                        disc(24, 27, 3)),
    "TargetCross.png": union(ring(24, 24, 13, 3), lines((6, 6, 42, 42), (42, 6, 6, 42), w=3.5)),
    "Simple_menu.png": lines((10, 14, 38, 14), (10, 24, 38, 24), (10, 34, 38, 34), w=4),
}

# The tracking button: own ship held at the centre (a cross through the ship) or left free.
TRACKING = {
    "centre-on.svg": '<circle cx="24" cy="24" r="16" fill="none" stroke="{c}" stroke-width="3"/>'
                     '<path d="M24 4 V44 M4 24 H44" stroke="{c}" stroke-width="3"/>'
                     '<circle cx="24" cy="24" r="5" fill="{c}"/>',
    "centre-off.svg": '<circle cx="24" cy="24" r="16" fill="none" stroke="{c}" stroke-width="3" '
                      'stroke-dasharray="6 4"/><circle cx="32" cy="18" r="5" fill="{c}"/>',
}

for folder, rgb in PALETTES.items():
    base = os.path.join(ROOT, "images", "Indication", folder)
    for name, shape in SHAPES.items():
        png(os.path.join(base, name), shape, RED[folder] if name == "MOB.png" else rgb)
    colour = "#%02X%02X%02X" % rgb
    for name, body in TRACKING.items():
        with open(os.path.join(base, name), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">'
                    + body.format(c=colour) + "</svg>\n")

# The AIS cells' icons, tinted by the panels: an activated target (a triangle with its heading
# line) and a sleeping one (the bare triangle).
ICONS = {
    "active_ais_target.svg": '<path d="M24 6 L36 40 L12 40 Z" fill="none" stroke="#000000" stroke-width="3"/>'
                             '<path d="M24 6 V0" stroke="#000000" stroke-width="3"/>'
                             '<path d="M24 22 L30 36 L18 36 Z" fill="#000000"/>',
    "ais_target.svg": '<path d="M24 8 L36 40 L12 40 Z" fill="none" stroke="#000000" stroke-width="3"/>',
}
for name, body in ICONS.items():
    with open(os.path.join(ROOT, "icons", name), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">' + body
                + "</svg>\n")

