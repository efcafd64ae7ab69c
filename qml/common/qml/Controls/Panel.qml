import QtQuick 2.15

// A framed group inside a page, with an optional title line; children go into the body.
Rectangle {
    id: panel
    property string title: ""
    default property alias content: body.data
    readonly property alias body: body

    color: Theme.panelAlt
    radius: Theme.radius
    border.width: Theme.borderWidth
    border.color: Theme.border
    implicitWidth: body.childrenRect.width + 2 * Theme.padding
    implicitHeight: (titleText.visible ? titleText.height : 0) + body.childrenRect.height + 2 * Theme.padding

    Text {
        id: titleText
        visible: panel.title !== ""
        x: Theme.padding
        y: Theme.padding / 2
        width: panel.width - 2 * Theme.padding
        height: visible ? Theme.headerHeight * 0.75 : 0
        text: panel.title
        font.pixelSize: Theme.fontSize
        font.bold: true
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Item {
        id: body
        x: Theme.padding
        y: (titleText.visible ? titleText.height : 0) + Theme.padding
        width: panel.width - 2 * Theme.padding
        height: panel.height - y - Theme.padding
    }
}
