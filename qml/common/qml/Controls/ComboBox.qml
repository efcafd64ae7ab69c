import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

Q.ComboBox {
    id: control
    implicitHeight: Theme.controlHeight
    implicitWidth: Theme.fieldWidth
    font.pixelSize: Theme.fontSize
    leftPadding: Theme.padding
    rightPadding: Theme.controlHeight

    delegate: Q.ItemDelegate {
        width: control.popup.width
        implicitHeight: Theme.controlHeight
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole]
                                                                   : model[control.textRole])
                                   : modelData
            font: control.font
            color: index === control.currentIndex ? Theme.accent : Theme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: parent.highlighted || parent.down ? Theme.controlPressed : Theme.panel
        }
    }
    indicator: Text {
        x: control.width - control.rightPadding
        width: control.rightPadding
        height: control.height
        text: "\u25be"
        font.pixelSize: Theme.titleFontSize
        color: Theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    contentItem: Text {
        text: control.displayText
        font: control.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: Theme.radius
        color: control.down ? Theme.controlPressed : Theme.control
        border.width: control.visualFocus ? Theme.focusWidth : Theme.borderWidth
        border.color: control.visualFocus ? Theme.focus : Theme.border
    }
    popup: Q.Popup {
        y: control.height
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight, Theme.controlHeight * 8)
        padding: Theme.borderWidth
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            Q.ScrollIndicator.vertical: Q.ScrollIndicator {}
        }
        background: Rectangle {
            color: Theme.panel
            border.width: Theme.borderWidth
            border.color: Theme.border
        }
    }
    opacity: enabled ? 1 : Theme.disabledOpacity
}
