import QtQuick 2.15
import HelpMethods 1.0
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Components/Dialogs"
import "qrc:/common/js/Methods.js" as Methods

// The selected radio-station (DSC) target: its data read every second while one is selected,
// the nature of its distress, and the officer's end of the distress.
Rectangle {
    id: widget
    objectName: "uswStationTarget"

    readonly property var station: typeof UswStationModel !== "undefined" ? UswStationModel : null
    readonly property var targets: typeof Targets !== "undefined" ? Targets : null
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
    readonly property string natureText: {
        var code = info.distCode
        if (!inDistress)
            return ""
        // A nature DSC does not name is undesignated distress, as the alarm says.
        var text = code >= 0 && code < natureTexts.length ? natureTexts[code] : ""
        return qsTranslate("QObject", text !== "" ? text : natureTexts[7])
    }
    readonly property bool inDistress: info.distCode !== undefined && info.distCode !== -1
    // "Name: value" of the page's rows: where the ship is first, the first thing a rescue needs.
    function rowText(row) {
        switch (row) {
        case 0: return tr("LAT") + ": " + (known(info.lat) ? Methods.latString(info.lat)
                                           : info.mmsi !== undefined ? tr("position unknown") : tr("N/D"))
        case 1: return tr("LON") + ": " + (known(info.lon) ? Methods.lonString(info.lon) : tr("N/D"))
        case 2: return tr("BRG") + ": " + number("brg", 1, "\u00b0")
        case 3: return tr("DIST") + ": " + number("dist", 2, " NM")
        case 4: return "COG: " + number("cog", 1, "\u00b0")
        case 5: return "SOG: " + (known(info.sog) ? units.checkVesselSpeedRead(Number(info.sog)).toFixed(1) + " "
                                                   + units.unitVesselSpeedLabel() : tr("N/D"))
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
        }
    }
    Timer {
        interval: 1000
        repeat: true
        running: widget.visible && widget.active
        onTriggered: widget.refresh()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: styles.spacing
        spacing: styles.spacing / 2

        LabelZintra {
            objectName: "uswTitle"
            Layout.fillWidth: true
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
            Layout.fillWidth: true
            visible: widget.inDistress
            padding: styles.padding / 2
            color: styles.textOn(styles.alertMostDangerousWidget.colorAlarm)
            background: Rectangle { color: styles.alertMostDangerousWidget.colorAlarm }
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "SOS " + widget.natureText
        }
        // The values in columns as wide as the widest, as many as the panel takes (one on a
        // narrow panel): none runs into the next, and one wider than the panel wraps, never cut.
        Flow {
            id: values
            objectName: "uswValues"
            Layout.fillWidth: true
            visible: widget.active
            spacing: styles.spacing
            readonly property real widest: {
                var w = 0
                for (var i = 0; i < rows.count; ++i)
                    if (rows.itemAt(i))
                        w = Math.max(w, rows.itemAt(i).implicitWidth)
                return w
            }
            Repeater {
                id: rows
                // Made once: the texts follow the readings.
                model: 7
                delegate: LabelZintra {
                    objectName: "uswRow" + index
                    width: Math.min(values.widest, values.width)
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: widget.rowText(index)
                }
            }
        }
        Item { Layout.fillHeight: true }
        ButtonZintra {
            objectName: "endDistressButton"
            Layout.fillWidth: true
            visible: widget.active && widget.inDistress
            text: widget.tr("End distress")
            onClicked: endDialog.open()
        }
    }

    SimpleDialog {
        id: endDialog
        objectName: "endDistressDialog"
        title: widget.tr("End the distress?")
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
