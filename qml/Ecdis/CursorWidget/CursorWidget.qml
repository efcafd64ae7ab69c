import QtQuick 2.15
import Tooltips 1.0
import QtQuick.Controls 2.15 as Q
import "qrc:/common/qml/Components"
import "qrc:/common/qml/CursorWidget" as Common

// The main window's cursor readout: the cursor position text, the console's devices and the
// indicator of an uncontrolled external connection, blinking once a second from the first
// connection's opening until the last one's closing.
Column {
    id: widget

    property string cursorText: ""
    property var devices: typeof ExternalDevices !== "undefined" ? ExternalDevices : null
    property bool externalConnection: false
    property bool lit: true

    spacing: styles.spacing / 2
    Component.onCompleted: externalConnection = !!devices && !!devices.openConnections
                                                && devices.openConnections().length > 0
    Connections {
        target: widget.devices
        ignoreUnknownSignals: true
        function onExternalNetworkConnectionOpened(source) { widget.externalConnection = true }
        function onExternalNetworkConnectionClosed(source) { widget.externalConnection = false }
    }
    Timer {
        objectName: "blinkTimer"
        interval: 1000
        repeat: true
        running: widget.externalConnection
        onRunningChanged: widget.lit = true
        onTriggered: widget.lit = !widget.lit
    }

    // Its three lines at any width: a line too long for the panel is set smaller, never wrapped to
    // a fourth that would take the room of the side pages above.
    LabelZintra {
        id: readout
        objectName: "cursorText"
        width: widget.width
        height: 3 * readoutLine.height
        font.pixelSize: styles.smallFontSize
        wrapMode: Text.NoWrap
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.max(1, Math.round(styles.smallFontSize * 0.6))
        text: widget.cursorText
    }
    FontMetrics {
        id: readoutLine
        font: readout.font
    }
    Row {
        spacing: styles.spacing
        Common.CursorWidget {
            objectName: "devices"
            width: widget.width - indicator.width - styles.spacing
            devices: widget.devices
        }
        Rectangle {
            id: indicator
            objectName: "externalConnection"
            readonly property var tips: typeof TooltipControllerObj !== "undefined" ? TooltipControllerObj : null
            readonly property string tooltip: tips ? tips.getAbbrevStr(TooltipController.EXT_NETWORK) : ""
            visible: widget.externalConnection
            opacity: widget.lit ? 1 : 0.15
            width: extText.implicitWidth + styles.padding
            height: styles.iconSize
            radius: styles.radius
            color: styles.alertMostDangerousWidget.colorWarning
            Text {
                id: extText
                anchors.centerIn: parent
                text: "EXT"
                font.pixelSize: styles.smallFontSize
                font.bold: true
                color: styles.controls.colorButtonText
            }
            MouseArea {
                id: indicatorHover
                anchors.fill: parent
                hoverEnabled: true
            }
            Q.ToolTip.visible: indicatorHover.containsMouse && indicator.tips && indicator.tips.enabled
                               && indicator.tooltip !== ""
            Q.ToolTip.text: indicator.tooltip
        }
    }
}
