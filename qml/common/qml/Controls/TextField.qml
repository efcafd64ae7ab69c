import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

Q.TextField {
    id: control
    // Marks the field as wrong, e.g. for a value outside its range.
    property bool invalid: false

    implicitHeight: Theme.controlHeight
    implicitWidth: Theme.fieldWidth
    font.pixelSize: Theme.fontSize
    color: Theme.text
    placeholderTextColor: Theme.textDim
    selectionColor: Theme.accent
    selectedTextColor: Theme.textOnAccent
    leftPadding: Theme.padding
    rightPadding: Theme.padding
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        radius: Theme.radius
        color: Theme.control
        border.width: control.activeFocus || control.invalid ? Theme.focusWidth : Theme.borderWidth
        border.color: control.invalid ? Theme.error : (control.activeFocus ? Theme.focus : Theme.border)
    }
    opacity: enabled ? 1 : Theme.disabledOpacity
}
