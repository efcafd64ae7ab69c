import QtQuick 2.15
import "qrc:/common/qml/Components"
import "TargetFormat.js" as Format

// A vessel (also a SART, MOB or EPIRB transmitter): its navigation data, CPA/TCPA and status;
// "RDS" shows the rendezvous page while the host has found a rendezvous.
AisInfoPage {
    id: vessel
    objectName: "AisVesselInfo"

    property bool rendezvousFound: false
    signal rendezvousRequested()

    messagesShown: true
    rows: {
        var i = info, n = noData, p = position()
        return [
            [tr("Name"), Format.text(i, "name", n)],
            ["MMSI", Format.text(i, "mmsi", n)],
            [tr("Call sign"), Format.text(i, "callsign", n)],
            [(i.stsnam !== undefined ? i.stsnam : tr("Nav.status")) + ":", Format.text(i, "sts", n)],
            ["BRG", Format.course(i, "brg", n)],
            ["DIST", Format.distance(i, "dist", units.distanceUnit, n)],
            ["CPA", Format.distance(i, "cpa", units.distanceUnit, n)],
            ["TCPA", Format.text(i, "tcpa", n)],
            ["COG", Format.course(i, "cog", n)],
            ["SOG", Format.speed(i, "sog", units.speedUnit, n)],
            ["HDG", Format.course(i, "hdg", n)],
            ["ROT", Format.fixed(i, "rot", 1, tr("\u00b0/min"), n)],
            [tr("LAT"), p[0]],
            [tr("LON"), p[1]],
            [tr("Accuracy"), i.acc === undefined ? n : (i.acc ? "\u226410 m" : ">10 m")],
            ["RAIM", i.raim === undefined ? n : (i.raim ? "in use" : "not in use")]
        ]
    }
    extraButtons: [
        ButtonZintra {
            objectName: "rendezvousButton"
            visible: vessel.rendezvousFound
            text: "RDS"
            onClicked: vessel.rendezvousRequested()
        }
    ]
}
