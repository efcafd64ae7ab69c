import QtQuick 2.15
import HelpMethods 1.0
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/js/Methods.js" as Methods
import "TargetFormat.js" as Format

// The selected radio-station (DSC) target: its data read every second while one is selected,
// and again at each move of own ship (bearing and distance are from where own ship is now), how
// old its position is and when it called, the nature of its distress, and the officer's end of
// the distress. What the officer steers by in an approach (bearing, distance, the position's age)
// and the End stand at the page's top, in view however little room the panel leaves; the rest
// scrolls below them.
Rectangle {
    id: widget
    objectName: "uswStationTarget"

    readonly property var station: typeof UswStationModel !== "undefined" ? UswStationModel : null
    readonly property var targets: typeof Targets !== "undefined" ? Targets : null
    readonly property var ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
    // A radio-station target is selected (kind 2).
    property bool active: targets !== null && targets.isTargetSelected() === 2
    property var info: ({})
    readonly property var natureTexts: [
        QT_TRANSLATE_NOOP("QObject", "Fire, explosion"), QT_TRANSLATE_NOOP("QObject", "Flood"),
        QT_TRANSLATE_NOOP("QObject", "Collision"), QT_TRANSLATE_NOOP("QObject", "Stranding"),
        QT_TRANSLATE_NOOP("QObject", "Roll, danger of overturning"), QT_TRANSLATE_NOOP("QObject", "Sinking"),
        QT_TRANSLATE_NOOP("QObject", "The ship is disabled and drifting"),
        QT_TRANSLATE_NOOP("QObject", "Undesignated distress"),
        QT_TRANSLATE_NOOP("QObject", "The crew leaves the ship"), QT_TRANSLATE_NOOP("QObject", "Pirate/Armed attack"),
        QT_TRANSLATE_NOOP("QObject", "Person overboard"), "", QT_TRANSLATE_NOOP("QObject", "EPIRB transmission (EPIRB)")]

    HelpMethods { id: units }

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function known(value) { return value !== undefined && value !== null && !isNaN(value) }
    function number(key, decimals, unit) {
        return known(info[key]) ? Number(info[key]).toFixed(decimals) + unit : tr("N/D")
    }
    function refresh() {
        info = active && station ? station.getSelectedTargetData() : ({})
    }
    // "45 s", "12 min 05 s", "3 h 07 min".
    function ageText(seconds) {
        if (!known(seconds) || seconds < 0)
            return tr("N/D")
        var s = Math.floor(seconds)
        var two = function(n) { return (n < 10 ? "0" : "") + n }
        if (s < 60)
            return s + " " + tr("s")
        if (s < 3600)
            return Math.floor(s / 60) + " " + tr("min") + " " + two(s % 60) + " " + tr("s")
        return Math.floor(s / 3600) + " " + tr("h") + " " + two(Math.floor(s / 60) % 60) + " " + tr("min")
    }
    readonly property string natureText: {
        var code = info.distCode
        if (!inDistress)
            return ""
        // A nature DSC does not name is undesignated distress, as the alarm says.
        var text = code >= 0 && code < natureTexts.length ? natureTexts[code] : ""
        return qsTranslate("QObject", text !== "" ? text : natureTexts[7])
    }
    readonly property bool inDistress: info.distCode !== undefined && info.distCode !== -1
    // "Name: value" of the page's rows: first the figures steered by in an approach
    // (`figureRows` of them), then where the ship is and how it moves.
    readonly property int figureRows: 3
    function rowText(row) {
        switch (row) {
        case 0: return tr("BRG") + ": " + (known(info.brg) ? Methods.directionText(info.brg, 1) + "\u00b0" : tr("N/D"))
        case 1: return tr("DIST") + ": " + number("dist", 2, " NM")
        // The ship may have moved since: how long ago it was there.
        case 2: return tr("Position age") + ": " + ageText(info.positionAge)
        case 3: return tr("LAT") + ": " + (known(info.lat) ? Methods.latString(info.lat)
                                           : info.mmsi !== undefined ? tr("position unknown") : tr("N/D"))
        case 4: return tr("LON") + ": " + (known(info.lon) ? Methods.lonString(info.lon) : tr("N/D"))
        case 5: return "COG: " + Format.course(info, "cog", tr("N/D"))
        case 6: return "SOG: " + (known(info.sog) ? units.checkVesselSpeedRead(Number(info.sog)).toFixed(1) + " "
                                                   + units.unitVesselSpeedLabel() : tr("N/D"))
        // Only a ship that called has a time of the call.
        case 7: return known(info.calledAt) && info.calledAt > 0 ? tr("Call") + ": " + Format.time(info.calledAt, "") : ""
        default: return tr("Source") + ": " + qsTranslate("QObject", "DSC")
        }
    }

    color: styles.bottomWidget.colorBackground
    onActiveChanged: refresh()
    onVisibleChanged: refresh()

    Connections {
        target: widget.targets
        function onTargetSelected(type, foid) {
            widget.active = type === 2
            widget.refresh()
            // The question named another ship: its End would end the one selected now.
            if (endDialog.opened && (type !== 2 || String(foid) !== endDialog.mmsi))
                endDialog.close()
        }
    }
    Connections {
        target: widget.ownShip
        enabled: widget.visible && widget.active
        function onPositionChanged(lat, lon) { Qt.callLater(widget.refresh) }
    }
    Timer {
        interval: 1000
        repeat: true
        running: widget.visible && widget.active
        onTriggered: widget.refresh()
    }

    TargetPageFrame {
        anchors.fill: parent
        scrollerName: "uswPageScroller"
        barName: "uswPageScrollBar"

        head: [
            ValueFlow {
                objectName: "uswFigures"
                width: parent.width
                visible: widget.active
                texts: [widget.rowText(0), widget.rowText(1), widget.rowText(2)]
            },
            ButtonZintra {
                objectName: "endDistressButton"
                width: parent.width
                visible: widget.active && widget.inDistress
                text: widget.tr("End distress")
                onClicked: {
                    endDialog.mmsi = String(widget.info.mmsi)
                    endDialog.nature = widget.natureText
                    endDialog.open()
                }
            }
        ]

        LabelZintra {
            objectName: "uswTitle"
            width: parent.width
            font.bold: true
            // At a word's end only: an MMSI broken in two is misread.
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: widget.active ? "DSC " + (widget.info.mmsi === undefined ? widget.tr("N/D") : widget.info.mmsi)
                                : widget.tr("No DSC target selected")
        }
        // On the alarm's face, as the alert row shows an alarm: the alarm's red as text reads on
        // no panel at night.
        LabelZintra {
            objectName: "uswNature"
            width: parent.width
            visible: widget.inDistress
            padding: styles.padding / 2
            color: styles.textOn(styles.alertMostDangerousWidget.colorAlarm)
            background: Rectangle { color: styles.alertMostDangerousWidget.colorAlarm }
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "SOS " + widget.natureText
        }
        ValueFlow {
            objectName: "uswValues"
            width: parent.width
            visible: widget.active
            first: widget.figureRows
            texts: [widget.rowText(3), widget.rowText(4), widget.rowText(5), widget.rowText(6), widget.rowText(7),
                    widget.rowText(8)]
        }
    }

    // Names the ship whose distress it ends: two ships may be in distress at once.
    SimpleDialog {
        id: endDialog
        objectName: "endDistressDialog"
        property string mmsi: ""
        property string nature: ""
        title: widget.tr("End the distress?") + "\nMMSI " + mmsi + "\n" + nature
        applyText: widget.tr("End")
        onApply: {
            close()
            if (widget.station)
                widget.station.stopSelectedTargetDistress()
            widget.refresh()
        }
        onCancel: close()
    }
}
