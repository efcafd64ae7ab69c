#!/usr/bin/env python3
"""Draws the pictures of the house controls (qml/common/images, qml/common/icons) in the three
palette folders. Plain Python: shapes as distance fields, four samples per pixel."""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qml", "common")
SIZE = 48
PALETTES = {"Day": (0x20, 0x16, 0x24), "Dusk": (0x91, 0xC6, 0xBC), "Night": (0x74, 0xAA, 0x9D)}
BLUE = {"Day": (0x1E, 0x6F, 0xC8), "Dusk": (0x5B, 0x9B, 0xD8), "Night": (0x3F, 0x7A, 0xB0)}
GREEN = {"Day": (0x2E, 0x7D, 0x32), "Dusk": (0x3C, 0x8F, 0x40), "Night": (0x2A, 0x6E, 0x2D)}
RED = {"Day": (0xD3, 0x2F, 0x2F), "Dusk": (0xB0, 0x25, 0x25), "Night": (0x8E, 0x1C, 0x1C)}
# A refused value: not red, which belongs to the alarms (the style's colorRejected).
AMBER = {"Day": (0xC7, 0x5B, 0x00), "Dusk": (0xD0, 0x7A, 0x1A), "Night": (0xA0, 0x63, 0x0A)}


def seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def inside_poly(px, py, pts):
    c = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def lines(*ls, w=4.0):
    return lambda x, y: any(seg(x, y, *l) <= w / 2 for l in ls)


def poly(*pts):
    return lambda x, y: inside_poly(x, y, pts)


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def union(*fs):
    return lambda x, y: any(f(x, y) for f in fs)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def png(path, shape, rgb):
    rows = []
    for j in range(SIZE):
        row = bytearray([0])
        for i in range(SIZE):
            hits = sum(shape((i + sx) / SIZE * 48, (j + sy) / SIZE * 48)
                       for sx in (0.25, 0.75) for sy in (0.25, 0.75))
            row += bytes(rgb) + bytes([hits * 255 // 4])
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


SHAPES = {
    "X.png": lines((12, 12, 36, 36), (36, 12, 12, 36)),
    "Minimize.png": lines((12, 34, 36, 34)),
    "Maximize.png": lines((12, 12, 36, 12), (36, 12, 36, 36), (36, 36, 12, 36), (12, 36, 12, 12)),
    "Open_tree.png": poly((12, 18), (36, 18), (24, 32)),
    "Close_tree.png": poly((18, 12), (32, 24), (18, 36)),
    "fullArrowRight.png": union(lines((8, 24, 34, 24), w=5), poly((30, 14), (42, 24), (30, 34))),
    "share.png": union(disc(14, 24, 5), disc(34, 13, 5), disc(34, 35, 5), lines((14, 24, 34, 13), (14, 24, 34, 35), w=3)),
    "usb.png": union(lines((24, 8, 24, 40), (24, 22, 14, 16), (24, 28, 34, 22), w=3), disc(24, 40, 4), disc(14, 15, 3),
                     poly((31, 19), (37, 19), (37, 25), (31, 25)), poly((20, 10), (28, 10), (24, 4))),
    "chat.png": union(minus(poly((8, 10), (40, 10), (40, 32), (20, 32), (12, 40), (14, 32), (8, 32)),
                            poly((12, 14), (36, 14), (36, 28), (12, 28))),
                      lines((16, 19, 32, 19), (16, 24, 28, 24), w=2.5)),
    "Export.png": union(lines((10, 22, 10, 38), (10, 38, 38, 38), (38, 38, 38, 22), w=4),
                        lines((24, 30, 24, 10), w=4), poly((15, 16), (24, 6), (33, 16))),
    "Location.png": union(ring(24, 24, 12, 4), disc(24, 24, 3),
                          lines((24, 4, 24, 13), (24, 35, 24, 44), (4, 24, 13, 24), (35, 24, 44, 24), w=3)),
}

for folder, rgb in PALETTES.items():
    base = os.path.join(ROOT, "images", "Components", folder)
    for name, shape in SHAPES.items():
        png(os.path.join(base, name), shape, rgb)
    png(os.path.join(base, "Open_tree_blue.png"), SHAPES["Open_tree.png"], BLUE[folder])
    png(os.path.join(base, "Close_tree_blue.png"), SHAPES["Close_tree.png"], BLUE[folder])
    settings = os.path.join(ROOT, "images", "Settings", folder)
    png(os.path.join(settings, "confirmed.png"),
        minus(disc(24, 24, 20), lines((14, 24, 21, 31), (21, 31, 35, 16), w=5)), GREEN[folder])
    png(os.path.join(settings, "error.png"),
        minus(disc(24, 24, 20), lines((16, 16, 32, 32), (32, 16, 16, 32), w=5)), AMBER[folder])

os.makedirs(os.path.join(ROOT, "icons"), exist_ok=True)
with open(os.path.join(ROOT, "icons", "close.svg"), "w") as f:
    f.write('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="27" viewBox="0 0 40 27">'
            '<path d="M13 6 L27 21 M27 6 L13 21" stroke="#000000" stroke-width="3" '
            'stroke-linecap="round" fill="none"/></svg>\n')

# The north mark of the wind rose: an arrowhead over an "N", red as on a compass card.
png(os.path.join(ROOT, "icons", "Weather", "nord.png"),
    union(poly((24, 2), (36, 20), (12, 20)), lines((14, 44, 14, 26), (14, 26, 34, 44), (34, 44, 34, 26), w=5)),
    RED["Day"])

# The alert icons of the alert tables, one per priority and state: "<priority>_<state>.png" in
# "AlertsList/day", "dusk", "night". Priority by shape and colour (0 caution: yellow square,
# 1 warning: orange circle, 2 alarm: red triangle, 3 emergency: red disc in a ring); state by the
# mark inside (0 normal: the outline only, 1 transferred: an arrow, 2 acknowledged: a tick,
# 3 rectified: a hollow face with a tick, 4 silenced: a slash, 5 unacknowledged: an exclamation).
ALERT_COLOURS = {
    "day": [(0xE6, 0xC8, 0x1E), (0xF0, 0x8C, 0x14), (0xDC, 0x1E, 0x1E), (0xDC, 0x1E, 0x1E)],
    "dusk": [(0xB4, 0x9E, 0x1E), (0xBE, 0x6E, 0x14), (0xB0, 0x22, 0x22), (0xB0, 0x22, 0x22)],
    "night": [(0x82, 0x73, 0x1E), (0x8C, 0x55, 0x14), (0x82, 0x1E, 0x1E), (0x82, 0x1E, 0x1E)],
}
ALERT_FACES = [
    poly((8, 8), (40, 8), (40, 40), (8, 40)),
    disc(24, 24, 18),
    poly((24, 5), (44, 41), (4, 41)),
    union(disc(24, 24, 13), ring(24, 24, 19, 4)),
]
ALERT_OUTLINES = [
    minus(poly((8, 8), (40, 8), (40, 40), (8, 40)), poly((12, 12), (36, 12), (36, 36), (12, 36))),
    ring(24, 24, 16, 4),
    union(lines((24, 5, 44, 41), (44, 41, 4, 41), (4, 41, 24, 5), w=4)),
    ring(24, 24, 19, 4),
]
TICK = lines((16, 26, 22, 32), (22, 32, 33, 18), w=4)
ALERT_MARKS = [
    None,
    union(lines((14, 28, 30, 28), w=4), poly((28, 20), (36, 28), (28, 36))),
    TICK,
    TICK,
    lines((12, 38, 36, 12), w=4),
    union(lines((24, 16, 24, 28), w=4), disc(24, 34, 2.5)),
]
for folder, colours in ALERT_COLOURS.items():
    base = os.path.join(ROOT, "images", "AlertsList", folder)
    for priority in range(4):
        for state in range(6):
            face = ALERT_OUTLINES[priority] if state in (0, 3) else ALERT_FACES[priority]
            mark = ALERT_MARKS[state]
            if mark is None:
                shape = face
            elif state == 3:
                shape = union(face, mark)
            else:
                shape = minus(face, mark)
            png(os.path.join(base, "%d_%d.png" % (priority, state)), shape, colours[priority])

# The turn-off dialog's buttons: reboot (a turning arrow), turn off (the power sign), cancel.
ICON_GREY = (0x40, 0x48, 0x4A)
png(os.path.join(ROOT, "icons", "reset.png"),
    union(minus(ring(24, 26, 15, 4.5), poly((24, 26), (44, 4), (44, 26))), poly((30, 4), (42, 12), (30, 20))),
    ICON_GREY)
png(os.path.join(ROOT, "icons", "off.png"),
    union(minus(ring(24, 26, 15, 4.5), poly((24, 26), (14, 4), (34, 4))), lines((24, 6, 24, 26), w=4.5)),
    RED["Day"])
png(os.path.join(ROOT, "icons", "cancel.png"), lines((12, 12, 36, 36), (36, 12, 12, 36), w=5), ICON_GREY)

# The help page's title-bar buttons: back and forward (arrows) and the way back to the list of
# manuals (a turning arrow), in "Help/DAY", "DUSK", "NIGHT".
HELP_SHAPES = {
    "Back.png": union(lines((14, 24, 40, 24), w=5), poly((20, 12), (6, 24), (20, 36))),
    "Forward.png": union(lines((8, 24, 34, 24), w=5), poly((28, 12), (42, 24), (28, 36))),
    "Reload.png": union(minus(ring(24, 25, 14, 4.5), poly((24, 25), (44, 2), (44, 25))),
                        poly((29, 3), (41, 11), (29, 19))),
}
for folder, rgb in PALETTES.items():
    for name, shape in HELP_SHAPES.items():
        png(os.path.join(ROOT, "images", "Help", folder.upper(), name), shape, rgb)
