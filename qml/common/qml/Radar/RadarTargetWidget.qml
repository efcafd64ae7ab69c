import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/qml/Voyage"
import "qrc:/common/qml/AisTarget"
import "qrc:/common/qml/AisTarget/TargetFormat.js" as Format

// The ARPA side page: the selected radar target's data every second while one is selected, and
// at each move of own ship, whose figures (bearings, distance, CPA, TCPA) follow it.
Rectangle {
    id: widget
    objectName: "RadarTargetWidget"

    readonly property var radar: typeof RadarTargetModel !== "undefined" ? RadarTargetModel : null
    readonly property var targets: typeof Targets !== "undefined" ? Targets : null
    readonly property var table: typeof TargetsTableModel !== "undefined" ? TargetsTableModel : null
    readonly property var ownShip: typeof OwnShip !== "undefined" ? OwnShip : null
    property bool active: false
    property var info: ({})
    readonly property string noData: tr("N/D")
    readonly property string statusText: {
        switch (info.Status) {
        case 1: return tr("Lost")
        case 2: return tr("Query")
        case 3: return tr("Tracking")
        default: return noData
        }
    }
    // The number's caption; a reference target's value follows once.
    readonly property string numberCaption: tr("Number") + ":" + (info.isRef === true ? "; (R):" : "")

    function tr(text) { return qsTranslate("korvel::ecs::gui::Gui", text) }
    function refresh() { info = active && radar ? radar.getSelectedTargetData() : ({}) }
    function showBottom(name) {
        if (typeof sdkView !== "undefined" && sdkView && typeof sdkView.showBasementWidget === "function")
            sdkView.showBasementWidget(name, true)
    }

    color: styles.bottomWidget.colorBackground
    Component.onCompleted: active = targets !== null && targets.isTargetSelected() === 1

    Connections {
        target: widget.targets
        function onTargetSelected(type, foid) {
            widget.active = type === 1
            widget.refresh()
        }
    }
    // Once for the values of one pass (a fix comes in more than one sentence).
    Connections {
        target: widget.ownShip
        enabled: widget.visible && widget.active
        function onPositionChanged(lat, lon) { Qt.callLater(widget.refresh) }
        function onCogChanged(cog) { Qt.callLater(widget.refresh) }
        function onSogChanged(sog) { Qt.callLater(widget.refresh) }
        function onHdgChanged(hdg) { Qt.callLater(widget.refresh) }
    }
    Timer {
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: widget.visible && widget.active
        onTriggered: widget.refresh()
    }
    VoyageSource { id: units }

    LabelZintra {
        objectName: "noTarget"
        anchors.centerIn: parent
        visible: !widget.active
        // Another kind may be selected: its page shows it.
        text: widget.tr("No ARPA target selected")
    }
    // The rows scroll where the panel leaves less room than they need; the buttons stay in view at
    // the page's foot.
    TargetPageFrame {
        anchors.fill: parent
        visible: widget.active

        GridLayout {
            width: parent.width
            columns: 2
            columnSpacing: styles.spacing
            Repeater {
                model: {
                    var i = widget.info, n = widget.noData
                    var rows = [
                        [widget.tr("Name"), Format.text(i, "name", widget.tr("No data"))],
                        [widget.numberCaption, Format.text(i, "number", widget.tr("No data"))
                                               + (i.isRef === true ? " " + Format.text(i, "refValue", n) : "")],
                        [widget.tr("LAT"), Format.latitude(i.lat, n)],
                        [widget.tr("LON"), Format.longitude(i.lon, n)],
                        ["COG", Format.course(i, "cog", n)],
                        ["SOG", Format.speed(i, "sog", units.speedUnit, n)],
                        [widget.tr("BRG true"), Format.course(i, "brgTrue", n)],
                        [widget.tr("BRG rel."), Format.course(i, "brgRel", n)],
                        ["DIST", Format.distance(i, "dist", units.distanceUnit, n)],
                        ["CPA", Format.distance(i, "cpa", units.distanceUnit, n)],
                        ["TCPA", Format.text(i, "tcpa", n)],
                        [widget.tr("Status"), widget.statusText]
                    ]
                    var cells = []
                    for (var r = 0; r < rows.length; ++r)
                        cells.push(rows[r][0], rows[r][1])
                    return cells
                }
                delegate: LabelZintra {
                    objectName: (index % 2 ? "value_" : "caption_") + Math.floor(index / 2)
                    Layout.fillWidth: index % 2 === 1
                    textFormat: Text.PlainText
                    font.bold: index % 2 === 0
                    text: modelData
                }
            }
        }
        foot: RowLayout {
            width: parent.width
            ButtonZintra {
                objectName: "tableButton"
                Layout.fillWidth: true
                text: widget.tr("Targets")
                onClicked: {
                    widget.showBottom("TargetsTableWidget")
                    if (widget.table)
                        widget.table.setMode(0)
                }
            }
            ButtonZintra {
                objectName: "moreButton"
                Layout.fillWidth: true
                text: widget.tr("More")
                onClicked: {
                    widget.showBottom("TargetsTableWidget")
                    if (widget.radar)
                        widget.radar.openTargetDetailedInfoPage()
                }
            }
        }
    }
}
