#!/usr/bin/env python3
"""Writes data/nmea/grounding.nmea: a ship in Skarvel Sound (the fictional waterway of
data/charts) leaves the fairway and heads for the north shore and its rock, then turns back.
With the default settings (30 m safety contour) the grounding check raises the safety-contour
alarm and the navigational hazard on the way in and rectifies both after the turn. The same
sentences as data/nmea/default.nmea, one second per step, about six and a half minutes.
"""
import datetime
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_default_log as log  # noqa: E402
import waterway as w  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "data", "nmea", "grounding.nmea")

START = datetime.datetime(2024, 6, 1, 11, 0, 0, tzinfo=datetime.timezone.utc)
SPEED_KN = 12.0
START_X = 2900.0
OFF_CENTRE = -300.0        # m: on the fairway, as the default voyage
ROCK = (4500.0, 1, 0.93)   # x, side, fraction: the rock of make_charts.aids
FAIRWAY_S = 20             # s along the fairway first
# A ship of 90 m at 12 kn under a moderate rudder: at most 60 degrees a minute (a turning circle
# of about 0.2 NM), reached and left gradually.
TURN_RATE = 1.0            # degrees per second, at most
TURN_ACCELERATION = 0.1    # degrees per second, per second
CLOSEST_M = 1400.0         # the turn back starts this far from the rock
AWAY_HEADING = 110.0      # along the sound, clear of the 30 m contour for a detection length
AWAY_S = 150               # s on the way back, the last minute of them on the new course
LEEWAY = 1.5


def heading_to(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360.0


class Helm:
    """Turns towards a wanted heading as a ship does: the rate of turn builds up and eases off."""

    def __init__(self):
        self.rate = 0.0  # degrees per second, positive to starboard

    def turn(self, current, wanted):
        delta = (wanted - current + 540.0) % 360.0 - 180.0
        # Eases off over the last few degrees instead of stopping short.
        goal = max(-TURN_RATE, min(TURN_RATE, delta / 4.0))
        self.rate += max(-TURN_ACCELERATION, min(TURN_ACCELERATION, goal - self.rate))
        return (current + self.rate) % 360.0


def track():
    """Positions (x, y) one second apart."""
    speed = SPEED_KN * 1852.0 / 3600.0
    rock = w.offset_point(*ROCK)
    x = START_X
    points = [w.position_along(x, OFF_CENTRE)]
    for _ in range(FAIRWAY_S):
        x += speed / math.hypot(1.0, w.slope(x))
        points.append(w.position_along(x, OFF_CENTRE))
    course = heading_to(points[-2], points[-1])
    helm = Helm()
    # Towards the rock until it is close.
    while math.hypot(rock[0] - points[-1][0], rock[1] - points[-1][1]) > CLOSEST_M:
        course = helm.turn(course, heading_to(points[-1], rock))
        p = points[-1]
        points.append((p[0] + speed * math.sin(math.radians(course)), p[1] + speed * math.cos(math.radians(course))))
    for _ in range(AWAY_S):
        course = helm.turn(course, AWAY_HEADING)
        p = points[-1]
        points.append((p[0] + speed * math.sin(math.radians(course)), p[1] + speed * math.cos(math.radians(course))))
    return points


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    points = track()
    seconds = len(points) - 1
    lines = []
    previous_heading = None
    for t in range(seconds):
        now = START + datetime.timedelta(seconds=t)
        hhmmss = now.strftime("%H%M%S") + ".00"
        ddmmyy = now.strftime("%d%m%y")
        x, y = points[t]
        lon, lat = w.to_lonlat(x, y)
        cog = log.bearing(points[t], points[t + 1])
        sog = math.hypot(points[t + 1][0] - x, points[t + 1][1] - y) * 3600.0 / 1852.0
        heading = (cog - LEEWAY) % 360.0
        rot = 0.0 if previous_heading is None else \
            ((heading - previous_heading + 540.0) % 360.0 - 180.0) * 60.0
        previous_heading = heading
        stw = sog - log.CURRENT_KN
        depth = max(0.5, w.depth_at(x, y))
        lines.append(log.sentence("GPGGA,%s,%s,%s,1,09,0.9,12.0,M,45.0,M,," % (
            hhmmss, log.lat_text(lat), log.lon_text(lon))))
        lines.append(log.sentence("GPRMC,%s,A,%s,%s,%.1f,%.1f,%s,,,A" % (
            hhmmss, log.lat_text(lat), log.lon_text(lon), sog, cog, ddmmyy)))
        lines.append(log.sentence("GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,A" % (cog, sog, sog * 1.852)))
        lines.append(log.sentence("HEHDT,%.1f,T" % heading))
        lines.append(log.sentence("HEROT,%.1f,A" % rot))
        lines.append(log.sentence("VWVHW,%.1f,T,,M,%.1f,N,%.1f,K" % (heading, stw, stw * 1.852)))
        lines.append(log.sentence("SDDPT,%.1f,0.0,100" % depth))
        if t % 10 == 0:
            lines.append(log.sentence("GPZDA,%s,%s,%s,%s,00,00" % (
                hhmmss, now.strftime("%d"), now.strftime("%m"), now.strftime("%Y"))))
    with open(OUT, "w", encoding="ascii", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    rock = w.offset_point(*ROCK)
    closest = min(math.hypot(rock[0] - x, rock[1] - y) for x, y in points)
    print("wrote %s (%d sentences, %d s, %.0f m from the rock at the closest)" % (
        os.path.relpath(OUT, ROOT), len(lines), seconds, closest))


if __name__ == "__main__":
    main()
