import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

Q.Button {
    id: control
    // Highlights the main action of a dialog or page.
    property bool accent: false

    implicitHeight: Theme.controlHeight
    implicitWidth: Math.max(Theme.controlMinWidth, implicitContentWidth + leftPadding + rightPadding)
    padding: Theme.padding
    leftPadding: Theme.margin
    rightPadding: Theme.margin
    font.pixelSize: Theme.fontSize

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.accent || control.checked ? Theme.textOnAccent : Theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: Theme.radius
        color: control.down ? (control.accent ? Theme.accentPressed : Theme.controlPressed)
                            : (control.accent || control.checked ? Theme.accent : Theme.control)
        border.width: control.visualFocus ? Theme.focusWidth : Theme.borderWidth
        border.color: control.visualFocus ? Theme.focus : Theme.border
    }
    opacity: enabled ? 1 : Theme.disabledOpacity
}
