import QtQuick 2.15
import "TargetFormat.js" as Format

// A search-and-rescue aircraft: its navigation data and altitude.
AisInfoPage {
    objectName: "AisSARInfo"
    messagesShown: true
    rows: {
        var i = info, n = noData, p = position()
        return [
            [tr("Name"), Format.text(i, "name", n)],
            ["MMSI", Format.text(i, "mmsi", n)],
            ["BRG", Format.course(i, "brg", n)],
            ["DIST", Format.distance(i, "dist", units.distanceUnit, n)],
            ["COG", Format.course(i, "cog", n)],
            ["SOG", Format.speed(i, "sog", units.speedUnit, n)],
            ["HDG", Format.course(i, "hdg", n)],
            ["ROT", Format.fixed(i, "rot", 1, tr("\u00b0/min"), n)],
            [tr("Altitude"), Format.fixed(i, "alt", 1, " " + tr("m"), n)],
            [tr("Altitude source"), i.altSrc === undefined ? n : (i.altSrc === 1 ? "GNSS" : "Barometric source")],
            [tr("LAT"), p[0]],
            [tr("LON"), p[1]],
            [tr("Accuracy"), i.acc === undefined ? n : (i.acc ? "\u226410 m" : ">10 m")],
            ["RAIM", i.raim === undefined ? n : (i.raim ? "in use" : "not in use")]
        ]
    }
}
