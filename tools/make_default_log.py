#!/usr/bin/env python3
"""Writes data/nmea/default.nmea: a ship sailing east through Skarvel Sound (the fictional
waterway of data/charts) at 12 knots for 15 minutes, keeping to the starboard side of the
fairway. One second per step: GGA, RMC, VTG, HDT, ROT, VHW, DPT and MWV (relative wind, slowly
veering, 8 to 20 kn); ZDA every 10 s; MTW every minute, and once, at 5 s, an MTW whose checksum
is wrong (the sensor trouble the demo shows until the next good MTW). Halfway the fix degrades
for 30 s (HDOP 4.5 in GGA): the HDOP caution is raised and then rectified.
"""
import datetime
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import waterway as w  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "data", "nmea", "default.nmea")

START = datetime.datetime(2024, 6, 1, 10, 0, 0, tzinfo=datetime.timezone.utc)
SECONDS = 15 * 60
SPEED_KN = 12.0
START_X = -4000.0
OFF_CENTRE = -300.0        # m, south of the centre line: starboard side going east
LEEWAY = 1.5               # degrees the bow points left of the track
CURRENT_KN = 0.4           # with the ship: over ground faster than through water
WIND_FROM = 35.0           # degrees off the bow at the start; veers 0.05 degrees a second
BAD_CHECKSUM_AT = 5        # s: the one sentence with a wrong checksum
HDOP = 0.9
POOR_HDOP = 4.5            # above the alert's limit of 4
POOR_FROM = SECONDS // 2 - 15
POOR_SECONDS = 30


def sentence(body):
    checksum = 0
    for ch in body:
        checksum ^= ord(ch)
    return "$%s*%02X" % (body, checksum)


def lat_text(lat):
    hemisphere = "N" if lat >= 0 else "S"
    lat = abs(lat)
    degrees = int(lat)
    return "%02d%07.4f,%s" % (degrees, (lat - degrees) * 60.0, hemisphere)


def lon_text(lon):
    hemisphere = "E" if lon >= 0 else "W"
    lon = abs(lon)
    degrees = int(lon)
    return "%03d%07.4f,%s" % (degrees, (lon - degrees) * 60.0, hemisphere)


def track():
    """Positions (x, y) one second apart along the track."""
    speed = SPEED_KN * 1852.0 / 3600.0
    x = START_X
    points = []
    for _ in range(SECONDS + 2):
        points.append(w.position_along(x, OFF_CENTRE))
        # Advance x so that the step along the curve is `speed` metres.
        x += speed / math.hypot(1.0, w.slope(x))
    return points


def bearing(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360.0


def seconds(poor_fix=False):
    """Per second of the voyage: (t, the sentences of that second, own ship as they tell it:
    lon, lat, cog, sog, heading). `poor_fix`: the degraded fix halfway (this log only)."""
    points = track()
    previous_heading = None
    for t in range(SECONDS):
        now = START + datetime.timedelta(seconds=t)
        hhmmss = now.strftime("%H%M%S") + ".00"
        ddmmyy = now.strftime("%d%m%y")
        x, y = points[t]
        lon, lat = w.to_lonlat(x, y)
        cog = bearing(points[t], points[t + 1])
        sog = math.hypot(points[t + 1][0] - x, points[t + 1][1] - y) * 3600.0 / 1852.0
        heading = (cog - LEEWAY) % 360.0
        rot = 0.0 if previous_heading is None else \
            ((heading - previous_heading + 540.0) % 360.0 - 180.0) * 60.0
        previous_heading = heading
        stw = sog - CURRENT_KN
        depth = max(0.5, w.depth_at(x, y))
        lines = []
        hdop = POOR_HDOP if poor_fix and POOR_FROM <= t < POOR_FROM + POOR_SECONDS else HDOP
        lines.append(sentence("GPGGA,%s,%s,%s,1,09,%.1f,12.0,M,45.0,M,," % (
            hhmmss, lat_text(lat), lon_text(lon), hdop)))
        lines.append(sentence("GPRMC,%s,A,%s,%s,%.1f,%.1f,%s,,,A" % (
            hhmmss, lat_text(lat), lon_text(lon), sog, cog, ddmmyy)))
        lines.append(sentence("GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,A" % (cog, sog, sog * 1.852)))
        lines.append(sentence("HEHDT,%.1f,T" % heading))
        lines.append(sentence("HEROT,%.1f,A" % rot))
        lines.append(sentence("VWVHW,%.1f,T,,M,%.1f,N,%.1f,K" % (heading, stw, stw * 1.852)))
        lines.append(sentence("SDDPT,%.1f,0.0,100" % depth))
        if t % 10 == 0:
            lines.append(sentence("GPZDA,%s,%s,%s,%s,00,00" % (
                hhmmss, now.strftime("%d"), now.strftime("%m"), now.strftime("%Y"))))
        # As the sentences give them: a sensor rounds what it sends.
        told = {"lon": lon, "lat": lat, "cog": round(cog, 1), "sog": round(sog, 1), "heading": round(heading, 1)}
        yield t, lines, told


def weather(t):
    """The anemometer's and the water thermometer's sentences of second t (this log only: the
    traffic log shares the own-ship sentences, not these)."""
    wind_angle = (WIND_FROM + 0.05 * t) % 360.0
    wind_speed = 14.0 + 6.0 * math.sin(2.0 * math.pi * t / 600.0)
    lines = [sentence("WIMWV,%.1f,R,%.1f,N,A" % (wind_angle, wind_speed))]
    if t % 60 == 0:
        lines.append(sentence("YXMTW,%.1f,C" % (14.0 + t / 600.0)))
    if t == BAD_CHECKSUM_AT:
        good = sentence("YXMTW,%.1f,C" % 14.0)
        lines.append(good[:-2] + "%02X" % (int(good[-2:], 16) ^ 0x5A))
    return lines


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    lines = []
    for t, second, _ in seconds(poor_fix=True):
        lines.extend(second)
        lines.extend(weather(t))
    with open(OUT, "w", encoding="ascii", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote %s (%d sentences, %d s)" % (os.path.relpath(OUT, ROOT), len(lines), SECONDS))


if __name__ == "__main__":
    main()
