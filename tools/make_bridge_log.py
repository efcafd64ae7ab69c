#!/usr/bin/env python3
"""Writes the log of a full bridge's sensor load, for measuring the demo host under it:

- own ship steaming a circle of 900 m radius at 10 kn in the wide part of Skarvel Sound: a GNSS
  receiver at 1 Hz (GGA, GLL, RMC, VTG, GSA, three GSV, ZDA), a gyro at 10 Hz (HDT and ROT, the
  heading with a little yaw, so that no two headings are alike), a speed log (VHW, VBW), an echo
  sounder (DPT, DBT) and an anemometer (relative and true MWV) at 1 Hz, water temperature (MTW)
  every 10 s;
- AIS from TARGETS stations (default 500) 3 to 24 NM around own ship, each at its real
  reporting interval: class A under way every 10 s (6 s above 14 kn, 2 s above 23 kn), at anchor
  every 3 min, with its static and voyage data (message 5, two sentences) every 6 min; class B
  every 30 s (3 min when slower than 2 kn) with its two static reports every 6 min; aids to
  navigation every 3 min; a base station per 250 targets every 10 s. Every station keeps a
  straight course, chosen so that it passes own ship's circle no closer than 2.5 NM.

At 500 targets the log carries about 85 sentences a second, at 2 000 about 195. The stations
and their slots come from a seeded generator: the same arguments write the same log.

Usage: make_bridge_log.py [--targets N] [--minutes M] [--out FILE]
(default: 500 targets, 60 minutes, build/bridge-<N>.nmea; the file is large, it is not
committed). Play it with ecs-host --nmea FILE.
"""
import argparse
import math
import os
import random
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_default_log as voyage  # noqa: E402
import make_traffic_log as ais  # noqa: E402
import waterway as w  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
NM = 1852.0
KNOTS = NM / 3600.0

# Own ship's circle: in the sound's wide part, 900 m about a point on the centre line (38 m of
# water under the circle, deeper than the default safety contour).
CIRCLE_X = 2000.0
CIRCLE_R = 900.0
OWN_KN = 10.0
GYRO_HZ = 10
CLOSEST_NM = 2.5


def own_state(t):
    """Own ship at t seconds (may be fractional): x, y, course over ground, heading, rate of turn."""
    cx, cy = CIRCLE_X, w.centre(CIRCLE_X)
    omega = OWN_KN * KNOTS / CIRCLE_R  # rad/s, clockwise seen from above
    a = omega * t
    x, y = cx + CIRCLE_R * math.sin(a), cy + CIRCLE_R * math.cos(a)
    cog = (math.degrees(a) + 90.0) % 360.0
    yaw = 0.3 * math.sin(2.0 * math.pi * t / 7.3) + 0.08 * math.sin(2.0 * math.pi * t / 2.9)
    heading = (cog - 2.0 + yaw) % 360.0
    yaw_rate = (0.3 * 2.0 * math.pi / 7.3 * math.cos(2.0 * math.pi * t / 7.3)
                + 0.08 * 2.0 * math.pi / 2.9 * math.cos(2.0 * math.pi * t / 2.9))
    rot = (math.degrees(omega) + yaw_rate) * 60.0
    return x, y, cog, heading, rot


def gnss_second(t, now):
    x, y, cog, _, _ = own_state(t)
    lon, lat = w.to_lonlat(x, y)
    hhmmss = now.strftime("%H%M%S") + ".00"
    s = voyage.sentence
    sog = OWN_KN + 0.1 * math.sin(t / 30.0)
    lines = [
        s("GPGGA,%s,%s,%s,1,10,0.8,12.0,M,45.0,M,," % (hhmmss, voyage.lat_text(lat), voyage.lon_text(lon))),
        s("GPGLL,%s,%s,%s,A,A" % (voyage.lat_text(lat), voyage.lon_text(lon), hhmmss)),
        s("GPRMC,%s,A,%s,%s,%.1f,%.1f,%s,,,A" % (hhmmss, voyage.lat_text(lat), voyage.lon_text(lon), sog, cog,
                                                 now.strftime("%d%m%y"))),
        s("GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,A" % (cog, sog, sog * 1.852)),
        s("GPGSA,A,3,02,05,07,09,13,15,18,21,26,29,,,1.4,0.8,1.1"),
    ]
    satellites = [(2, 41, 62), (5, 23, 301), (7, 57, 120), (9, 12, 45), (13, 66, 210), (15, 35, 175),
                  (18, 8, 330), (21, 29, 88), (26, 48, 259), (29, 17, 12), (30, 5, 140), (31, 3, 280)]
    for part in range(3):
        fields = ",".join("%02d,%02d,%03d,%02d" % (prn, elevation, azimuth, 30 + (prn + t // 10) % 15)
                          for prn, elevation, azimuth in satellites[part * 4:part * 4 + 4])
        lines.append(s("GPGSV,3,%d,12,%s" % (part + 1, fields)))
    lines.append(s("GPZDA,%s,%s,%s,%s,00,00" % (hhmmss, now.strftime("%d"), now.strftime("%m"), now.strftime("%Y"))))
    return lines


def sensors_second(t):
    """Speed log, echo sounder, anemometer and thermometer of second t."""
    x, y, _, heading, _ = own_state(t)
    s = voyage.sentence
    stw = OWN_KN - 0.3
    depth = max(0.5, w.depth_at(x, y))
    wind_angle = (35.0 + 0.05 * t) % 360.0
    wind_speed = 14.0 + 6.0 * math.sin(2.0 * math.pi * t / 600.0)
    lines = [
        s("VWVHW,%.1f,T,,M,%.1f,N,%.1f,K" % (heading, stw, stw * 1.852)),
        s("VWVBW,%.1f,0.1,A,%.1f,0.0,A,,V,,V" % (stw, stw + 0.3)),
        s("SDDPT,%.1f,0.0,100" % depth),
        s("SDDBT,%.1f,f,%.1f,M,%.1f,F" % (depth / 0.3048, depth, depth / 1.8288)),
        s("WIMWV,%.1f,R,%.1f,N,A" % (wind_angle, wind_speed)),
        s("WIMWV,%.1f,T,%.1f,N,A" % ((wind_angle + 20.0) % 360.0, wind_speed - 3.0)),
    ]
    if t % 10 == 0:
        lines.append(s("YXMTW,%.1f,C" % (14.0 + t / 3600.0)))
    return lines


def gyro_tick(t):
    _, _, _, heading, rot = own_state(t)
    return [voyage.sentence("HEHDT,%.1f,T" % heading), voyage.sentence("HEROT,%.1f,A" % rot)]


# ---- the stations ----

class Station:
    def __init__(self, mmsi, kind, x, y, cog, sog, interval, offset, static_offset, name):
        self.mmsi, self.kind, self.name = mmsi, kind, name
        self.x0, self.y0, self.cog, self.sog = x, y, cog, sog
        self.interval, self.offset, self.static_offset = interval, offset, static_offset

    def at(self, t):
        metres = self.sog * KNOTS * t
        a = math.radians(self.cog)
        return self.x0 + metres * math.sin(a), self.y0 + metres * math.cos(a)


def passes_clear(x, y, cog, sog, seconds, cx, cy):
    """True when the straight track over the log stays CLOSEST_NM from (cx, cy)."""
    a = math.radians(cog)
    vx, vy = sog * KNOTS * math.sin(a), sog * KNOTS * math.cos(a)
    rx, ry = x - cx, y - cy
    speed2 = vx * vx + vy * vy
    t = 0.0 if speed2 == 0 else max(0.0, min(float(seconds), -(rx * vx + ry * vy) / speed2))
    return math.hypot(rx + vx * t, ry + vy * t) >= CLOSEST_NM * NM + CIRCLE_R


def make_stations(count, seconds, rng):
    cx, cy = CIRCLE_X, w.centre(CIRCLE_X)
    stations = []
    kinds = [("A", 0.40), ("A-fast", 0.13), ("A-hsc", 0.015), ("A-anchored", 0.185), ("B", 0.15),
             ("B-slow", 0.06), ("AtoN", 0.06)]
    for i in range(count):
        r = rng.random()
        for kind, share in kinds:
            r -= share
            if r < 0:
                break
        while True:
            distance = rng.uniform(3.0, 24.0) * NM
            bearing = rng.uniform(0.0, 2.0 * math.pi)
            x, y = cx + distance * math.sin(bearing), cy + distance * math.cos(bearing)
            cog = rng.uniform(0.0, 360.0)
            sog, interval = {
                "A": (rng.uniform(6.0, 13.9), 10),
                "A-fast": (rng.uniform(14.0, 22.9), 6),
                "A-hsc": (rng.uniform(23.5, 34.0), 2),
                "A-anchored": (rng.uniform(0.0, 0.4), 180),
                "B": (rng.uniform(4.0, 9.0), 30),
                "B-slow": (rng.uniform(0.0, 1.5), 180),
                "AtoN": (0.0, 180),
            }[kind]
            if passes_clear(x, y, cog, sog, seconds, cx, cy):
                break
        if kind == "AtoN":
            mmsi = 992570000 + 100 + i
        elif kind.startswith("B"):
            mmsi = 235100000 + i
        else:
            mmsi = 244100000 + i
        stations.append(Station(mmsi, kind, x, y, cog, sog, interval, rng.randrange(interval),
                                rng.randrange(360), "TARGET %04d" % i))
    for b in range(count // 250):
        bearing = 2.0 * math.pi * b / (count // 250)
        stations.append(Station(2570100 + b, "base", cx + 12 * NM * math.sin(bearing),
                                cy + 12 * NM * math.cos(bearing), 0.0, 0.0, 10, rng.randrange(10), 0, ""))
    return stations


def reports(station, t):
    """The sentences station sends in second t."""
    if t < station.offset or (t - station.offset) % station.interval:
        return []
    second = t % 60
    lon, lat = w.to_lonlat(*station.at(t))
    lon, lat, sog, cog = ais.quantised(lon, lat, station.sog, station.cog)
    kind = station.kind
    if kind == "base":
        return ais.encapsulate(ais.msg4(station.mmsi, lon, lat, t % 3600))
    if kind == "AtoN":
        return ais.encapsulate(ais.msg21(station.mmsi, 14, station.name, lon, lat, False, second), channel="B")
    if kind.startswith("B"):
        return ais.encapsulate(ais.msg18(station.mmsi, lon, lat, sog, cog, second), channel="B")
    status = 1 if kind == "A-anchored" else 0
    heading = None if status else cog
    return ais.encapsulate(ais.msg1(station.mmsi, status, lon, lat, sog, cog, heading, second),
                           channel="AB"[station.mmsi % 2])


def static_reports(station, t):
    """Static data every 6 minutes, a slot apart from the position reports."""
    if (t - station.static_offset) % 360 or station.kind in ("base", "AtoN"):
        return []
    if station.kind.startswith("B"):
        return (ais.encapsulate(ais.msg24a(station.mmsi, station.name), channel="B")
                + ais.encapsulate(ais.msg24b(station.mmsi, 37, "B%05d" % (station.mmsi % 100000), (8, 4, 2, 2)),
                                  channel="B"))
    return ais.encapsulate(ais.msg5(station.mmsi, 9100000 + station.mmsi % 100000, "A%05d" % (station.mmsi % 100000),
                                    station.name, 70, (120, 30, 10, 10), 7.5, "ROTTERDAM"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--targets", type=int, default=500)
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--out")
    args = parser.parse_args()
    out = args.out or os.path.join(ROOT, "build", "bridge-%d.nmea" % args.targets)
    seconds = int(args.minutes * 60)
    rng = random.Random(args.targets)
    stations = make_stations(args.targets, seconds, rng)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    count = 0
    with open(out, "w", encoding="ascii", newline="\r\n") as f:
        for t in range(seconds):
            now = voyage.START + voyage.datetime.timedelta(seconds=t)
            # What arrives in second t, in the order of its tenths: the log is paced by its time
            # stamps, so the order inside a second is all that is kept.
            ticks = [[] for _ in range(GYRO_HZ)]
            ticks[0] += gnss_second(t, now)
            ticks[GYRO_HZ // 2] += sensors_second(t)
            for tick in range(GYRO_HZ):
                ticks[tick] += gyro_tick(t + tick / GYRO_HZ)
            for station in stations:
                sentences = reports(station, t) + static_reports(station, t)
                if sentences:
                    ticks[station.mmsi % GYRO_HZ] += sentences
            for tick in ticks:
                f.write("\n".join(tick) + "\n")
                count += len(tick)
    print("wrote %s (%d stations, %d sentences, %d s, %.1f sentences/s)" % (
        out, len(stations), count, seconds, count / float(seconds)))


if __name__ == "__main__":
    main()
