import QtQuick 2.15
import QtQuick.Controls 2.15

// Outlined button with a text or a tinted icon; the face fills with the outline colour while
// hovered (20 %), highlighted (35 %) or pressed (50 %).
Button {
    id: control

    property int borderWidth: 2
    property url buttonIconSource: ""
    property bool buttonHighlighted: false
    readonly property color outlineColor: buttonHighlighted ? styles.controls.colorBackgroundHighlighted
                                                            : styles.controls.colorButtonBackground
    // The label's colour; a view on a coloured face sets one that stands out from it. A
    // highlighted button keeps it and shows its state by a tinted face.
    property color textColor: styles.controls.colorText

    implicitHeight: Math.max(30 * sdkView.sf, styles.touchTarget)
    implicitWidth: Math.max(implicitHeight, label.implicitWidth + leftPadding + rightPadding)
    padding: 4 * sdkView.sf
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.3
    scale: down ? (buttonIconSource != "" ? 0.8 : 0.9) : 1
    Behavior on scale { NumberAnimation { duration: 100 } }
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 12 * sdkView.sf

    contentItem: Item {
        Text {
            id: label
            anchors.fill: parent
            visible: control.buttonIconSource == ""
            text: control.text
            font: control.font
            color: control.textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        ImageColored {
            anchors.fill: parent
            visible: control.buttonIconSource != ""
            source: control.buttonIconSource
            color: control.outlineColor
        }
    }
    background: Rectangle {
        radius: 3 * sdkView.sf
        border.width: control.borderWidth
        border.color: control.outlineColor
        color: Qt.rgba(control.outlineColor.r, control.outlineColor.g, control.outlineColor.b,
                       control.down ? 0.5 : control.hovered ? 0.2 : control.buttonHighlighted ? 0.35 : 0)
    }
}
