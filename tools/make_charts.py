#!/usr/bin/env python3
"""Writes the demonstration chart data of Skarvel Sound (a fictional waterway):

- data/charts/enc_storage/Demo/: a general cell and an approach cell in the engine stand-in's
  GeoJSON form, the charts the demo starts with, and beside them the text and the picture the
  demo wreck names (WRECK01.TXT, WRECK01.PNG);
- data/exchange/skarvel/ENC_ROOT/: an exchange set in the stand-in's form (see
  platform/engine/README.md) with the same two cells as base cells, an update of the approach
  cell (a wreck added) and a harbour cell with two updates (a buoy moved, a light added);
- data/exchange/skarvel/IHO.CRT: a self-signed SA certificate (O and CN "IHO", valid ten years)
  made by the openssl program, written only when absent (its key and dates cannot repeat).

Run from anywhere; the output but the certificate is deterministic.
"""
import json
import os
import subprocess
import struct
import sys
import tempfile
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import waterway as w  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "data", "charts", "enc_storage", "Demo")
EXCHANGE = os.path.join(ROOT, "data", "exchange", "skarvel", "ENC_ROOT")
CERTIFICATE = os.path.join(ROOT, "data", "exchange", "skarvel", "IHO.CRT")

WRECK_TEXT = "WRECK01.TXT"
WRECK_PICTURE = "WRECK01.PNG"
# Station, name, reference, then direction (degrees) and rate (knots) from 6 h before high water
# to 6 h after: the tidal stream panel of the station in the sound.
TIDAL_PANEL = ",".join(["SKV1", "Skarvel Sound East", "HW Skarvel"] +
                       ["%03d,%.1f" % (90 if h < 0 else 270, round(1.2 - abs(abs(h) - 3) * 0.35, 1))
                        for h in range(-6, 7)])

CONTOURS = [2.0, 5.0, 10.0, 20.0, 30.0, 50.0]
BANDS = [(0.0, 2.0), (2.0, 5.0), (5.0, 10.0), (10.0, 20.0), (20.0, 30.0), (30.0, 50.0)]


def stations(x0, x1, step):
    n = int(round((x1 - x0) / step))
    return [x0 + i * (x1 - x0) / n for i in range(n + 1)]


def line(xs, side, fraction):
    return [w.to_lonlat(*w.offset_point(x, side, fraction)) for x in xs]


def ring(points):
    return points + [points[0]]


class Cell:
    def __init__(self, name, scale, x0, x1, y0, y1, step, sounding_step):
        self.name, self.scale = name, scale
        self.x0, self.x1, self.y0, self.y1 = x0, x1, y0, y1
        self.xs = stations(x0, x1, step)
        self.sounding_step = sounding_step
        self.features = []

    def add(self, properties, geometry):
        self.features.append({"type": "Feature", "id": len(self.features) + 1,
                              "properties": properties, "geometry": geometry})

    def build(self):
        xs = self.xs
        top = w.to_lonlat(self.x1, self.y1)[1]
        bottom = w.to_lonlat(self.x0, self.y0)[1]
        west = w.to_lonlat(self.x0, 0)[0]
        east = w.to_lonlat(self.x1, 0)[0]
        # Land on both sides of the sound.
        north_coast = line(xs, 1, 1.0)
        south_coast = line(xs, -1, 1.0)
        north_land = north_coast + [(east, top), (west, top)]
        south_land = south_coast + [(east, bottom), (west, bottom)]
        self.add({"class": "LNDARE", "OBJNAM": "Norrholm", "_viewingGroup": 12010},
                 {"type": "Polygon", "coordinates": [ring(north_land)]})
        self.add({"class": "LNDARE", "OBJNAM": "Sudland", "_viewingGroup": 12010},
                 {"type": "Polygon", "coordinates": [ring(south_land)]})
        self.add({"class": "COALNE", "_viewingGroup": 12410},
                 {"type": "MultiLineString", "coordinates": [north_coast, south_coast]})
        # Depth areas: bands on both sides, the deepest one across the middle.
        for shallow, deep in BANDS:
            f_out, f_in = w.fraction_for_depth(shallow), w.fraction_for_depth(deep)
            polygons = []
            for side in (1, -1):
                outer = line(xs, side, f_out)
                inner = line(xs, side, f_in)
                polygons.append([ring(outer + inner[::-1])])
            self.add({"class": "DEPARE", "DRVAL1": shallow, "DRVAL2": deep, "_viewingGroup": 13030},
                     {"type": "MultiPolygon", "coordinates": polygons})
        f_deep = w.fraction_for_depth(BANDS[-1][1])
        middle = line(xs, 1, f_deep) + line(xs, -1, f_deep)[::-1]
        self.add({"class": "DEPARE", "DRVAL1": BANDS[-1][1], "DRVAL2": w.MAX_DEPTH, "_viewingGroup": 13030},
                 {"type": "Polygon", "coordinates": [ring(middle)]})
        for value in CONTOURS:
            f = w.fraction_for_depth(value)
            self.add({"class": "DEPCNT", "VALDCO": value, "_viewingGroup": 33020},
                     {"type": "MultiLineString", "coordinates": [line(xs, 1, f), line(xs, -1, f)]})
        # The water area, for its name.
        water = north_coast + south_coast[::-1]
        self.add({"class": "SEAARE", "OBJNAM": "Skarvel Sound", "NOBJNM": "Skarvelsund", "_viewingGroup": 26040},
                 {"type": "Polygon", "coordinates": [ring(water)]})
        self.add_soundings()

    def add_soundings(self):
        points = []
        step = self.sounding_step
        y = self.y0 + step / 2
        while y < self.y1:
            x = self.x0 + step / 2
            while x < self.x1:
                depth = w.depth_at(x, y)
                if depth > 0.8:
                    lon, lat = w.to_lonlat(x, y)
                    points.append([lon, lat, round(depth, 1)])
                x += step
            y += step
        self.add({"class": "SOUNDG", "_viewingGroup": 33010}, {"type": "MultiPoint", "coordinates": points})

    def point(self, properties, x, side, fraction):
        self.add(properties, {"type": "Point", "coordinates": list(w.to_lonlat(*w.offset_point(x, side, fraction)))})

    def document(self, information, bounds_lonlat):
        west, south = bounds_lonlat[0]
        east, north = bounds_lonlat[1]
        return {
            "type": "FeatureCollection",
            "cell": {
                "name": self.name, "dataset": "Demo", "cellType": 1, "edition": 1, "update": 0,
                "issueDate": "2024-03-01", "updateDate": "2024-03-01", "compilationScale": self.scale,
                "official": True, "information": information, "catzoc": 2,
                "bounds": {"south": south, "west": west, "north": north, "east": east},
            },
            "features": self.features,
        }


def aids(cell, x0, x1):
    f_buoy = w.fraction_for_depth(10.0)
    number = 1
    x = x0
    while x <= x1:
        cell.point({"class": "BOYLAT", "CATLAM": 1, "COLOUR": [3], "OBJNAM": "SK %d" % (number + 1),
                    "_viewingGroup": 27010}, x, 1, f_buoy)
        cell.point({"class": "BOYLAT", "CATLAM": 2, "COLOUR": [4], "OBJNAM": "SK %d" % number,
                    "_viewingGroup": 27010}, x, -1, f_buoy)
        number += 2
        x += 2000.0
    cell.point({"class": "BCNLAT", "CATLAM": 1, "COLOUR": [3], "OBJNAM": "Norrholm Beacon",
                "_viewingGroup": 27020}, -7000.0, 1, 0.98)
    cell.point({"class": "BCNLAT", "CATLAM": 2, "COLOUR": [4], "OBJNAM": "Sudland Beacon",
                "_viewingGroup": 27020}, -7000.0, -1, 0.98)
    # Dangers: one above and one below the default safety contour.
    cell.point({"class": "WRECKS", "CATWRK": 2, "VALSOU": 3.5, "WATLEV": 3,
                "OBJNAM": "Wreck of the Lindholm", "TXTDSC": WRECK_TEXT, "PICREP": WRECK_PICTURE,
                "_viewingGroup": 34051}, 2000.0, 1, 0.8)
    cell.point({"class": "OBSTRN", "CATOBS": 1, "VALSOU": 6.2, "WATLEV": 3, "_viewingGroup": 34051},
               -4000.0, -1, 0.75)
    cell.point({"class": "UWTROC", "VALSOU": 1.2, "WATLEV": 3, "_viewingGroup": 34051}, 4500.0, 1, 0.93)


def landmarks(cell):
    """Conspicuous marks ashore along the sound, for bearings and distances of position fixes."""
    for properties, x, side, fraction in (
            ({"class": "LNDMRK", "CATLMK": [17], "CONVIS": 1, "OBJNAM": "Norrholm Church Spire"},
             -3000.0, 1, 1.25),
            ({"class": "LNDMRK", "CATLMK": [17], "CONVIS": 1, "OBJNAM": "Sudland Water Tower"},
             1500.0, -1, 1.25),
            ({"class": "LNDMRK", "CATLMK": [3], "CONVIS": 1, "OBJNAM": "Kvarn Chimney"},
             5500.0, 1, 1.3),
            ({"class": "LIGHTS", "COLOUR": [1], "HEIGHT": 21.0, "OBJNAM": "Norrholm Light"},
             -6000.0, 1, 1.05),
            ({"class": "LIGHTS", "COLOUR": [1], "HEIGHT": 17.0, "OBJNAM": "Sudland Light"},
             3500.0, -1, 1.05)):
        properties["_viewingGroup"] = 22220 if properties["class"] == "LNDMRK" else 27070
        cell.point(properties, x, side, fraction)


def distance_marks(cell, x0, x1):
    x = x0
    km = 0
    while x <= x1:
        lon, lat = w.to_lonlat(x, w.centre(x))
        cell.add({"class": "DISMAR", "OBJNAM": "km %d" % km, "WTWDIS": float(km), "_viewingGroup": 27050},
                 {"type": "Point", "coordinates": [lon, lat]})
        x += 1000.0
        km += 1


def tidal_station(cell):
    cell.point({"class": "TS_PAD", "OBJNAM": "Skarvel Sound East", "_tidalPanel": TIDAL_PANEL,
                "_viewingGroup": 33060}, 500.0, -1, 0.3)


def wreck_text():
    return ("Wreck of the Lindholm\n"
            "Coaster of 480 t, sunk 1961 in fog after striking the north shore.\n"
            "The hull lies upright with its bow to the east; least depth 3.5 m over the wheelhouse.\n"
            "Anchoring and trawling within 100 m are prohibited.\n"
            "(Demonstration data, fictional.)\n").encode("utf-8")


def wreck_picture(width=96, height=64):
    """A PNG of a hull on the sea bed: grey sand, a dark hull, blue water above."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            hull = 22 <= x <= 74 and 30 <= y <= 44 and (y - 30) >= abs(x - 48) // 8 - 2
            if hull:
                rgb = (60, 50, 45)
            elif y > 46:
                rgb = (194, 178, 128)
            else:
                rgb = (40, 90 + y, 150 + y)
            row += bytes(rgb)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def encode(document):
    return (json.dumps(document, separators=(",", ":"), ensure_ascii=False) + "\n").encode("utf-8")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def document_of(cell, information):
    bounds = (w.to_lonlat(cell.x0, cell.y0), w.to_lonlat(cell.x1, cell.y1))
    return cell.document(information, bounds)


def point_at(x, side, fraction):
    return {"type": "Point", "coordinates": list(w.to_lonlat(*w.offset_point(x, side, fraction)))}


def harbour():
    """The harbour cell in the bay on the north shore: buoys of the harbour approach."""
    cell = Cell("ZZ6SKV01", 4000, 2500.0, 5500.0, -1500.0, 4000.0, 50.0, 150.0)
    cell.build()
    f_buoy = w.fraction_for_depth(10.0)
    cell.point({"class": "BOYLAT", "CATLAM": 1, "COLOUR": [3], "OBJNAM": "SKH 2", "_viewingGroup": 27010},
               3500.0, 1, f_buoy)
    cell.point({"class": "BOYLAT", "CATLAM": 2, "COLOUR": [4], "OBJNAM": "SKH 1", "_viewingGroup": 27010},
               3500.0, -1, f_buoy)
    cell.point({"class": "BOYLAT", "CATLAM": 1, "COLOUR": [3], "OBJNAM": "SKH 4", "_viewingGroup": 27010},
               4500.0, 1, f_buoy)
    return cell


def update(cell, number, issue, information, records):
    return {"cell": cell, "edition": 1, "update": number, "issueDate": issue, "information": information,
            "records": records}


def exchange_set(approach_doc, general_doc, harbour_cell):
    """The exchange set's files, by path below ENC_ROOT, in catalogue order."""
    harbour_doc = document_of(harbour_cell, "Skarvel harbour (demonstration, fictional)")
    buoy = next(f for f in harbour_cell.features if f["properties"].get("OBJNAM") == "SKH 4")
    next_approach = max(f["id"] for f in approach_doc["features"]) + 1
    next_harbour = max(f["id"] for f in harbour_cell.features) + 1
    wreck = {"type": "Feature", "id": next_approach,
             "properties": {"class": "WRECKS", "CATWRK": 2, "VALSOU": 7.5, "WATLEV": 3,
                            "OBJNAM": "Wreck of the Tern", "_viewingGroup": 34051},
             "geometry": point_at(-2500.0, -1, 0.6)}
    light = {"type": "Feature", "id": next_harbour,
             "properties": {"class": "LIGHTS", "COLOUR": [3], "HEIGHT": 8.0, "OBJNAM": "Skarvel Harbour Light",
                            "_viewingGroup": 27070},
             "geometry": point_at(4000.0, 1, 0.97)}
    files = [
        ("ZZ3SKV01/1/0/ZZ3SKV01.000", general_doc),
        ("ZZ5SKV01/1/0/ZZ5SKV01.000", approach_doc),
        ("ZZ5SKV01/1/1/ZZ5SKV01.001",
         update("ZZ5SKV01", 1, "2024-05-01", "Wreck added",
                [{"op": "INSERT", "feature": wreck}])),
        ("ZZ6SKV01/1/0/ZZ6SKV01.000", harbour_doc),
        ("ZZ6SKV01/1/1/ZZ6SKV01.001",
         update("ZZ6SKV01", 1, "2024-04-01", "Buoy SKH 4 moved",
                [{"op": "MOVE", "id": buoy["id"], "geometry": point_at(4700.0, 1, w.fraction_for_depth(10.0))}])),
        ("ZZ6SKV01/1/2/ZZ6SKV01.002",
         update("ZZ6SKV01", 2, "2024-05-01", "Harbour light added",
                [{"op": "INSERT", "feature": light}])),
    ]
    return [(path, encode(document)) for path, document in files]


def certificate():
    """The demo medium's SA certificate: an EC P-256 key, self-signed, PEM, ten years."""
    if os.path.exists(CERTIFICATE):
        return
    with tempfile.TemporaryDirectory() as scratch:
        key = os.path.join(scratch, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-keyout", key, "-out", CERTIFICATE, "-days", "3650", "-subj", "/O=IHO/CN=IHO"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print("wrote %s" % os.path.relpath(CERTIFICATE, ROOT))


def main():
    general = Cell("ZZ3SKV01", 90000, -25000.0, 25000.0, -12000.0, 12000.0, 500.0, 1500.0)
    general.build()
    aids(general, -8000.0, 8000.0)
    landmarks(general)
    approach = Cell("ZZ5SKV01", 12000, -10000.0, 10000.0, -6000.0, 6000.0, 100.0, 500.0)
    approach.build()
    aids(approach, -8000.0, 8000.0)
    landmarks(approach)
    distance_marks(approach, -10000.0, 10000.0)
    tidal_station(approach)
    documents = {}
    for cell, information in ((general, "Skarvel Sound, general chart (demonstration, fictional)"),
                              (approach, "Skarvel Sound approach (demonstration, fictional)")):
        documents[cell.name] = document_of(cell, information)
        path = os.path.join(OUT, cell.name + ".geojson")
        write(path, encode(documents[cell.name]))
        print("wrote %s (%d features)" % (os.path.relpath(path, ROOT), len(cell.features)))

    write(os.path.join(OUT, WRECK_TEXT), wreck_text())
    write(os.path.join(OUT, WRECK_PICTURE), wreck_picture())
    print("wrote %s and %s beside them" % (WRECK_TEXT, WRECK_PICTURE))

    files = exchange_set(documents["ZZ5SKV01"], documents["ZZ3SKV01"], harbour())
    for path, data in files:
        write(os.path.join(EXCHANGE, path), data)
    catalogue = {"kinds": 1, "encrypted": False, "signatureOk": True, "crcOk": True, "iho": True,
                 "files": [path for path, _ in files],
                 "crc32": {path: "%08X" % (zlib.crc32(data) & 0xFFFFFFFF) for path, data in files}}
    write(os.path.join(EXCHANGE, "CATALOG.031"), encode(catalogue))
    print("wrote %s (%d files)" % (os.path.relpath(EXCHANGE, ROOT), len(files)))
    certificate()


if __name__ == "__main__":
    main()
