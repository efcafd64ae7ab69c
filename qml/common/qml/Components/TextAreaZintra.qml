import QtQuick 2.15
import QtQuick.Controls 2.15
import "Controls"

// Multi-line entry with word wrap; Escape drops the focus.
TextArea {
    id: control

    wrapMode: TextEdit.Wrap
    selectByMouse: true
    hoverEnabled: true
    opacity: enabled ? 1 : 0.3
    font.family: fontSemiBold.name
    font.weight: Font.DemiBold
    font.pixelSize: 12 * sdkView.sf
    color: styles.bottomWidget.colorTextControlText
    selectionColor: styles.controls.colorTextSelection
    selectedTextColor: styles.controls.colorTextSelected
    Keys.onEscapePressed: focus = false

    KeyboardFollower {
        target: control
        readOnly: control.readOnly
    }

    background: Rectangle {
        implicitWidth: 200 * sdkView.sf
        implicitHeight: 60 * sdkView.sf
        color: styles.bottomWidget.colorTextControlBackground
        radius: 2 * sdkView.sf
        border.width: control.hovered || control.activeFocus ? 1 : 0
        border.color: styles.bottomWidget.colorTextControlBorder
    }
}
