"""Shape of Skarvel Sound, the fictional waterway of the demonstration data.

A strait running west to east between two land masses. Positions are worked out in a local
frame (metres east x, north y of the origin) and turned into degrees with a flat-earth
approximation, which is plenty for made-up data a few kilometres across.
"""
import math

ORIGIN_LAT = 54.50
ORIGIN_LON = 3.00
METRES_PER_DEG_LAT = 111_250.0
METRES_PER_DEG_LON = 111_320.0 * math.cos(math.radians(ORIGIN_LAT))

AMPLITUDE = 1500.0      # m, sideways swing of the centre line
WAVELENGTH = 6000.0     # m / rad
HALF_WIDTH = 1500.0     # m, centre line to the coast
MAX_DEPTH = 60.0        # m, on the centre line: deeper than the default 30 m safety contour


def to_lonlat(x, y):
    return (round(ORIGIN_LON + x / METRES_PER_DEG_LON, 6), round(ORIGIN_LAT + y / METRES_PER_DEG_LAT, 6))


def centre(x):
    return AMPLITUDE * math.sin(x / WAVELENGTH)


def slope(x):
    """dy/dx of the centre line."""
    return AMPLITUDE / WAVELENGTH * math.cos(x / WAVELENGTH)


def normal(x):
    s = slope(x)
    length = math.hypot(s, 1.0)
    return (-s / length, 1.0 / length)


def half_width(x, side):
    """Distance from the centre line to the coast; the north side has a bay near x = 4 km."""
    if side > 0:
        return HALF_WIDTH + 600.0 * math.exp(-((x - 4000.0) / 2000.0) ** 2)
    return HALF_WIDTH


def offset_point(x, side, fraction):
    """Point at `fraction` of the half width off the centre line, side +1 north, -1 south."""
    return position_along(x, side * fraction * half_width(x, side))


def fraction_for_depth(depth):
    """Cross-channel fraction where the parabolic bottom has this depth."""
    return math.sqrt(max(0.0, 1.0 - depth / MAX_DEPTH))


def depth_at(x, y):
    """Depth in metres at a point (negative on land), from the nearest centre-line station."""
    # Search the centre-line station whose normal passes through the point.
    best = None
    for step in range(-40, 41):
        sx = x + step * 50.0
        nx, ny = normal(sx)
        dx, dy = x - sx, y - centre(sx)
        along = dx * ny - dy * nx
        if best is None or abs(along) < abs(best[0]):
            best = (along, sx, dx * nx + dy * ny)
    _, sx, d = best
    hw = half_width(sx, 1 if d > 0 else -1)
    return MAX_DEPTH * (1.0 - (d / hw) ** 2)


def position_along(x, side_offset_m):
    """Point `side_offset_m` metres north (negative: south) of the centre line at x."""
    nx, ny = normal(x)
    return (x + side_offset_m * nx, centre(x) + side_offset_m * ny)
