import QtQuick 2.15
import QtQuick.Controls 2.15 as Q

// A page of the interface (settings page, basement page): titled, palette background.
Q.Page {
    id: page
    padding: Theme.margin
    font.pixelSize: Theme.fontSize
    header: Rectangle {
        visible: page.title !== ""
        implicitHeight: visible ? Theme.headerHeight : 0
        color: Theme.header
        Text {
            anchors.fill: parent
            anchors.leftMargin: Theme.margin
            text: page.title
            font.pixelSize: Theme.titleFontSize
            font.bold: true
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
    background: Rectangle { color: Theme.panel }
}
