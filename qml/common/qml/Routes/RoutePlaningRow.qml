import QtQuick 2.15
import QtQuick.Layouts 1.15
import "qrc:/common/qml/Components"
import "qrc:/common/js/Methods.js" as Methods

// One waypoint row of the planning page; edits go to the selected rows.
Rectangle {
    id: row

    property var planner
    property var shown
    readonly property bool selected: page.selectedRows.indexOf(index) >= 0
    readonly property var radius: turnRadiusRole
    // Check icons: 0 not checked, 1 clear, 2 orange, 3 yellow, 4 red.
    readonly property var dangerColors: ["transparent", styles.voyageWidget.colorXtdStarboard, "#FF8C00",
                                         styles.voyageWidget.colorWarning, styles.voyageWidget.colorAlarm]

    implicitHeight: 24 * sdkView.sf
    color: selected ? styles.controls.colorBackgroundHighlighted : "transparent"

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            objectName: "danger"
            Layout.preferredWidth: row.planner.columnWidths[0] * sdkView.sf
            Layout.fillHeight: true
            color: row.dangerColors[Math.max(0, Math.min(4, dangerRole))]
            LabelZintra { anchors.centerIn: parent; text: dangerRole === 0 ? "\u2715" : dangerRole === 1 ? "\u2713" : "!" }
            TapArea {
                anchors.fill: parent
                onTapped: {
                    if (dangerRole >= 2) {
                        row.planner.editor.btnShowDangersClicked(index)
                        row.planner.requestWidgetMode(6)
                    }
                }
            }
        }
        ButtonZintra {
            objectName: "centre"
            Layout.preferredWidth: row.planner.columnWidths[1] * sdkView.sf
            implicitWidth: 24 * sdkView.sf
            text: "\u25CE"
            onClicked: row.planner.editor.wpCenterMap(index)
        }
        RouteTableCell { Layout.preferredWidth: row.planner.columnWidths[2] * sdkView.sf; text: indexRole; onClicked: row.planner.select(index) }
        RouteTableCell {
            objectName: "lat"
            Layout.preferredWidth: row.planner.columnWidths[3] * sdkView.sf
            text: latRole
            editable: true
            onClicked: row.planner.select(index)
            onAccepted: row.planner.edit("latRole", text)
        }
        RouteTableCell {
            objectName: "lon"
            Layout.preferredWidth: row.planner.columnWidths[4] * sdkView.sf
            text: lonRole
            editable: true
            onClicked: row.planner.select(index)
            onAccepted: row.planner.edit("lonRole", text)
        }
        RouteTableCell {
            objectName: "turning"
            Layout.preferredWidth: row.planner.columnWidths[5] * sdkView.sf
            text: {
                var nm = parseFloat(row.radius[0])
                return isFinite(nm) ? row.shown.checkSmallDistanceRead(nm).toFixed(row.shown.smallDistanceIsCbl ? 2 : 0) : "--"
            }
            warning: !row.radius[1]
            editable: true
            validator: DoubleValidator { bottom: 0 }
            onClicked: row.planner.select(index)
            onAccepted: row.planner.edit("turnRadiusRole", row.shown.checkSmallDistanceWrite(parseFloat(text)))
        }
        RouteTableCell {
            objectName: "xtdPort"
            Layout.preferredWidth: row.planner.columnWidths[6] * sdkView.sf
            text: Number(devPortRole).toFixed(3)
            warning: row.planner.editor.getXtdStatus(true, index) === 1 && devPortRole >= 0
            editable: true
            validator: DoubleValidator { bottom: 0 }
            onClicked: row.planner.select(index)
            onAccepted: row.planner.edit("devPortRole", parseFloat(text))
        }
        RouteTableCell {
            objectName: "xtdStarboard"
            Layout.preferredWidth: row.planner.columnWidths[7] * sdkView.sf
            text: Number(devStarRole).toFixed(3)
            warning: row.planner.editor.getXtdStatus(false, index) === 1 && devStarRole >= 0
            editable: true
            validator: DoubleValidator { bottom: 0 }
            onClicked: row.planner.select(index)
            onAccepted: row.planner.edit("devStarRole", parseFloat(text))
        }
        RouteTableCell {
            id: speed
            objectName: "speed"
            Layout.preferredWidth: row.planner.columnWidths[8] * sdkView.sf
            // Stored in knots; shown and typed in the speed unit of the settings.
            text: row.shown.checkVesselSpeedRead(Number(plannedSpeedRole)).toFixed(row.shown.vesselSpeedIsKmh ? 2 : 1)
            editable: true
            validator: DoubleValidator { bottom: 0 }
            onClicked: row.planner.select(index)
            // The shown value is rounded: only a changed text is written back.
            onAccepted: if (text !== speed.text) row.planner.edit("plannedSpeedRole", row.shown.checkVesselSpeedWrite(parseFloat(text)))
        }
        RouteTableCell {
            objectName: "legGeometry"
            Layout.preferredWidth: row.planner.columnWidths[9] * sdkView.sf
            text: legGeometryRole === 0 ? "RL" : "GC"
            onClicked: {
                row.planner.select(index)
                row.planner.edit("legGeometryRole", legGeometryRole === 0 ? 1 : 0)
            }
        }
        RouteTableCell { Layout.preferredWidth: row.planner.columnWidths[10] * sdkView.sf; text: Number(legDistRole).toFixed(2) }
        RouteTableCell { Layout.preferredWidth: row.planner.columnWidths[11] * sdkView.sf; text: Methods.directionText(legBearRole, 1) + "°" }
        RouteTableCell {
            objectName: "current"
            Layout.preferredWidth: row.planner.columnWidths[12] * sdkView.sf
            text: isStreamUpRole ? "\u2713" : ""
            onClicked: {
                row.planner.select(index)
                row.planner.edit("isStreamUpRole", !isStreamUpRole)
            }
        }
        RouteTableCell {
            objectName: "wpName"
            Layout.fillWidth: true
            text: nameRole
            editable: true
            onClicked: row.planner.select(index)
            onAccepted: row.planner.edit("nameRole", text)
        }
    }
    SelectionFrame { visible: selected }
}
