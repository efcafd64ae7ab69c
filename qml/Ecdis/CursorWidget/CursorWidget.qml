import QtQuick 2.15
import QtQuick.Controls 2.15 as Q
import "qrc:/common/qml/Controls"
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

    spacing: Theme.spacing / 2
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

    Label {
        objectName: "cursorText"
        width: widget.width
        font.pixelSize: Theme.smallFontSize
        wrapMode: Text.Wrap
        text: widget.cursorText
    }
    Row {
        spacing: Theme.spacing
        Common.CursorWidget {
            objectName: "devices"
            width: widget.width - indicator.width - Theme.spacing
            devices: widget.devices
        }
        Rectangle {
            id: indicator
            objectName: "externalConnection"
            // The abbreviation's key, for the tooltips of the GUI shell.
            // LATER(tooltips): the text through the abbreviations of the tooltip controller.
            readonly property string abbreviation: "EXT_NETWORK"
            readonly property string tooltip: qsTr("Uncontrolled connection")
            visible: widget.externalConnection
            opacity: widget.lit ? 1 : 0.15
            width: extText.implicitWidth + Theme.padding
            height: Theme.iconSize
            radius: Theme.radius
            color: Theme.warning
            Text {
                id: extText
                anchors.centerIn: parent
                text: "EXT"
                font.pixelSize: Theme.smallFontSize
                font.bold: true
                color: Theme.textOnAccent
            }
            MouseArea {
                id: indicatorHover
                anchors.fill: parent
                hoverEnabled: true
            }
            Q.ToolTip.visible: indicatorHover.containsMouse
            Q.ToolTip.text: indicator.tooltip
        }
    }
}
