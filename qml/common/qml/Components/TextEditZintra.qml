import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls"

// One-line text entry: semibold 12, 24 high. A text its validator rejects keeps a red border
// until it changes; the on-screen keyboard shows while it has the focus.
TextField {
    id: control

    property bool isValidate: true
    property bool keyboardVisible: activeFocus && !readOnly

    function validate() {
        isValidate = !validator || acceptableInput
        return isValidate
    }

    implicitHeight: Math.max(24 * sdkView.sf, styles.touchTarget)
    implicitWidth: 150 * sdkView.sf
    topPadding: 0
    bottomPadding: 0
    leftPadding: 4 * sdkView.sf
    rightPadding: 4 * sdkView.sf
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5
    font.family: fontSemiBold.name
    font.weight: Font.DemiBold
    font.pixelSize: 12 * sdkView.sf
    color: styles.bottomWidget.colorTextControlText
    selectionColor: styles.controls.colorTextSelection
    selectedTextColor: styles.controls.colorTextSelected
    placeholderTextColor: styles.controls.colorTextFieldPlaceholder

    onTextChanged: isValidate = true
    onAccepted: validate()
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
        objectName: "textEditFace"
        color: styles.bottomWidget.colorTextControlBackground
        radius: 2 * sdkView.sf
        border.width: !control.isValidate ? 2 : control.hovered || control.activeFocus ? 1 : 0
        border.color: !control.isValidate ? styles.controls.colorRejected : styles.bottomWidget.colorTextControlBorder
    }
}
