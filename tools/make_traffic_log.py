#!/usr/bin/env python3
"""Writes data/nmea/traffic.nmea: the demonstration voyage of make_default_log.py with AIS traffic
around own ship in Skarvel Sound, each station reporting at its real interval:

- NORDKAP, class A, 2.4 NM ahead on the same track at the same speed;
- VELA, class A, astern and slower, opening;
- ANNA BELL and KORALL, class A at anchor more than 2 NM astern;
- SEA PIE, a class B yacht sailing west astern;
- a base station and a real aid to navigation on the north side, a virtual one on the south;
- SKARVEL FERRY, leaving the north shore as the log starts and crossing ahead of own ship at 5 kn
  with a CPA of about 0.2 NM: the only dangerous target, from when its TCPA falls to 12 min until
  it has passed;
- an AIS-SART in the water ahead, sending for the first 3 minutes only;
- STORMY, a fishing vessel drifting on the south side, reported by the DSC radio station (the
  stand-in's own sentence $PECSU every 30 s), which sends a distress call (DSC and its DSE
  expansion, flooding) at 420 s;
- a safety broadcast (message 14) from the ferry at 120 s and a safety message (12) from NORDKAP
  addressed to own ship at 200 s.

Own ship's transponder adds its VDO position and static reports, and one echo as VDM.

The script also works out what the chart engine will: from what the sentences say, each second
it dead-reckons the targets, takes CPA/TCPA against own ship on a plane centred at own ship, and
applies the alarm rule (CPA <= 2 NM and 0 <= TCPA <= 12 min to enter; passed, CPA beyond 2.1 NM
or TCPA undefined to end). It prints each target's least CPA, the alarm's start and end and the
SART's lost time; `--predictions` prints them as JSON without writing the log.
"""
import json
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_default_log as voyage  # noqa: E402
import waterway as w  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "data", "nmea", "traffic.nmea")

OWN_MMSI = 257999000
CPA_LIMIT_NM = 2.0
TCPA_LIMIT_MIN = 12.0
SART_LOST_AFTER_S = 6 * 60
KNOTS = 1852.0 / 3600.0  # m/s per knot

# ---- AIS six-bit payloads ----


def bits(value, width):
    return format(value & ((1 << width) - 1), "0%db" % width)


def text(value, chars):
    out = ""
    for c in value.upper()[:chars].ljust(chars, "@"):
        code = ord(c)
        out += bits(code - 64 if 64 <= code < 96 else code, 6)
    return out


def armour(payload_bits):
    fill = (-len(payload_bits)) % 6
    payload_bits += "0" * fill
    chars = ""
    for i in range(0, len(payload_bits), 6):
        v = int(payload_bits[i:i + 6], 2)
        chars += chr(v + 48 + (8 if v > 39 else 0))
    return chars, fill


def checksum(body):
    c = 0
    for ch in body:
        c ^= ord(ch)
    return c


SEQUENCE = [0]


def encapsulate(payload_bits, formatter="VDM", channel="A"):
    """The sentences of one message; two parts above 60 characters."""
    chars, fill = armour(payload_bits)
    if len(chars) <= 60:
        body = "AI%s,1,1,,%s,%s,%d" % (formatter, channel, chars, fill)
        return ["!%s*%02X" % (body, checksum(body))]
    SEQUENCE[0] = (SEQUENCE[0] + 1) % 10
    parts = [chars[:60], chars[60:]]
    out = []
    for i, part in enumerate(parts):
        body = "AI%s,2,%d,%d,%s,%s,%d" % (formatter, i + 1, SEQUENCE[0], channel, part, fill if i == 1 else 0)
        out.append("!%s*%02X" % (body, checksum(body)))
    return out


def position_bits(lon, lat):
    return bits(int(round(lon * 600000)), 28) + bits(int(round(lat * 600000)), 27)


def speed_bits(sog):
    return bits(1023 if sog is None else int(round(sog * 10)), 10)


def course_bits(cog):
    return bits(3600 if cog is None else int(round(cog * 10)) % 3600, 12)


def heading_bits(heading):
    return bits(511 if heading is None else int(round(heading)) % 360, 9)


def msg1(mmsi, status, lon, lat, sog, cog, heading, second):
    return (bits(1, 6) + bits(0, 2) + bits(mmsi, 30) + bits(status, 4) + bits(-128, 8) + speed_bits(sog)
            + bits(1, 1) + position_bits(lon, lat) + course_bits(cog) + heading_bits(heading)
            + bits(second, 6) + bits(0, 2) + bits(0, 3) + bits(0, 1) + bits(0, 19))


def msg4(mmsi, lon, lat, second):
    return (bits(4, 6) + bits(0, 2) + bits(mmsi, 30) + bits(2024, 14) + bits(6, 4) + bits(1, 5) + bits(10, 5)
            + bits(second // 60, 6) + bits(second % 60, 6) + bits(1, 1) + position_bits(lon, lat) + bits(7, 4)
            + bits(0, 10) + bits(0, 1) + bits(0, 19))


def dimensions(bow, stern, port, starboard):
    return bits(bow, 9) + bits(stern, 9) + bits(port, 6) + bits(starboard, 6)


def msg5(mmsi, imo, callsign, name, shiptype, dims, draught, destination):
    return (bits(5, 6) + bits(0, 2) + bits(mmsi, 30) + bits(0, 2) + bits(imo, 30) + text(callsign, 7)
            + text(name, 20) + bits(shiptype, 8) + dimensions(*dims) + bits(1, 4) + bits(6, 4) + bits(1, 5)
            + bits(16, 5) + bits(0, 6) + bits(int(round(draught * 10)), 8) + text(destination, 20) + bits(0, 1)
            + bits(0, 1))


def msg18(mmsi, lon, lat, sog, cog, second):
    return (bits(18, 6) + bits(0, 2) + bits(mmsi, 30) + bits(0, 8) + speed_bits(sog) + bits(0, 1)
            + position_bits(lon, lat) + course_bits(cog) + heading_bits(None) + bits(second, 6) + bits(0, 2)
            + "1" + "0" + "1" + "1" + "1" + "0" + "0" + bits(0, 20))


def msg24a(mmsi, name):
    return bits(24, 6) + bits(0, 2) + bits(mmsi, 30) + bits(0, 2) + text(name, 20)


def msg24b(mmsi, shiptype, callsign, dims):
    return (bits(24, 6) + bits(0, 2) + bits(mmsi, 30) + bits(1, 2) + bits(shiptype, 8) + text("SKV", 3)
            + bits(1, 4) + bits(4711, 20) + text(callsign, 7) + dimensions(*dims) + bits(0, 6))


def msg12(mmsi, sequence, destination, message):
    return (bits(12, 6) + bits(0, 2) + bits(mmsi, 30) + bits(sequence, 2) + bits(destination, 30) + bits(0, 2)
            + text(message, len(message)))


def msg14(mmsi, message):
    return bits(14, 6) + bits(0, 2) + bits(mmsi, 30) + bits(0, 2) + text(message, len(message))


def nmea(body):
    return "$%s*%02X" % (body, checksum(body))


def dsc_distress(mmsi, nature, lon, lat, t):
    """A DSC distress call with its expansion: degrees and minutes, then ten-thousandths."""
    quadrant = (1 if lon < 0 else 0) + (2 if lat < 0 else 0)
    lat_min, lon_min = abs(lat) * 60.0, abs(lon) * 60.0
    lat_d, lat_m, lat_x = int(lat_min // 60), int(lat_min % 60), int(round((lat_min % 1) * 10000)) % 10000
    lon_d, lon_m, lon_x = int(lon_min // 60), int(lon_min % 60), int(round((lon_min % 1) * 10000)) % 10000
    when = voyage.START + voyage.datetime.timedelta(seconds=t)
    position = "%d%02d%02d%03d%02d" % (quadrant, lat_d, lat_m, lon_d, lon_m)
    address = "%09d0" % mmsi
    return [nmea("CDDSC,12,%s,12,%02d,00,%s,%02d%02d,,,S,E" % (address, nature, position, when.hour, when.minute)),
            nmea("CDDSE,1,1,A,%s,00,%04d%04d" % (address, lat_x, lon_x))]


def msg21(mmsi, aid_type, name, lon, lat, virtual, second):
    return (bits(21, 6) + bits(0, 2) + bits(mmsi, 30) + bits(aid_type, 5) + text(name, 20) + bits(1, 1)
            + position_bits(lon, lat) + dimensions(1, 1, 1, 1) + bits(7, 4) + bits(second, 6) + bits(0, 1)
            + bits(0, 8) + bits(0, 1) + bits(1 if virtual else 0, 1) + bits(0, 1) + bits(0, 1))


# ---- the traffic ----

def lonlat(x, y):
    lon, lat = w.to_lonlat(x, y)
    return lon, lat


class Ship:
    """A station: where it is at t (local metres), what it reports, how often."""

    def __init__(self, mmsi, name, kind, interval, offset, where, static_every=360):
        self.mmsi, self.name, self.kind = mmsi, name, kind
        self.interval, self.offset, self.where = interval, offset, where
        self.static_every = static_every

    def reports_at(self, t):
        return t >= self.offset and (t - self.offset) % self.interval == 0

    def state(self, t):
        """(x, y, cog, sog, status) at t."""
        return self.where(t)


def along_track(start_x, side_offset, speed_kn, direction=1):
    """A ship following the sound's curve like own ship."""
    step = speed_kn * KNOTS

    def where(t):
        x = start_x + direction * step * t / math.hypot(1.0, w.slope(start_x))
        here = w.position_along(x, side_offset)
        ahead = w.position_along(x + direction * 10.0, side_offset)
        cog = math.degrees(math.atan2(ahead[0] - here[0], ahead[1] - here[1])) % 360.0
        return here[0], here[1], cog, speed_kn, 0
    return where


def at_rest(x, y, status):
    return lambda t: (x, y, None, 0.0, status)


FERRY_X = 1000.0          # where it leaves the north shore, m east of the origin
FERRY_CAST_OFF = 0        # s: under way as the log starts
FERRY_KN = 5.0
FERRY_SOUTH_SHIFT = 400.0  # m east of where it leaves


def ferry(t):
    north = (FERRY_X, w.centre(FERRY_X) + 1400.0)
    south = (FERRY_X + FERRY_SOUTH_SHIFT, w.centre(FERRY_X + FERRY_SOUTH_SHIFT) - 1400.0)
    length = math.hypot(south[0] - north[0], south[1] - north[1])
    cog = math.degrees(math.atan2(south[0] - north[0], south[1] - north[1])) % 360.0
    run = max(0.0, t - FERRY_CAST_OFF) * FERRY_KN * KNOTS
    if t < FERRY_CAST_OFF:
        return north[0], north[1], None, 0.0, 5
    if run >= length:
        return south[0], south[1], None, 0.0, 5
    f = run / length
    return north[0] + f * (south[0] - north[0]), north[1] + f * (south[1] - north[1]), cog, FERRY_KN, 0


SHIPS = [
    Ship(244000001, "NORDKAP", "A", 10, 1, along_track(-3942.0 + 4450.0, -300.0, 12.0)),
    Ship(244000002, "VELA", "A", 10, 3, along_track(-3942.0 - 1500.0, -300.0, 8.0)),
    Ship(244000003, "ANNA BELL", "A", 180, 5, at_rest(-8600.0, w.centre(-8600.0) - 500.0, 1)),
    Ship(244000004, "KORALL", "A", 180, 7, at_rest(-9300.0, w.centre(-9300.0) + 600.0, 1)),
    Ship(235000005, "SEA PIE", "B", 30, 4, along_track(-5200.0, 400.0, 5.0, direction=-1)),
    Ship(257000009, "SKARVEL FERRY", "A", 10, 6, ferry),
]
BASE_STATION = (2570010, -2200.0, w.centre(-2200.0) + 1700.0)
ATONS = [  # mmsi, aid type, name, x, y, virtual
    (992570001, 14, "SKARVEL N", -1500.0, w.centre(-1500.0) + 700.0, False),
    (992570002, 29, "WRECK MARK V", 600.0, w.centre(600.0) - 950.0, True),
]
SART = (970570001, -2600.0, w.centre(-2600.0) + 900.0)
DSC_VESSEL = (257400001, "STORMY", -1200.0, -700.0)  # mmsi, name, x, metres south of the centre line
DSC_DRIFT_KN = 0.8
DSC_DISTRESS_AT = 420  # s
DSC_NATURE = 1  # flooding
FERRY_BROADCAST_AT = 120
FERRY_BROADCAST = "SKARVEL FERRY CROSSING THE SOUND"
ADDRESSED_AT = 200
ADDRESSED = "KEEP CLEAR OF THE FERRY LANE"


def dsc_vessel(t):
    """Drifting east with the stream."""
    _, _, x, south = DSC_VESSEL
    x += DSC_DRIFT_KN * KNOTS * t
    return x, w.centre(x) + south, 90.0, DSC_DRIFT_KN
SART_LAST_REPORT = 120  # s: it sends at 0, 60 and 120 s

# ---- what the engine will make of it ----

A = 6378137.0
E2 = 6.69437999014e-3


def plane(lon0, lat0, lon, lat):
    """Metres east and north of (lon0, lat0), with the ellipsoid's radii there."""
    phi = math.radians(lat0)
    s = 1.0 - E2 * math.sin(phi) ** 2
    meridian = A * (1.0 - E2) / s ** 1.5
    normal = A / math.sqrt(s)
    return (math.radians(lon - lon0) * normal * math.cos(phi), math.radians(lat - lat0) * meridian)


def velocity(sog, cog):
    if sog is None:
        return None
    if sog == 0:
        return (0.0, 0.0)
    if cog is None:
        return None
    a = math.radians(cog)
    return (sog * math.sin(a), sog * math.cos(a))


def encounter(r, own_v, target_v):
    v = (target_v[0] - own_v[0], target_v[1] - own_v[1])
    speed2 = v[0] ** 2 + v[1] ** 2
    if speed2 < 0.01 ** 2:
        return math.hypot(*r), None
    hours = -(r[0] * v[0] + r[1] * v[1]) / speed2
    return math.hypot(r[0] + v[0] * hours, r[1] + v[1] * hours), hours * 60.0


def dead_reckoned(report, t):
    lon, lat, sog, cog, at = report
    if sog and cog is not None and t > at:
        metres = sog * KNOTS * (t - at)
        dx, dy = metres * math.sin(math.radians(cog)), metres * math.cos(math.radians(cog))
        phi = math.radians(lat)
        s = 1.0 - E2 * math.sin(phi) ** 2
        lat += math.degrees(dy / (A * (1.0 - E2) / s ** 1.5))
        lon += math.degrees(dx / (A / math.sqrt(s) * math.cos(phi)))
    return lon, lat


def quantised(lon, lat, sog, cog):
    """What the AIS message carries."""
    return (round(lon * 600000) / 600000.0, round(lat * 600000) / 600000.0,
            None if sog is None else round(sog * 10) / 10.0, None if cog is None else round(cog * 10) / 10.0)


# ---- the log ----

def main():
    predictions_only = "--predictions" in sys.argv[1:]
    lines = []
    reports = {}  # mmsi -> (lon, lat, sog, cog, t) as last reported
    least = {s.mmsi: (None, None) for s in SHIPS}  # least CPA and its time
    dangerous = {s.mmsi: False for s in SHIPS}
    alarms = []  # [mmsi, start, end]
    for t, own_lines, own in voyage.seconds():
        lines.extend(own_lines)
        second = t % 60
        for ship in SHIPS:
            if not ship.reports_at(t):
                continue
            x, y, cog, sog, status = ship.state(t)
            lon, lat = lonlat(x, y)
            lon, lat, sog_q, cog_q = quantised(lon, lat, sog, cog)
            heading = None if cog_q is None else cog_q
            if ship.kind == "A":
                lines += encapsulate(msg1(ship.mmsi, status, lon, lat, sog_q, cog_q, heading, second))
            else:
                lines += encapsulate(msg18(ship.mmsi, lon, lat, sog_q, cog_q, second), channel="B")
            reports[ship.mmsi] = (lon, lat, sog_q, cog_q, t)
            if (t - ship.offset) % ship.static_every == 0:
                if ship.kind == "A":
                    lines += encapsulate(msg5(ship.mmsi, 9000000 + ship.mmsi % 1000000, "V%04d" % (ship.mmsi % 10000),
                                              ship.name, 70 if ship.mmsi != 257000009 else 60, (80, 20, 8, 8), 6.5,
                                              "SKARVEL"))
                else:
                    lines += encapsulate(msg24a(ship.mmsi, ship.name), channel="B")
                    lines += encapsulate(msg24b(ship.mmsi, 37, "SP%04d" % (ship.mmsi % 10000), (8, 4, 2, 2)),
                                         channel="B")
        mmsi, bx, by = BASE_STATION
        if t % 10 == 2:
            lines += encapsulate(msg4(mmsi, *lonlat(bx, by), t % 3600))
        for mmsi, aid_type, name, ax, ay, virtual in ATONS:
            if t % 180 == 8:
                lines += encapsulate(msg21(mmsi, aid_type, name, *lonlat(ax, ay), virtual, second), channel="B")
        mmsi, _, _, _ = DSC_VESSEL
        dx, dy, dcog, dsog = dsc_vessel(t)
        dlon, dlat = lonlat(dx, dy)
        if t % 30 == 15:
            lines.append(nmea("PECSU,%d,%.5f,%.5f,%.1f,%.1f" % (mmsi, dlat, dlon, dcog, dsog)))
        if t == DSC_DISTRESS_AT:
            lines += dsc_distress(mmsi, DSC_NATURE, dlon, dlat, t)
        if t == FERRY_BROADCAST_AT:
            lines += encapsulate(msg14(257000009, FERRY_BROADCAST))
        if t == ADDRESSED_AT:
            lines += encapsulate(msg12(244000001, 0, OWN_MMSI, ADDRESSED))
        mmsi, sx, sy = SART
        if t <= SART_LAST_REPORT and t % 60 == 0:
            lines += encapsulate(msg1(mmsi, 14, *lonlat(sx, sy), 0.0, None, None, second))
        if t % 10 == 0:
            lon, lat, sog_q, cog_q = quantised(own["lon"], own["lat"], own["sog"], own["cog"])
            lines += encapsulate(msg1(OWN_MMSI, 0, lon, lat, sog_q, cog_q, own["heading"], second), formatter="VDO")
        if t % 360 == 0:
            lines += encapsulate(msg5(OWN_MMSI, 9999000, "OWNSHIP", "SKARVEL EXPLORER", 70, (90, 20, 8, 8), 5.8,
                                      "SKARVEL"), formatter="VDO")
        if t == 30:  # own ship's transponder heard again through another receiver
            lon, lat, sog_q, cog_q = quantised(own["lon"], own["lat"], own["sog"], own["cog"])
            lines += encapsulate(msg1(OWN_MMSI, 0, lon, lat, sog_q, cog_q, own["heading"], second))

        # The engine's pass for this second.
        own_v = velocity(own["sog"], own["cog"])
        for ship in SHIPS:
            if ship.mmsi not in reports:
                continue
            lon, lat = dead_reckoned(reports[ship.mmsi], t)
            r = plane(own["lon"], own["lat"], lon, lat)
            r = (r[0] / 1852.0, r[1] / 1852.0)
            target_v = velocity(reports[ship.mmsi][2], reports[ship.mmsi][3])
            if own_v is None or target_v is None:
                continue
            cpa, tcpa = encounter(r, own_v, target_v)
            # The least CPA of an approach within the alarm's time limit.
            within = tcpa is not None and 0 <= tcpa <= TCPA_LIMIT_MIN
            if within and (least[ship.mmsi][0] is None or cpa < least[ship.mmsi][0]):
                least[ship.mmsi] = (cpa, t)
            if dangerous[ship.mmsi]:
                if tcpa is None or tcpa < 0 or cpa > 1.05 * CPA_LIMIT_NM:
                    dangerous[ship.mmsi] = False
                    alarms[-1][2] = t
            elif tcpa is not None and cpa <= CPA_LIMIT_NM and 0 <= tcpa <= TCPA_LIMIT_MIN:
                dangerous[ship.mmsi] = True
                alarms.append([ship.mmsi, t, None])

    predictions = {
        "start": voyage.START.isoformat(),
        "seconds": voyage.SECONDS,
        "ships": [{"mmsi": s.mmsi, "name": s.name,
                   "leastCpa": None if least[s.mmsi][0] is None else round(least[s.mmsi][0], 4),
                   "at": least[s.mmsi][1]} for s in SHIPS],
        "alarms": [{"mmsi": m, "start": a, "end": b} for m, a, b in alarms],
        "sart": {"mmsi": SART[0], "lost": SART_LAST_REPORT + SART_LOST_AFTER_S},
    }
    if predictions_only:
        print(json.dumps(predictions, indent=1))
        return
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="ascii", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote %s (%d sentences, %d s)" % (os.path.relpath(OUT, ROOT), len(lines), voyage.SECONDS))
    for s in predictions["ships"]:
        if s["leastCpa"] is None:
            print("  %-14s %d: no approach within %d min" % (s["name"], s["mmsi"], TCPA_LIMIT_MIN))
        else:
            print("  %-14s %d: least CPA %.3f NM at %s s (within %d min)" % (
                s["name"], s["mmsi"], s["leastCpa"], s["at"], TCPA_LIMIT_MIN))
    for a in predictions["alarms"]:
        print("  alarm for %d from %s s to %s s" % (a["mmsi"], a["start"], a["end"]))
    print("  SART %d lost at %d s" % (SART[0], predictions["sart"]["lost"]))


if __name__ == "__main__":
    main()
