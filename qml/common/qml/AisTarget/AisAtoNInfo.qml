import QtQuick 2.15
import "TargetFormat.js" as Format

// An aid to navigation: its type, whether it is virtual, and its status page.
AisInfoPage {
    objectName: "AisAtoNInfo"
    rows: {
        var i = info, n = noData, p = position()
        var list = [
            [tr("Name"), Format.text(i, "name", n)],
            ["MMSI", Format.text(i, "mmsi", n)],
            [tr("Type"), Format.text(i, "type", n)],
            [tr("Kind"), i.virt === undefined ? n : (i.virt ? "Virtual" : "Real")],
            ["BRG", Format.course(i, "brg", n)],
            ["DIST", Format.distance(i, "dist", units.distanceUnit, n)],
            [tr("LAT"), p[0]],
            [tr("LON"), p[1]],
            [tr("Status"), i.page === undefined ? n
                           : (i.page === 5 ? "Mobile AtoN, Movement" : (i.page === 7 ? "Light, Racon, Health" : "Reserved"))]
        ]
        if (i.page === 5)
            list.push([tr("Direction"), Format.text(i, "dir", n)], [tr("Monitoring"), Format.text(i, "mon", n)])
        if (i.page === 7)
            list.push(["RACON", Format.text(i, "racon", n)], [tr("Light"), Format.text(i, "light", n)],
                      [tr("Health"), Format.text(i, "hlth", n)])
        return list
    }
}
