import QtQuick 2.15
import QtQuick.Controls 2.15

// Tab of a tab bar; `isCurrentTab` draws it pressed.
TabButton {
    id: control

    property bool isCurrentTab: checked

    implicitHeight: Math.max(30 * sdkView.sf, styles.touchTarget)
    implicitWidth: Math.max(styles.touchTarget, contentItem.implicitWidth + leftPadding + rightPadding)
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.5
    font.family: fontBold.name
    font.bold: true
    font.pixelSize: 14 * sdkView.sf

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.isCurrentTab ? styles.bottomWidget.colorTabTextPressed : styles.bottomWidget.colorTabText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: control.isCurrentTab ? styles.bottomWidget.colorTabBackgroundPressed
                                    : styles.bottomWidget.colorTabBackground
        border.width: control.hovered ? 1 : 0
        border.color: styles.bottomWidget.colorTextControlBorder
    }
}
