import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls"

// Text entry of a table cell: 20 high on a clear face in the table text colours; an accepted
// text also drops the focus.
TextField {
    id: control

    property bool isValidate: true
    property bool selected: false

    function validate() {
        isValidate = !validator || acceptableInput
        return isValidate
    }

    implicitHeight: 20 * sdkView.sf
    implicitWidth: 100 * sdkView.sf
    topPadding: 0
    bottomPadding: 0
    leftPadding: 3
    rightPadding: 3
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    opacity: enabled ? 1 : 0.5
    font.family: fontSemiBold.name
    font.weight: Font.DemiBold
    font.pixelSize: 14 * sdkView.sf
    color: selected ? styles.tableWidget.colorTextHighlighted : styles.tableWidget.colorText
    selectionColor: styles.controls.colorTextSelection
    selectedTextColor: styles.controls.colorTextSelected

    onTextChanged: isValidate = true
    onAccepted: {
        if (validate())
            focus = false
    }
    onEditingFinished: validate()
    Keys.onEscapePressed: {
        validate()
        focus = false
    }

    KeyboardFollower {
        target: control
        readOnly: control.readOnly
    }

    background: Rectangle {
        color: "transparent"
        border.width: !control.isValidate ? 2 : control.activeFocus ? 1 : 0
        border.color: !control.isValidate ? styles.controls.colorRejected : styles.bottomWidget.colorTextControlBorder
    }
}
