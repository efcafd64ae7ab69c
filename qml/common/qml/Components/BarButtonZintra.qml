import QtQuick 2.15
import QtQuick.Controls 2.15

// Link-like button of a bar: "• " + text, or a tinted icon when `source` is set. `press` keeps
// the highlighted colour; `blinking` makes the icon alternate every 500 ms.
Button {
    id: control

    property url source: ""
    property bool press: false
    property bool blinking: false
    property bool blinkOn: false
    readonly property color shownColor: !enabled ? styles.bottomWidget.colorBarButtonDisabled
                                        : press || hovered || down || (blinking && blinkOn)
                                          ? styles.bottomWidget.colorBarButtonHighlighted
                                          : styles.bottomWidget.colorBarButton

    implicitHeight: Math.max(30 * sdkView.sf, styles.touchTarget)
    implicitWidth: Math.max(styles.touchTarget,
                            (source != "" ? 30 * sdkView.sf : label.implicitWidth) + leftPadding + rightPadding)
    padding: 2 * sdkView.sf
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.5
    scale: down ? (source != "" ? 0.8 : 0.9) : 1
    Behavior on scale { NumberAnimation { duration: 100 } }
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 16 * sdkView.sf

    Timer {
        interval: 500
        repeat: true
        running: control.blinking && control.visible
        onTriggered: control.blinkOn = !control.blinkOn
        onRunningChanged: if (!running) control.blinkOn = false
    }

    contentItem: Item {
        Text {
            id: label
            anchors.fill: parent
            visible: control.source == ""
            text: "\u2022 " + control.text
            font: control.font
            color: control.shownColor
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        ImageColored {
            anchors.fill: parent
            visible: control.source != ""
            source: control.source
            color: control.shownColor
        }
    }
    background: Item {}
}
