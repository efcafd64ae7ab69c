import QtQuick 2.15
import QtQuick.Layouts 1.15
import tolvek.settings 1.3
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Controls"
import "qrc:/common/qml/Voyage"
import "qrc:/common/qml/AisTarget/TargetFormat.js" as Format

// What own ship's AIS transponder transmits beside what the system holds, read every second;
// the system's data can be sent to the AIS devices at once.
PageFrame {
    id: page
    objectName: "AISOwnShip"
    title: qsTr("AIS own ship")

    readonly property var ais: typeof AisModel !== "undefined" ? AisModel : null
    readonly property var vessel: (typeof Settings !== "undefined" && Settings) ? Settings.Vessel : null
    readonly property var ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
    readonly property var voyage: typeof VoyageModel !== "undefined" ? VoyageModel : null
    property var info: ({})
    // Loaded once, when the page is built.
    readonly property var shipTypes: ais ? ais.getVisibleShipTypes() : ({})
    readonly property string noData: qsTr("No data")
    property int tick: 0

    function refresh() {
        info = ais ? ais.getAisOwnshipData() : ({})
        ++tick
    }
    function setting(key) {
        var v = vessel ? vessel.getSetting(key) : undefined
        return v === undefined || v === null || String(v) === "" ? noData : String(v)
    }
    // A figure of the system's own ship (its invokable of that name), undefined without one.
    function own(name) {
        if (!ownShip)
            return undefined
        if (name === "latitude" || name === "longitude") {
            var p = ownShip.position()
            return p && p.isValid ? p[name] : undefined
        }
        return typeof ownShip[name] === "function" ? ownShip[name]() : undefined
    }
    // The active voyage's figure of that name (a property or an invokable), or no data.
    function voyageValue(name) {
        if (!voyage || voyage[name] === undefined)
            return noData
        var v = typeof voyage[name] === "function" ? voyage[name]() : voyage[name]
        return v === undefined || v === null || String(v) === "" ? noData : String(v)
    }
    function settingMetres(key) {
        return Format.fixed({ m: vessel ? vessel.getSetting(key) : undefined }, "m", 1, " " + qsTr("m"), noData)
    }
    function status(code) {
        var text = ais && code !== undefined ? ais.getNavigationalStatusString(code) : ""
        return text === "" ? noData : text
    }
    function shipType(code) {
        return code !== undefined && shipTypes[String(code)] !== undefined ? shipTypes[String(code)] : noData
    }
    function metres(map, key) { return Format.fixed(map, key, 1, " " + qsTr("m"), noData) }

    // [caption, AIS, system]
    readonly property var rows: {
        tick
        var i = info, n = noData, v = VesselSettings
        var navStatus = setting(v.NAVIGATION_STATUS), type = setting(v.SHIP_TYPE)
        return [
            [qsTr("Call sign"), Format.text(i, "callsign", n), setting(v.CALL_SIGN)],
            [qsTr("Name"), Format.text(i, "name", n), setting(v.SHIP_NAME)],
            ["MMSI", Format.text(i, "mmsi", n), setting(v.MMSI)],
            ["IMO", Format.text(i, "imo", n), setting(v.IMO)],
            [qsTr("Persons on board"), n, setting(v.PEOPLE_ON_BOARD)],
            [qsTr("Destination"), Format.text(i, "dest", n), voyageValue("destination")],
            [qsTr("ETA (UTC)"), Format.text(i, "timeArrival", n), voyageValue("etaTime")],
            [qsTr("Navigational status"), i.navStatus === undefined ? n : status(i.navStatus),
             navStatus === n ? n : status(Number(navStatus))],
            [qsTr("Vessel type"), i.shipType === undefined ? n : shipType(i.shipType),
             type === n ? n : shipType(Number(type))],
            [qsTr("Maximum present static draught"), metres(i, "draught"),
             Format.fixed({ d: vessel ? vessel.getSetting(v.VESSEL_DRAUGHT_MAX) : undefined }, "d", 1, " " + qsTr("m"), n)],
            [qsTr("CCRP from bow"), metres(i, "ccrpA"), settingMetres(v.VESSEL_CCRP_A)],
            [qsTr("CCRP from stern"), metres(i, "ccrpB"), settingMetres(v.VESSEL_CCRP_B)],
            [qsTr("CCRP from port"), metres(i, "ccrpC"), settingMetres(v.VESSEL_CCRP_C)],
            [qsTr("CCRP from starboard"), metres(i, "ccrpD"), settingMetres(v.VESSEL_CCRP_D)],
            [qsTr("Position source"), Format.text(i, "src", n), n],
            [qsTr("LAT"), Format.latitude(i.lat, n), Format.latitude(own("latitude"), n)],
            [qsTr("LON"), Format.longitude(i.lon, n), Format.longitude(own("longitude"), n)],
            ["COG", Format.course(i, "cog", n), Format.course({ c: own("cog") }, "c", n)],
            ["SOG", Format.speed(i, "sog", units.speedUnit, n), Format.speed({ s: own("sog") }, "s", units.speedUnit, n)],
            ["HDG", Format.course(i, "hdg", n), Format.course({ h: own("hdg") }, "h", n)],
            ["ROT", Format.fixed(i, "rot", 1, qsTr("\u00b0/min"), n), Format.fixed({ r: own("rot") }, "r", 1, qsTr("\u00b0/min"), n)]
        ]
    }

    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: page.visible
        onTriggered: page.refresh()
    }
    VoyageSource { id: units }

    ColumnLayout {
        anchors.fill: parent
        spacing: styles.spacing

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: grid.implicitHeight
            clip: true
            GridLayout {
                id: grid
                width: parent.width
                columns: 3
                columnSpacing: styles.spacing
                LabelZintra { text: "" }
                LabelZintra { text: qsTr("AIS transmits"); font.bold: true }
                LabelZintra { text: qsTr("System data"); font.bold: true }
                Repeater {
                    model: page.rows.length * 3
                    delegate: LabelZintra {
                        objectName: ["caption_", "ais_", "system_"][index % 3] + Math.floor(index / 3)
                        Layout.fillWidth: index % 3 !== 0
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.bold: index % 3 === 0
                        text: page.rows[Math.floor(index / 3)][index % 3]
                    }
                }
            }
        }
        ButtonZintra {
            objectName: "sendToAis"
            text: qsTr("Send data to AIS device")
            onClicked: if (page.ais) page.ais.sendDataToAisDevices()
        }
    }
}
