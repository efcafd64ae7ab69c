import QtQuick 2.15
import QtQuick.Controls 2.15

// Push button of the console: 24 high, bold 12 text in the button colours.
Button {
    id: control

    implicitHeight: Math.max(24 * sdkView.sf, styles.touchTarget)
    implicitWidth: Math.max(60 * sdkView.sf, label.implicitWidth + leftPadding + rightPadding)
    leftPadding: 8 * sdkView.sf
    rightPadding: 8 * sdkView.sf
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.5
    scale: down ? 0.9 : 1
    Behavior on scale { NumberAnimation { duration: 100 } }

    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 12 * sdkView.sf

    contentItem: Text {
        id: label
        text: control.text
        font: control.font
        color: control.enabled ? (control.hovered ? styles.controls.colorButtonTextPressed
                                                  : styles.controls.colorButtonText)
                               : styles.controls.colorButtonTextDisabled
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        objectName: "buttonFace"
        radius: 2 * sdkView.sf
        color: !control.enabled ? styles.controls.colorButtonBackgroundDisabled
                                : control.hovered || control.down ? styles.controls.colorButtonBackgroundPressed
                                                                  : styles.controls.colorButtonBackground
        border.width: control.hovered ? 1 : 0
        border.color: styles.controls.colorBorder
    }
}
