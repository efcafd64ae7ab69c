import QtQuick 2.15
import "TargetFormat.js" as Format

// A base station: where it is and who it is.
AisInfoPage {
    objectName: "AisBaseStationInfo"
    rows: {
        var i = info, n = noData, p = position()
        return [
            [tr("Name"), Format.text(i, "name", n)],
            ["MMSI", Format.text(i, "mmsi", n)],
            [tr("Call sign"), Format.text(i, "callsign", n)],
            ["BRG", Format.course(i, "brg", n)],
            ["DIST", Format.distance(i, "dist", units.distanceUnit, n)],
            [tr("LAT"), p[0]],
            [tr("LON"), p[1]],
            [tr("Accuracy"), i.acc === undefined ? n : (i.acc ? "\u226410 m" : ">10 m")],
            ["RAIM", i.raim === undefined ? n : (i.raim ? "in use" : "not in use")]
        ]
    }
}
