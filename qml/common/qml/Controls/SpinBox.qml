import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

Q.SpinBox {
    id: control
    implicitHeight: Theme.controlHeight
    implicitWidth: Theme.fieldWidth + 2 * Theme.controlHeight
    font.pixelSize: Theme.fontSize
    editable: true
    leftPadding: Theme.controlHeight
    rightPadding: Theme.controlHeight

    contentItem: TextInput {
        text: control.displayText
        font: control.font
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: Theme.textOnAccent
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: Qt.ImhFormattedNumbersOnly
    }
    down.indicator: Rectangle {
        x: 0
        height: control.height
        implicitWidth: Theme.controlHeight
        implicitHeight: Theme.controlHeight
        radius: Theme.radius
        color: control.down.pressed ? Theme.controlPressed : Theme.control
        border.width: Theme.borderWidth
        border.color: Theme.border
        Text {
            anchors.centerIn: parent
            text: "\u2212"
            font.pixelSize: Theme.titleFontSize
            color: control.value > control.from ? Theme.text : Theme.textDim
        }
    }
    up.indicator: Rectangle {
        x: control.width - width
        height: control.height
        implicitWidth: Theme.controlHeight
        implicitHeight: Theme.controlHeight
        radius: Theme.radius
        color: control.up.pressed ? Theme.controlPressed : Theme.control
        border.width: Theme.borderWidth
        border.color: Theme.border
        Text {
            anchors.centerIn: parent
            text: "+"
            font.pixelSize: Theme.titleFontSize
            color: control.value < control.to ? Theme.text : Theme.textDim
        }
    }
    background: Rectangle {
        radius: Theme.radius
        color: Theme.control
        border.width: control.activeFocus ? Theme.focusWidth : Theme.borderWidth
        border.color: control.activeFocus ? Theme.focus : Theme.border
    }
    opacity: enabled ? 1 : Theme.disabledOpacity
}
