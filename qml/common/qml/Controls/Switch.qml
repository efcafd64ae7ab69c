import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

Q.Switch {
    id: control
    implicitHeight: Theme.controlHeight
    font.pixelSize: Theme.fontSize
    spacing: Theme.spacing
    padding: Math.round(Theme.padding / 2)

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: Theme.indicatorSize * 2
        implicitHeight: Theme.indicatorSize
        radius: height / 2
        color: control.checked ? Theme.accent : Theme.control
        border.width: control.visualFocus ? Theme.focusWidth : Theme.borderWidth
        border.color: control.visualFocus ? Theme.focus : Theme.border
        Rectangle {
            x: control.checked ? parent.width - width - Theme.borderWidth * 2 : Theme.borderWidth * 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - Theme.borderWidth * 4
            height: width
            radius: width / 2
            color: control.down ? Theme.controlPressed : Theme.panel
            border.width: Theme.borderWidth
            border.color: Theme.border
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
