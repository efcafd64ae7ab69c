import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

// A square button for tool bars: an icon, or a short text when there is no icon.
Q.ToolButton {
    id: control
    implicitWidth: Theme.controlHeight
    implicitHeight: Theme.controlHeight
    padding: Math.round(Theme.padding / 2)
    font.pixelSize: Theme.fontSize
    icon.width: Theme.iconSize
    icon.height: Theme.iconSize
    icon.color: Theme.text
    display: icon.source.toString() !== "" ? Q.AbstractButton.IconOnly : Q.AbstractButton.TextOnly

    background: Rectangle {
        radius: Theme.radius
        color: control.down ? Theme.controlPressed : (control.checked ? Theme.accent : "transparent")
        border.width: control.visualFocus ? Theme.focusWidth : 0
        border.color: Theme.focus
    }
    opacity: enabled ? 1 : Theme.disabledOpacity
}
