import QtQuick 2.15
import GroundCheckWidgetPainter 1.0
import "qrc:/common/qml/Components"

// The strip of the directions ahead: the hazards the last grounding check found (alarm marks for
// the manoeuvring zone), the sector outside the scan zone shaded, own course in the middle, the
// course to steer of the active voyage and the coming turn.
Rectangle {
    id: root

    property var model: (typeof GroundCheckModel !== "undefined") ? GroundCheckModel : null
    readonly property real span: model && model.widgetScanAngle > 0 ? model.widgetScanAngle : 180
    readonly property real scan: model ? model.scanZoneAngle : 0
    readonly property real relative: model ? model.ctsRelativeHdg : NaN
    readonly property bool voyaging: model ? model.isVoyaging : false
    readonly property real margin: Math.max(0, (span - scan) / 2 * width / span)
    // -1 a turn to port ahead, 1 to starboard, 0 none
    property int turn: 0

    implicitHeight: styles.controlHeight
    color: styles.groundCheckWidget.colorBackground
    clip: true

    Rectangle {
        objectName: "portMargin"
        width: root.margin
        height: root.height
        color: styles.groundCheckWidget.colorSector
    }
    Rectangle {
        objectName: "starboardMargin"
        x: root.width - width
        width: root.margin
        height: root.height
        color: styles.groundCheckWidget.colorSector
    }
    GroundCheckWidgetPainter {
        id: painter
        objectName: "hazardPainter"
        anchors.fill: parent
        warningColor: styles.alertMostDangerousWidget.colorWarning
        alarmColor: styles.groundCheckWidget.colorHazard
        pointHazardWidth: Math.round(4 * sdkView.sf)
    }
    Rectangle {
        objectName: "ownCourse"
        x: Math.round(root.width / 2 - width / 2)
        width: Math.max(1, Math.round(sdkView.sf))
        height: root.height
        color: styles.groundCheckWidget.colorOwnShip
    }
    Rectangle {
        objectName: "courseToSteer"
        visible: root.voyaging && isFinite(root.relative)
        x: root.width / 2 + (isFinite(root.relative) ? root.relative : 0) * root.width / root.span - width / 2
        width: Math.max(2, Math.round(2 * sdkView.sf))
        height: root.height / 2
        color: styles.groundCheckWidget.colorText
    }
    LabelZintra {
        objectName: "turnArrow"
        visible: root.turn !== 0
        anchors.verticalCenter: parent.verticalCenter
        x: root.turn > 0 ? root.width - width - styles.padding : styles.padding
        color: styles.groundCheckWidget.colorText
        text: root.turn > 0 ? "\u25b6" : "\u25c0"
    }

    // A check runs with each fix: its hazards are drawn on the display's pace.
    property bool hazardsPending: false
    Connections {
        target: styles
        function onPaced() {
            if (!root.hazardsPending)
                return
            root.hazardsPending = false
            painter.update()
        }
    }
    Connections {
        target: root.model
        ignoreUnknownSignals: true
        function onNewHazards() { root.hazardsPending = true }
        function onPrepareToTurn() { root.turn = root.model.ctsRelativeHdg > 0 ? 1 : -1 }
        function onIsVoyagingChanged(value) { if (!value) root.turn = 0 }
    }
}
