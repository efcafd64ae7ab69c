import QtQuick 2.15
import QtQuick.Controls 2.15

// Button of the dialogs: optional tinted icon and bold text.
Button {
    id: control

    property url source: ""

    implicitHeight: Math.max(30 * sdkView.sf, styles.touchTarget)
    implicitWidth: Math.max(100 * sdkView.sf, row.implicitWidth + leftPadding + rightPadding)
    padding: 6 * sdkView.sf
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.5
    scale: down ? 0.9 : 1
    Behavior on scale { NumberAnimation { duration: 100 } }
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 14 * sdkView.sf

    contentItem: Item {
        implicitWidth: row.implicitWidth
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6 * sdkView.sf
            ImageColored {
                visible: control.source != ""
                width: visible ? 18 * sdkView.sf : 0
                height: 18 * sdkView.sf
                source: control.source
                color: styles.controls.colorDialogButtonText
            }
            Text {
                text: control.text
                font: control.font
                color: styles.controls.colorDialogButtonText
                verticalAlignment: Text.AlignVCenter
                height: 18 * sdkView.sf
            }
        }
    }
    background: Rectangle {
        radius: 2 * sdkView.sf
        color: control.hovered || control.down ? styles.controls.colorDialogButtonPressed
                                               : styles.controls.colorDialogButton
        border.width: control.hovered ? 1 : 0
        border.color: styles.controls.colorBorder
    }
}
