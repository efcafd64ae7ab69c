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
            textFormat: Text.PlainText
            text: widget.active ? "DSC " + (widget.info.mmsi === undefined ? widget.tr("N/D") : widget.info.mmsi)
                                : widget.tr("No DSC target selected")
        }
        LabelZintra {
            objectName: "uswNature"
            Layout.fillWidth: true
            visible: widget.inDistress
            color: styles.alertMostDangerousWidget.colorAlarm
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "SOS " + widget.natureText
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            visible: widget.active
            Repeater {
                model: [
                    ["COG", widget.number("cog", 1, "\u00b0")],
                    ["SOG", widget.known(widget.info.sog)
                            ? units.checkVesselSpeedRead(Number(widget.info.sog)).toFixed(1) + " " + units.unitVesselSpeedLabel()
                            : widget.tr("N/D")],
                    [widget.tr("BRG"), widget.number("brg", 1, "\u00b0")],
                    [widget.tr("DIST"), widget.number("dist", 2, " NM")],
                    [widget.tr("LAT"), widget.known(widget.info.lat) ? Methods.latString(widget.info.lat)
                                       : widget.info.mmsi !== undefined ? widget.tr("position unknown") : widget.tr("N/D")],
                    [widget.tr("LON"), widget.known(widget.info.lon) ? Methods.lonString(widget.info.lon) : widget.tr("N/D")],
                    [widget.tr("Source"), qsTranslate("QObject", "DSC")]
                ]
                delegate: LabelZintra {
                    objectName: "uswRow" + index
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: modelData[0] + ": " + modelData[1]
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
