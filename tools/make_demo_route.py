#!/usr/bin/env python3
"""Writes the demonstration routes of Skarvel Sound (the fictional waterway of data/charts) to
data/routes/ as RTZ 1.0 files with the project's extension (see platform/sim/routes/README.md):

- Skarvel_Sound_East.rtz: eastbound along the track of data/nmea/default.nmea, 300 m south of the
  centre line, twelve waypoints, with the event mark "Bay entrance" before the northern bay;
- Skarvel_Sound_West.rtz: westbound, 300 m north of the centre line.

Each route is named as its file, with underscores: a route sent to another station may hold only
Latin letters, digits and underscores in its name, and either may be sent.

Planned speed 12 kn, cross-track limits 0.1 NM, turn radius 0.1 NM. Deterministic output.
"""
import datetime
import os
import sys
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import waterway as w  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "data", "routes")

RTZ = "http://www.cirm.org/RTZ/1/0"
ECS = "urn:korvel-ecs:route-extension:1"
CREATED = int(datetime.datetime(2024, 6, 1, 9, 0, tzinfo=datetime.timezone.utc).timestamp())
DEPARTURE = int(datetime.datetime(2024, 6, 1, 10, 0, tzinfo=datetime.timezone.utc).timestamp())
SPEED_KN = 12.0
XTD_NM = 0.1
RADIUS_NM = 0.1
# Hazards count within this distance plus the cross-track limits (metres).
MIN_DISTANCE_M = 200
# The classes a route check looks at, in the order of the check settings page.
FILTERS = [100, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 300, 400, 401, 402, 403, 404]
WAYPOINTS = 12
START_X, END_X = -4500.0, 7500.0     # m along the sound, west to east
OFF_CENTRE = 300.0                  # m from the centre line, to starboard of the way sailed
BAY_MARK_X = 3000.0                 # m: before the bay that opens on the north side near 4 km


def fixed(value, digits=6):
    text = "%.*f" % (digits, value)
    return text.rstrip("0").rstrip(".") if "." in text else text


def positions(westbound):
    """Waypoint positions (lon, lat) in sailing order and their x along the sound."""
    step = (END_X - START_X) / (WAYPOINTS - 1)
    xs = [START_X + i * step for i in range(WAYPOINTS)]
    side = OFF_CENTRE if westbound else -OFF_CENTRE
    if westbound:
        xs.reverse()
    return [(x, w.to_lonlat(*w.position_along(x, side))) for x in xs]


def route_document(name, westbound):
    ET.register_namespace("", RTZ)
    ET.register_namespace("ecs", ECS)
    route = ET.Element("{%s}route" % RTZ, {"version": "1.0"})
    ET.SubElement(route, "{%s}routeInfo" % RTZ, {"routeName": name, "routeAuthor": "Demonstration data"})
    waypoints = ET.SubElement(route, "{%s}waypoints" % RTZ)
    points = positions(westbound)
    for i, (_, (lon, lat)) in enumerate(points):
        wp = ET.SubElement(waypoints, "{%s}waypoint" % RTZ,
                           {"id": str(i), "name": "WP %d" % (i + 1), "radius": fixed(RADIUS_NM)})
        ET.SubElement(wp, "{%s}position" % RTZ, {"lat": fixed(lat), "lon": fixed(lon)})
        if i > 0:
            ET.SubElement(wp, "{%s}leg" % RTZ, {"starboardXTD": fixed(XTD_NM), "portsideXTD": fixed(XTD_NM),
                                                 "geometryType": "Loxodrome"})
    extensions = ET.SubElement(route, "{%s}extensions" % RTZ)
    data = ET.SubElement(extensions, "{%s}routeData" % ECS,
                         {"createdTime": str(CREATED), "changedTime": str(CREATED), "etd": str(DEPARTURE),
                          "version": "1", "checkStatus": "0"})
    settings = ET.SubElement(data, "{%s}checkSettings" % ECS,
                             {"catzoc": "0", "minDist": str(MIN_DISTANCE_M), "skp": "0", "isBuoy": "true"})
    for number in FILTERS:
        ET.SubElement(settings, "{%s}filter" % ECS, {"class": str(number), "on": "true"})
    for i, (x, _) in enumerate(points):
        last = i + 1 == len(points)
        attributes = {"index": str(i), "number": str(i), "plannedSpeed": "0" if last else fixed(SPEED_KN),
                      "speedScale": "5", "reserved7": "2", "reserved10": "0" * 16, "streamUp": "false",
                      "stayTime": "0"}
        if last:
            attributes.update({"xtdPort": fixed(XTD_NM), "xtdStarboard": fixed(XTD_NM), "legGeometry": "0"})
        wp = ET.SubElement(data, "{%s}waypoint" % ECS, attributes)
        next_x = points[i + 1][0] if not last else x
        if not westbound and x <= BAY_MARK_X < next_x:
            lon, lat = w.to_lonlat(*w.position_along(BAY_MARK_X, -OFF_CENTRE))
            ET.SubElement(wp, "{%s}eventMark" % ECS,
                          {"id": "1", "lat": fixed(lat), "lon": fixed(lon), "description": "Bay entrance",
                           "warningDistance": "0.5", "warningTime": "5"})
    ET.indent(route, space="  ")
    return ET.ElementTree(route)


def main():
    os.makedirs(OUT, exist_ok=True)
    for file_name, name, westbound in (("Skarvel_Sound_East.rtz", "Skarvel_Sound_East", False),
                                       ("Skarvel_Sound_West.rtz", "Skarvel_Sound_West", True)):
        path = os.path.join(OUT, file_name)
        route_document(name, westbound).write(path, encoding="UTF-8", xml_declaration=True)
        with open(path, "a", encoding="utf-8") as f:
            f.write("\n")
        print("wrote %s" % os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
