import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

Q.CheckBox {
    id: control
    implicitHeight: Theme.controlHeight
    font.pixelSize: Theme.fontSize
    spacing: Theme.spacing
    padding: Math.round(Theme.padding / 2)

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: Theme.indicatorSize
        implicitHeight: Theme.indicatorSize
        radius: Theme.radius
        color: control.down ? Theme.controlPressed : Theme.control
        border.width: control.visualFocus ? Theme.focusWidth : Theme.borderWidth
        border.color: control.visualFocus ? Theme.focus : Theme.border
        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.55
            height: width
            radius: Theme.radius / 2
            color: Theme.accent
            visible: control.checkState !== Qt.Unchecked
            opacity: control.checkState === Qt.PartiallyChecked ? 0.5 : 1
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    opacity: enabled ? 1 : Theme.disabledOpacity
}
