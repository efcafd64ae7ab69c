import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls/Faces.js" as Faces

// Outlined button with a text or a tinted icon; the face fills with the outline colour while
// hovered (20 %) or pressed (50 %). Highlighted (a mode switched on) it is a filled button in the
// switched-on colours: on and off are told apart at a glance in every palette.
Button {
    id: control

    property int borderWidth: 2
    property url buttonIconSource: ""
    property bool buttonHighlighted: false
    readonly property color outlineColor: styles.controls.colorButtonBackground
    // The label's colour, the dialogs' on a dialog; a view on a coloured face sets one that
    // stands out from it.
    property bool standsOnDialog: false
    property color textColor: standsOnDialog ? styles.controls.colorDialogText : styles.controls.colorText
    readonly property color shownTextColor: buttonHighlighted ? styles.colorSwitchedOnText : textColor

    implicitHeight: Math.max(30 * sdkView.sf, styles.touchTarget)
    implicitWidth: Math.max(implicitHeight, label.implicitWidth + leftPadding + rightPadding)
    padding: 4 * sdkView.sf
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.3
    onParentChanged: standsOnDialog = Faces.onDialog(control)
    Component.onCompleted: standsOnDialog = Faces.onDialog(control)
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
            color: control.shownTextColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        ImageColored {
            anchors.fill: parent
            visible: control.buttonIconSource != ""
            source: control.buttonIconSource
            // The label's colour: the outline's stands too close to the panels at dusk and night.
            color: control.shownTextColor
        }
    }
    background: Rectangle {
        radius: 3 * sdkView.sf
        border.width: control.borderWidth
        border.color: control.outlineColor
        color: control.buttonHighlighted ? styles.colorSwitchedOn
                                         : Qt.rgba(control.outlineColor.r, control.outlineColor.g,
                                                   control.outlineColor.b, control.down ? 0.5 : control.hovered ? 0.2 : 0)
    }
}
