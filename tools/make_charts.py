#!/usr/bin/env python3
"""Writes the demonstration chart data set of Skarvel Sound (a fictional waterway) to
data/charts/enc_storage/Demo/: a general cell and an approach cell in the engine stand-in's
GeoJSON form (see platform/engine/README.md). Run from anywhere; the output is deterministic.
"""
import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import waterway as w  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "data", "charts", "enc_storage", "Demo")

CONTOURS = [2.0, 5.0, 10.0, 20.0]
BANDS = [(0.0, 2.0), (2.0, 5.0), (5.0, 10.0), (10.0, 20.0)]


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
                "OBJNAM": "Wreck of the Lindholm", "_viewingGroup": 34051}, 2000.0, 1, 0.8)
    cell.point({"class": "OBSTRN", "CATOBS": 1, "VALSOU": 6.2, "WATLEV": 3, "_viewingGroup": 34051},
               -4000.0, -1, 0.75)
    cell.point({"class": "UWTROC", "VALSOU": 1.2, "WATLEV": 3, "_viewingGroup": 34051}, 4500.0, 1, 0.93)


def distance_marks(cell, x0, x1):
    x = x0
    km = 0
    while x <= x1:
        lon, lat = w.to_lonlat(x, w.centre(x))
        cell.add({"class": "DISMAR", "OBJNAM": "km %d" % km, "WTWDIS": float(km), "_viewingGroup": 27050},
                 {"type": "Point", "coordinates": [lon, lat]})
        x += 1000.0
        km += 1


def main():
    os.makedirs(OUT, exist_ok=True)
    general = Cell("ZZ3SKV01", 90000, -25000.0, 25000.0, -12000.0, 12000.0, 500.0, 1500.0)
    general.build()
    aids(general, -8000.0, 8000.0)
    approach = Cell("ZZ5SKV01", 12000, -10000.0, 10000.0, -6000.0, 6000.0, 100.0, 500.0)
    approach.build()
    aids(approach, -8000.0, 8000.0)
    distance_marks(approach, -10000.0, 10000.0)
    for cell, information in ((general, "Skarvel Sound, general chart (demonstration, fictional)"),
                              (approach, "Skarvel Sound approach (demonstration, fictional)")):
        bounds = (w.to_lonlat(cell.x0, cell.y0), w.to_lonlat(cell.x1, cell.y1))
        path = os.path.join(OUT, cell.name + ".geojson")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(cell.document(information, bounds), f, separators=(",", ":"))
            f.write("\n")
        print("wrote %s (%d features)" % (os.path.relpath(path, ROOT), len(cell.features)))


if __name__ == "__main__":
    main()
